#pragma once
// The desktop file and folder pickers on Qt's file dialogs, shown window-modal over the
// active window and awaited without blocking the event loop.

namespace zedaz {

// Installs the desktop pickers as FilePicker::instance(); call once at start-up.
void registerDesktopFilePicker();

} // namespace zedaz
