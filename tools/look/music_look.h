#pragma once
// The music screens in the look tool: the music page over a scratch library of real songs,
// with a song current (so the now-playing bar shows), with no music, and with a search that
// finds nothing.

#include "look_catalog.h"

namespace zedaz::look {

std::vector<Entry> musicEntries();

} // namespace zedaz::look
