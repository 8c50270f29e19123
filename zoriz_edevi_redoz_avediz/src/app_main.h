#pragma once
// Start-up of the application library: the application object, the registration of the
// platform components, then the entry `main`, which runs the app root in its window until
// the window closes.

#include <QStringList>

namespace zedaz {

class SingleInstance;

// The whole run: answers --help and --version at once; otherwise hands the files to a
// running player, or starts one that opens them.
int runApp(int argc, char** argv);

// The entry: runs the app root, opens `files` and answers later starts through `instance`
// (when given); returns the exit code of the event loop.
int appMain(const QStringList& files = {}, SingleInstance* instance = nullptr);

} // namespace zedaz
