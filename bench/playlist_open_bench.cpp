// Opening a 100,000-entry M3U8 whose songs are all in a 100,000-song library, as a file given
// on the command line is opened (openFiles, then playNow): the CPU time of the whole process
// against its goal (1 s), and the longest time the UI thread went without turning its event
// loop against the one-frame goal (16 ms), measured by a 1 ms timer from the start of the open
// until 4 s after it ended, so the queue's save that follows is counted too. Then the reading
// of the file alone, as a Google Benchmark.
//
// The library is scanned from a tree of 100,000 empty media files written to a temporary
// folder; the playlist names them by paths relative to its own folder, in reverse order.
#include "music_player.h"

#include "key_value_store.h"
#include "library_tree.h"
#include "playlist_file.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>

using namespace zedaz;

namespace {

QByteArray playlistText;

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
           + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void runUntil(const std::function<bool()>& done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
}

void readEntries(benchmark::State& state)
{
    qsizetype count = 0;
    for (auto _ : state) {
        const PlaylistEntries read = readPlaylistEntries(playlistText, PlaylistFormat::m3u8);
        count = read.entries.size();
        benchmark::DoNotOptimize(read.entries.constData());
    }
    state.SetLabel(QStringLiteral("%1 entries of M3U8 text").arg(count).toStdString());
}
BENCHMARK(readEntries)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("SDL_AUDIODRIVER", "dummy");
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);

    QTemporaryDir work;
    const QString tree = work.filePath(QStringLiteral("tree"));
    std::printf("writing the 100,000-file tree ...\n");
    bench::writeTree(tree, false);

    auto* store = new KeyValueStore(work.filePath(QStringLiteral("settings.sqlite")));
    store->setTextList(QStringLiteral("music.folders"), {tree});
    store->setBoolean(QStringLiteral("music.getDevovEzezoSongs"), false);
    auto* player = new MusicPlayer(*store);
    bool loaded = false;
    auto loading = [](MusicPlayer& p, bool& flag) -> QCoro::Task<void> {
        co_await p.load();
        flag = true;
    }(*player, loaded);
    runUntil([&] { return loaded && !player->readingSongDetails(); });

    QStringList ids;
    for (const Song& song : player->songs())
        ids.append(song.id());
    std::reverse(ids.begin(), ids.end());
    QList<PlaylistItem> items;
    for (const QString& id : ids)
        items.append({id, QFileInfo(id).completeBaseName(), QString(), std::chrono::milliseconds(0)});
    playlistText = m3u8Text(items, tree);
    const QString road = tree + QStringLiteral("/road.m3u8");
    savePlaylistFile(road, playlistText);
    std::printf("library: %lld songs; playlist: %lld entries, %lld bytes\n", static_cast<long long>(player->songs().size()),
                static_cast<long long>(items.size()), static_cast<long long>(playlistText.size()));

    // The UI thread's longest stretch without a turn of its event loop.
    QElapsedTimer sinceTick;
    qint64 longestGapNs = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longestGapNs = std::max(longestGapNs, sinceTick.nsecsElapsed());
        sinceTick.restart();
    });

    bool opened = false;
    qsizetype queued = 0;
    qsizetype notFound = -1;
    const double cpuBefore = cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    sinceTick.start();
    ticker.start();
    auto opening = [](MusicPlayer& p, QString file, bool& flag, qsizetype& missing) -> QCoro::Task<void> {
        const MusicPlayer::OpenedFiles found = co_await p.openFiles({file});
        missing = found.playlists.value(0).notFound();
        co_await p.playNow(found.songs);
        flag = true;
    }(*player, road, opened, notFound);
    runUntil([&] { return opened; });
    const double cpuOpen = cpuSeconds() - cpuBefore;
    const qint64 wallOpen = wall.elapsed();
    queued = player->queue().size();
    const qint64 gapOpenNs = longestGapNs;
    QElapsedTimer after;
    after.start();
    runUntil([&] { return after.elapsed() > 4000; });
    ticker.stop();

    std::printf("open of %lld entries (%lld not found): %.0f ms CPU (all threads), %lld ms wall; goal < 1000 ms CPU\n",
                static_cast<long long>(queued), static_cast<long long>(notFound), cpuOpen * 1000.0,
                static_cast<long long>(wallOpen));
    std::printf("longest UI-thread block: %.1f ms during the open, %.1f ms with the 4 s after it; goal < 16 ms\n",
                double(gapOpenNs) / 1e6, double(longestGapNs) / 1e6);
    std::fflush(stdout);

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
