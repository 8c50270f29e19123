// The library scan over a folder tree. Run by bench/library_scan.sh, which times it side by
// side with find(1) on the same tree:
//   library_scan_bench --write DIR   writes the 100,000-file benchmark tree below DIR
//   library_scan_bench DIR           scans DIR once and prints "scan <ms> <songs>"
#include "library/library_scan.h"

#include "library_tree.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>

using namespace zedaz;

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() == 3 && arguments[1] == QStringLiteral("--write")) {
        const int media = bench::writeTree(arguments[2], true);
        std::printf("wrote %d files, %d of them media files\n", bench::artists * bench::albums * bench::files, media);
        return 0;
    }
    if (arguments.size() != 2) {
        std::fprintf(stderr, "usage: library_scan_bench --write DIR | library_scan_bench DIR\n");
        return 2;
    }
    QElapsedTimer clock;
    clock.start();
    const ScanResult result = scanFolders({arguments[1]});
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    if (!result.error.isEmpty()) {
        std::fprintf(stderr, "scan failed: %s\n", qPrintable(result.error));
        return 1;
    }
    std::printf("scan %.1f %lld\n", ms, static_cast<long long>(result.songs.size()));
    return 0;
}
