#pragma once
// The video screens in the look tool: the Videos tab over a library with videos, the video
// screen before the first tap, playing with its controls, and full screen.

#include "look_catalog.h"

namespace zedaz::look {

std::vector<Entry> videoEntries();

} // namespace zedaz::look
