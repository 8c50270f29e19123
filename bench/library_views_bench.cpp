// Views of a library of 100,000 and 1,000,000 songs (bench_sizes.h; `--songs N` for one
// size): arranged() for every ordering with and without a search text, called again with
// nothing changed and called after a change of the library (one song removed or put back),
// and arrangedPlaces() after a change (the rows as places, without a list of songs),
// and songs()/musicSongs() with 1,000 excluded folders, after a change and unchanged, each
// against the one-frame goal (16 ms; 10 ms for a call with nothing changed); then the
// resident memory per song against its goal (300 bytes).
//
// The library is scanned from a tree of empty media files written to a temporary folder.
#include "music_player.h"

#include "bench_sizes.h"
#include "key_value_store.h"
#include "library_tree.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace zedaz;

namespace {

qint64 residentBytes()
{
    QFile status(QStringLiteral("/proc/self/statm"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = status.readAll().split(' ');
    return fields.value(1).toLongLong() * sysconf(_SC_PAGESIZE);
}

void runLoad(MusicPlayer& service)
{
    bool done = false;
    auto task = [](MusicPlayer& s, bool& flag) -> QCoro::Task<void> {
        co_await s.load();
        flag = true;
    }(service, done);
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

// The median time of `runs` calls of `measured`, each after `before` (not timed).
double medianMs(int runs, const std::function<void()>& before, const std::function<void()>& measured)
{
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        before();
        QElapsedTimer clock;
        clock.start();
        measured();
        ms.push_back(clock.nsecsElapsed() / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

int runSize(int songCount)
{
    QTemporaryDir work;
    const QString tree = work.filePath(QStringLiteral("tree"));
    const int artistCount = std::max(1, songCount / (bench::albums * bench::files));
    std::printf("writing the tree of %d files ...\n", artistCount * bench::albums * bench::files);
    std::fflush(stdout);
    bench::writeTree(tree, false, artistCount);

    // A first load of an empty folder starts the store, the worker thread and the settings,
    // so the figures below are the library's own.
    auto* store = new KeyValueStore(work.filePath(QStringLiteral("settings.sqlite")));
    store->setTextList(QStringLiteral("music.folders"), {work.filePath(QStringLiteral("empty"))});
    store->setBoolean(QStringLiteral("music.getDevovEzezoSongs"), false);
    auto* player = new MusicPlayer(*store);
    runLoad(*player);
    store->setTextList(QStringLiteral("music.folders"), {tree});
    malloc_trim(0);
    const qint64 before = residentBytes();
    const size_t heapBefore = mallinfo2().uordblks;
    QElapsedTimer clock;
    clock.start();
    auto setting = player->setFolders({tree});
    while (!player->loaded() || player->loading())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    const qint64 loadMs = clock.elapsed();
    QList<Song> library = player->views().songs();
    clock.restart();
    player->views().arranged(library, SongOrder::title, QString());
    const qint64 firstArrangeMs = clock.elapsed();
    player->views().musicSongs();
    malloc_trim(0);
    const qint64 after = residentBytes();
    const size_t heapAfter = mallinfo2().uordblks;
    const double perSong = library.isEmpty() ? 0.0 : double(after - before) / double(library.size());
    const double heapPerSong = library.isEmpty() ? 0.0 : double(heapAfter - heapBefore) / double(library.size());
    std::printf("library: %lld songs\n", static_cast<long long>(library.size()));
    bench::printFigure("load", double(loadMs), "ms");
    bench::printFigure("first arrangement (ranks the library)", double(firstArrangeMs), "ms");

    // 1,000 excluded folders: 999 that hold nothing and one album that holds songs.
    QStringList excludedA, excludedB;
    for (int i = 0; i < 999; ++i) {
        excludedA.append(QStringLiteral("%1/Nowhere %2").arg(tree).arg(i));
        excludedB.append(QStringLiteral("%1/NOWHERE %2/").arg(tree).arg(i));
    }
    excludedA.append(tree + QStringLiteral("/Artist 007/Album 03"));
    excludedB.append(tree + QStringLiteral("/artist 008"));
    auto excluded = player->setExcluded(excludedA);
    library = player->views().songs();

    // A change of the library between calls: one song (the middle one) taken out of it or
    // put back.
    const Song changing = library[library.size() / 2];
    bool out = false;
    const auto change = [&] {
        auto task = out ? player->restoreToLibrary(changing) : player->removeFromLibrary(changing);
        out = !out;
    };
    const auto nothing = [] {};

    constexpr int runs = 7;
    for (const SongOrder order : allSongOrders) {
        for (int search = 0; search < 2; ++search) {
            const QString query = search ? QStringLiteral("song 1") : QString();
            const QString what = label(order) + (query.isEmpty() ? QString() : QStringLiteral(" + search"));
            qsizetype kept = 0;
            QList<Song> shown = player->views().songs();
            const double changed = medianMs(runs, [&] { change(); shown = player->views().songs(); },
                                            [&] { kept = player->views().arranged(shown, order, query).size(); });
            // Put the library back as it was, so every order sees the same songs.
            if (out)
                change();
            shown = player->views().songs();
            player->views().arranged(shown, order, query);
            const double same = medianMs(runs, nothing, [&] { kept = player->views().arranged(shown, order, query).size(); });
            // The same rows as places in the list, which a list of rows reads without a copy of
            // every song.
            size_t places = 0;
            const double placesChanged = medianMs(runs, [&] { change(); shown = player->views().songs(); },
                                                  [&] { places = player->views().arrangedPlaces(shown, order, query).size(); });
            if (out)
                change();
            shown = player->views().songs();
            std::printf("arranged %s: %lld songs kept (places: %zu)\n", qPrintable(what), static_cast<long long>(kept),
                        places);
            bench::printFigure(qPrintable(QStringLiteral("arranged %1, after a change (goal < 16 ms)").arg(what)), changed, "ms");
            bench::printFigure(qPrintable(QStringLiteral("arranged %1, nothing changed (goal < 10 ms)").arg(what)), same, "ms");
            bench::printFigure(qPrintable(QStringLiteral("arrangedPlaces %1, after a change (goal < 16 ms)").arg(what)),
                               placesChanged, "ms");
        }
    }

    qsizetype music = 0;
    bool flip = false;
    const auto views = [&] {
        const QList<Song> songs = player->views().songs();
        music = player->views().musicSongs().size();
    };
    const double excludedChanged = medianMs(runs, [&] {
        auto task = player->setExcluded(flip ? excludedA : excludedB);
        flip = !flip;
    }, views);
    const double songChanged = medianMs(runs, change, views);
    if (out)
        change();
    views();
    const double unchanged = medianMs(runs, nothing, views);
    std::printf("views: songs + musicSongs, 1,000 excluded folders, %lld music songs\n", static_cast<long long>(music));
    bench::printFigure("views after the excluded folders changed (goal < 16 ms)", excludedChanged, "ms");
    bench::printFigure("views after a song was removed or put back (goal < 16 ms)", songChanged, "ms");
    bench::printFigure("views, nothing changed (goal < 10 ms)", unchanged, "ms");
    bench::printFigure("memory per song, resident (goal <= 300)", perSong, "B");
    bench::printFigure("memory per song, heap in use", heapPerSong, "B");
    std::fflush(stdout);
    std::_Exit(0); // the 1,000,000 songs need not be freed one by one
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    if (const std::optional<int> songs = bench::songsArgument(argc, argv))
        return runSize(*songs);
    return bench::runDefaultSizes(argc, argv);
}
