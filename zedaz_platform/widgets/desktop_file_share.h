#pragma once
// The desktop's way of sharing a file: the clipboard (as a file address, so it pastes into a
// chat or a file manager) and the file manager, opened on the file's folder.

namespace zedaz {

// Installs the desktop implementation as FileShare::instance(); call once at start-up.
void registerDesktopFileShare();

} // namespace zedaz
