// Views of a 100,000-song library: arranged() for every ordering with and without a search
// text, and songs()/musicSongs() with 1,000 excluded folders, each against the one-frame goal
// (16 ms); then the resident memory per song against its goal (400 bytes).
//
// The library is scanned from a tree of 100,000 empty media files written to a temporary
// folder.
#include "music_player.h"

#include "key_value_store.h"
#include "library_tree.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstdio>

using namespace zedaz;

namespace {

MusicPlayer* player = nullptr;
QList<Song> library;
QStringList excludedA, excludedB;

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

void arranged(benchmark::State& state)
{
    const auto order = static_cast<SongOrder>(state.range(0));
    const QString query = state.range(1) ? QStringLiteral("song 1") : QString();
    qsizetype kept = 0;
    for (auto _ : state) {
        const QList<Song> result = player->arranged(library, order, query);
        kept = result.size();
        benchmark::DoNotOptimize(result.constData());
    }
    state.SetLabel(QStringLiteral("%1%2, %3 kept; goal < 16 ms")
                       .arg(label(order), query.isEmpty() ? QString() : QStringLiteral(" + search"))
                       .arg(kept)
                       .toStdString());
}

void views(benchmark::State& state)
{
    const bool changeEachTime = state.range(0) != 0;
    bool flip = false;
    qsizetype count = 0;
    for (auto _ : state) {
        if (changeEachTime) {
            state.PauseTiming();
            // A changed exclusion list: the views are built afresh.
            auto task = player->setExcluded(flip ? excludedA : excludedB);
            flip = !flip;
            state.ResumeTiming();
        }
        const QList<Song> songs = player->songs();
        const QList<Song> music = player->musicSongs();
        count = music.size();
        benchmark::DoNotOptimize(songs.constData());
    }
    state.SetLabel(QStringLiteral("songs + musicSongs, 1,000 excluded folders, %1, %2 music songs; goal < 16 ms")
                       .arg(changeEachTime ? QStringLiteral("list changed before each call")
                                           : QStringLiteral("unchanged list"))
                       .arg(count)
                       .toStdString());
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);

    QTemporaryDir work;
    const QString tree = work.filePath(QStringLiteral("tree"));
    std::printf("writing the 100,000-file tree ...\n");
    bench::writeTree(tree, false);

    // A first load of an empty folder starts the store, the worker thread and the settings,
    // so the figures below are the library's own.
    auto* store = new KeyValueStore(work.filePath(QStringLiteral("settings.sqlite")));
    store->setTextList(QStringLiteral("music.folders"), {work.filePath(QStringLiteral("empty"))});
    store->setBoolean(QStringLiteral("music.getDevovEzezoSongs"), false);
    player = new MusicPlayer(*store);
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
    library = player->songs();
    clock.restart();
    player->arranged(library, SongOrder::title, QString());
    const qint64 firstArrangeMs = clock.elapsed();
    player->musicSongs();
    malloc_trim(0);
    const qint64 after = residentBytes();
    const size_t heapAfter = mallinfo2().uordblks;
    const double perSong = library.isEmpty() ? 0.0 : double(after - before) / double(library.size());
    const double heapPerSong = library.isEmpty() ? 0.0 : double(heapAfter - heapBefore) / double(library.size());
    std::printf("library: %lld songs, load %lld ms, first arrangement (ranks the library) %lld ms\n",
                static_cast<long long>(library.size()), static_cast<long long>(loadMs),
                static_cast<long long>(firstArrangeMs));

    // 1,000 excluded folders: 999 that hold nothing and one album that holds songs.
    for (int i = 0; i < 999; ++i) {
        excludedA.append(QStringLiteral("%1/Nowhere %2").arg(tree).arg(i));
        excludedB.append(QStringLiteral("%1/NOWHERE %2/").arg(tree).arg(i));
    }
    excludedA.append(tree + QStringLiteral("/Artist 007/Album 03"));
    excludedB.append(tree + QStringLiteral("/artist 008"));
    auto excluded = player->setExcluded(excludedA);

    for (int order = 0; order < int(allSongOrders.size()); ++order) {
        for (int search = 0; search < 2; ++search)
            benchmark::RegisterBenchmark("arranged", arranged)->Args({order, search})->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark("views", views)->Arg(1)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("views", views)->Arg(0)->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();

    std::printf("memory: %.0f resident bytes per song (%lld songs; %.0f bytes of heap in use); goal <= 400\n",
                perSong, static_cast<long long>(library.size()), heapPerSong);
    benchmark::Shutdown();
    return 0;
}
