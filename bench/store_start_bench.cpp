// The store's part of starting and ending the program.
// 1. Opening the settings file with its check (header read and quick check) for a store that
//    holds 100,000 play counts, their last-play times and a 10,000-song queue record.
//    Goal: under 20 ms. The same open without the check is printed beside it.
// 2. From a close request to the end of the saves with a 10,000-song queue waiting for its
//    timer: the record written by a new writer, the writer joined, the store closed.
//    Goal: under 200 ms.
// The machine these run on is shared, so every figure is given as wall time and as the time
// the process spent on the processor.
#include "key_value_store.h"
#include "music_player.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <QCoro/QCoroTask>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

namespace {

constexpr int playCounts = 100'000;
constexpr int queueSize = 10'000;

double processCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

struct Sample {
    double wall = 0;
    double cpu = 0;
};

template<typename F>
Sample measure(F&& work)
{
    QElapsedTimer wall;
    const double cpu = processCpuMs();
    wall.start();
    work();
    return {wall.nsecsElapsed() / 1e6, processCpuMs() - cpu};
}

void report(const char* what, std::vector<Sample> samples, double goalMs)
{
    std::vector<double> wall, cpu;
    for (const Sample& s : samples) {
        wall.push_back(s.wall);
        cpu.push_back(s.cpu);
    }
    std::sort(wall.begin(), wall.end());
    std::sort(cpu.begin(), cpu.end());
    const double medianCpu = cpu[cpu.size() / 2];
    std::printf("%-46s wall median %7.2f ms (max %7.2f)  cpu median %7.2f ms (max %7.2f)", what, wall[wall.size() / 2],
                wall.back(), medianCpu, cpu.back());
    if (goalMs > 0)
        std::printf("  goal < %.0f ms: %s (cpu/goal %.2f)", goalMs, medianCpu < goalMs ? "met" : "MISSED", medianCpu / goalMs);
    std::printf("\n");
}

bool finish(QCoro::Task<void> task, int timeoutMs)
{
    auto done = std::make_shared<bool>(false);
    auto runner = [](QCoro::Task<void> t, std::shared_ptr<bool> flag) -> QCoro::Task<void> {
        co_await std::move(t);
        *flag = true;
    };
    auto started = runner(std::move(task), done);
    QElapsedTimer clock;
    clock.start();
    while (!*done && clock.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return *done;
}

QString songPath(const QString& music, int i)
{
    return QStringLiteral("%1/Artist Number %2/Album Title %3/Artist Number %2 - Song Title Number %4.mp3")
        .arg(music)
        .arg(i / 1000)
        .arg(i / 100 % 10)
        .arg(i);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("SDL_AUDIODRIVER"))
        qputenv("SDL_AUDIODRIVER", "dummy");
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString music = dir.filePath(QStringLiteral("Music"));
    const QString storePath = dir.filePath(QStringLiteral("settings.sqlite"));

    // The songs of the queue exist on disk, so a load restores it.
    for (int i = 0; i < queueSize; ++i) {
        const QString path = songPath(music, i);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile(path).open(QIODevice::WriteOnly);
    }
    {
        zedaz::KeyValueStore store(storePath);
        QJsonObject plays, lastPlayed;
        for (int i = 0; i < playCounts; ++i) {
            plays.insert(songPath(music, i), i % 50 + 1);
            lastPlayed.insert(songPath(music, i), 1'700'000'000'000LL + i);
        }
        store.setText(QStringLiteral("music.plays"), QString::fromUtf8(QJsonDocument(plays).toJson(QJsonDocument::Compact)));
        store.setText(QStringLiteral("music.lastPlayed"), QString::fromUtf8(QJsonDocument(lastPlayed).toJson(QJsonDocument::Compact)));
        QStringList ids;
        for (int i = 0; i < queueSize; ++i)
            ids.append(songPath(music, i));
        const QJsonObject record{{QStringLiteral("ids"), QJsonArray::fromStringList(ids)}, {QStringLiteral("at"), 0}, {QStringLiteral("ms"), 0}};
        store.setText(QStringLiteral("music.queue"), QString::fromUtf8(QJsonDocument(record).toJson(QJsonDocument::Compact)));
        store.setBoolean(QStringLiteral("music.getDevovEzezoSongs"), false);
        store.setTextList(QStringLiteral("music.folders"), {music});
    }
    std::printf("store file: %.1f MB\n", QFileInfo(storePath).size() / 1e6);

    constexpr int rounds = 30;
    std::vector<Sample> checked, unchecked;
    for (int round = 0; round < rounds; ++round) {
        checked.push_back(measure([&] { zedaz::KeyValueStore store(storePath); }));
        unchecked.push_back(measure([&] { zedaz::KeyValueStore store(storePath, zedaz::KeyValueStore::Access::shared); }));
    }
    report("open with the check", checked, 20);
    report("open without the check (for comparison)", unchecked, 0);

    zedaz::KeyValueStore store(storePath);
    zedaz::MusicPlayer player(store);
    if (!finish(player.load(), 600'000) || player.queue().playOrder().size() != queueSize) {
        std::printf("the queue was not restored\n");
        return 1;
    }
    std::vector<Sample> ends;
    for (int round = 0; round < 20; ++round) {
        // An edit arms the 3-second save; the end does not wait for it.
        player.moveInQueue(0, 1 + round % 2);
        ends.push_back(measure([&] { player.savePending(); }));
    }
    report("close request to saved, 10,000-song queue", ends, 200);
    return 0;
}
