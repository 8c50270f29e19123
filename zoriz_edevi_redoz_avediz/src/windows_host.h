#pragma once
// The host's duties that only Windows needs: the parent's console for diagnostic output,
// COM on the UI thread, and a dark title bar when "AppsUseLightTheme" is 0. Elsewhere these
// do nothing: the console is inherited and the window manager draws the title bar.

class QWidget;

namespace zedaz::windows_host {

// Before the application object exists.
void attachConsole();
void initializeCom();
void uninitializeCom();

// Sets the window's title bar to the system's light or dark setting; re-applied on every
// change of the system colours while the window lives.
void followTitleBarTheme(QWidget* window);

} // namespace zedaz::windows_host
