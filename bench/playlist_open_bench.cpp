// Opening a 100,000-entry M3U8 whose songs are all in a 100,000-song library, as a file given
// on the command line is opened (openFiles, then playNow): the CPU time of the whole process
// against its goal (1 s), and the longest time the UI thread went without turning its event
// loop against the one-frame goal (16 ms). Then the reading of the file alone, as a Google
// Benchmark.
//
// The library is scanned from a tree of 100,000 empty media files written to a temporary
// folder; the playlist, beside that folder, names them by paths relative to its own folder, in
// reverse order.
#include "music_player.h"

#include "key_value_store.h"
#include "library_tree.h"
#include "playlists/playlist_file.h"
#include "playlists/playlist_intake.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <cstdio>

using namespace zedaz;

namespace {

QByteArray playlistText;

// RUSAGE_SELF: the process; RUSAGE_THREAD: the calling thread.
double cpuSeconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
           + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double threadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// Turns the event loop, sleeping while there is nothing to do, until `done` answers true.
void runUntil(const std::function<bool()>& done)
{
    QTimer wake; // so `done` is asked at least every 10 ms
    wake.start(10);
    while (!done())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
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

QString playlistPath;

void readAndFind(benchmark::State& state)
{
    qsizetype found = 0;
    for (auto _ : state) {
        const PlaylistIntake intake = readPlaylistFile(playlistPath, {});
        found = intake.files.size();
        benchmark::DoNotOptimize(intake.files.constData());
    }
    state.SetLabel(QStringLiteral("%1 entries found on disk").arg(found).toStdString());
}
BENCHMARK(readAndFind)->Unit(benchmark::kMillisecond);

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
    runUntil([&] { return loaded && !player->follower().reading(); });

    QStringList ids;
    for (const Song& song : player->views().songs())
        ids.append(song.id());
    std::reverse(ids.begin(), ids.end());
    QList<PlaylistItem> items;
    for (const QString& id : ids)
        items.append({id, QFileInfo(id).completeBaseName(), QString(), std::chrono::milliseconds(0)});
    // Beside the music folder, not in it: the folders' follower would look at a new file there.
    playlistText = m3u8Text(items, work.path());
    const QString road = work.filePath(QStringLiteral("road.m3u8"));
    playlistPath = road;
    savePlaylistFile(road, playlistText);
    std::printf("library: %lld songs; playlist: %lld entries, %lld bytes\n", static_cast<long long>(player->views().songs().size()),
                static_cast<long long>(items.size()), static_cast<long long>(playlistText.size()));

    // The open as a command line or a second start makes it; `done` is set at its end.
    const auto open = [player, road](bool& done, qsizetype& missing) {
        return [](MusicPlayer& p, QStringList files, bool& flag, qsizetype& notFound) -> QCoro::Task<void> {
            // Named, not awaited in place: GCC 12 destroys temporaries of a co_await expression twice.
            QCoro::Task<MusicPlayer::OpenedFiles> taking = p.openFiles(std::move(files));
            const MusicPlayer::OpenedFiles found = co_await std::move(taking);
            notFound = found.playlists.value(0).notFound();
            QCoro::Task<void> playing = p.playNow(found.songs);
            co_await std::move(playing);
            flag = true;
        }(*player, QStringList{road}, done, missing);
    };

    // CPU: the whole process, and the UI thread alone.
    bool opened = false;
    qsizetype notFound = -1;
    const double cpuBefore = cpuSeconds(RUSAGE_SELF);
    const double uiBefore = cpuSeconds(RUSAGE_THREAD);
    QElapsedTimer wall;
    wall.start();
    auto first = open(opened, notFound);
    runUntil([&] { return opened; });
    const double cpuOpen = cpuSeconds(RUSAGE_SELF) - cpuBefore;
    const double uiOpen = cpuSeconds(RUSAGE_THREAD) - uiBefore;
    const qint64 wallOpen = wall.elapsed();
    const qsizetype queued = player->queue().songs().size();
    std::printf("open of %lld entries (%lld not found): %.0f ms CPU (all threads; goal < 1000 ms), of which "
                "%.0f ms on the UI thread; %lld ms wall\n",
                static_cast<long long>(queued), static_cast<long long>(notFound), cpuOpen * 1000.0, uiOpen * 1000.0,
                static_cast<long long>(wallOpen));
    std::fflush(stdout);
    auto stopping = player->stop();

    // The UI thread's longest stretch without a turn of its event loop, by a 1 ms timer: with
    // nothing to do (what the machine's other work costs it), then through a second open and
    // the 4 s after it, so the queue's save that follows is counted too.
    // Wall time between two turns also holds the time the machine's other work took the
    // core; the UI thread's own CPU time between two turns is the work that held it.
    QElapsedTimer sinceTick;
    qint64 longestGapNs = 0;
    double lastCpu = 0;
    double longestCpu = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longestGapNs = std::max(longestGapNs, sinceTick.nsecsElapsed());
        sinceTick.restart();
        const double cpu = threadCpuSeconds();
        longestCpu = std::max(longestCpu, cpu - lastCpu);
        lastCpu = cpu;
    });
    const auto runFor = [](qint64 ms) {
        QElapsedTimer clock;
        clock.start();
        runUntil([&] { return clock.elapsed() > ms; });
    };
    sinceTick.start();
    lastCpu = threadCpuSeconds();
    ticker.start();
    runFor(3000);
    const qint64 idleGapNs = longestGapNs;
    const double idleCpu = longestCpu;
    longestGapNs = 0;
    longestCpu = 0;
    opened = false;
    auto second = open(opened, notFound);
    runUntil([&] { return opened; });
    const qint64 openGapNs = longestGapNs;
    const double openCpu = longestCpu;
    runFor(4000);
    ticker.stop();
    std::printf("longest UI-thread block (its own CPU time between two turns of its event loop): %.1f ms "
                "through the open, %.1f ms with the 4 s after it (%.1f ms while idle); goal < 16 ms\n",
                openCpu * 1000.0, longestCpu * 1000.0, idleCpu * 1000.0);
    std::printf("longest wall time between two turns, the machine's other work included: %.1f ms through "
                "the open, %.1f ms with the 4 s after it (%.1f ms while idle)\n",
                double(openGapNs) / 1e6, double(longestGapNs) / 1e6, double(idleGapNs) / 1e6);
    std::fflush(stdout);

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
