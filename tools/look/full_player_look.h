#pragma once
// The full player in the look tool: over the music page, with a real cover and without one,
// its sound panel folded and unfolded, for a format the engine does not play, and empty.

#include "look_catalog.h"

namespace zedaz::look {

std::vector<Entry> fullPlayerEntries();

} // namespace zedaz::look
