#pragma once
// Start-up of the application library: registers the platform components, then runs
// the app root in a 1280 x 720 window that stays hidden until its first frame.

namespace zedaz {

int runApp(int argc, char** argv);

} // namespace zedaz
