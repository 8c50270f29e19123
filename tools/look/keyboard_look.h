#pragma once
// Keyboard focus in the look tool: the focus ring on an order chip, on a song row's star (the
// row button reached with Right) and on the play button of the now-playing bar; on a settings
// switch, a fold card's header and a menu sheet's tile.

#include "look_catalog.h"

namespace zedaz::look {

std::vector<Entry> keyboardEntries();

} // namespace zedaz::look
