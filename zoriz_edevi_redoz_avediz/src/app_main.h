#pragma once
// Start-up of the application library: the application object, the registration of the
// platform components, then the entry `main`, which runs the app root in its window until
// the window closes.

namespace zedaz {

// The whole run; the host's arguments are handed to Qt and otherwise unused.
int runApp(int argc, char** argv);

// The entry: runs the app root; returns the exit code of the event loop.
int appMain();

} // namespace zedaz
