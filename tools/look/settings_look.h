#pragma once
// The music settings screen in the look tool, every card open over a scratch library (folders,
// excluded folders, removed songs, the equaliser on a preset, amplify), once as the desktop
// shows it and once with the permissions card that platforms asking for media access show.

#include "look_catalog.h"

namespace zedaz::look {

std::vector<Entry> settingsEntries();

} // namespace zedaz::look
