#pragma once
// The hints overlay and the hold loupe in the look tool: the overlay over the Songs tab and
// over a crowded screen whose leftovers are numbered and listed, and the loupe held on the
// search field (with its pill) and on the song list.

#include "look_catalog.h"

namespace zedaz::look {

std::vector<Entry> hintsEntries();

} // namespace zedaz::look
