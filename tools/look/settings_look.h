#pragma once
// The music settings screen in the look tool, every card open over a scratch library (folders,
// excluded folders, removed songs, the equaliser on a preset, amplify), once as the desktop
// shows it and once with the permissions card that platforms asking for media access show.

#include "look_catalog.h"

namespace zedaz {
class MusicPlayer;
}

namespace zedaz::look {

std::vector<Entry> settingsEntries();

// A new library of many long songs with levelling on, its songs being measured (for the looks of
// the Loudness card and the song sound panel while songs are measured).
MusicPlayer& measuringLibrary();

} // namespace zedaz::look
