// The UI-thread cost of the 500 ms position tick while a song plays on the engine, with
// 100,000 songs in the library and a 10,000-song queue: the position poll, the notification
// and everything it sets off in the service, including the queue save every sixth tick.
// Goals: under 1 ms per tick on average; the save of the 10,000-entry record under 5 ms.
#include "key_value_store.h"
#include "music_player.h"
#include "playback/engine_music.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <QCoro/QCoroTask>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

namespace {

constexpr int librarySize = 100'000;
constexpr int queueSize = 10'000;
constexpr int ticks = 600;        // five minutes of playback
constexpr int ticksPerSave = 6;   // the save falls due every 3 s
constexpr int editedSaves = 30;

// Time this thread spent on the processor, in milliseconds: unlike wall time it does not grow
// when other programs take the processor away.
double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

struct Figures {
    double mean = 0;
    double median = 0;
    double max = 0;
};

Figures figuresOf(std::vector<double> ms)
{
    Figures f;
    if (ms.empty())
        return f;
    std::sort(ms.begin(), ms.end());
    for (double v : ms)
        f.mean += v;
    f.mean /= double(ms.size());
    f.median = ms[ms.size() / 2];
    f.max = ms.back();
    return f;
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

// A 60-second 440 Hz tone, 22,050 Hz mono, 16-bit PCM WAV: the song that plays.
void writeTone(const QString& path)
{
    constexpr int rate = 22050, seconds = 60;
    const quint32 dataBytes = rate * seconds * 2;
    QByteArray wav;
    auto u32 = [&](quint32 v) { for (int i = 0; i < 4; ++i) wav.append(char((v >> (8 * i)) & 0xff)); };
    auto u16 = [&](quint16 v) { wav.append(char(v & 0xff)); wav.append(char(v >> 8)); };
    wav.append("RIFF"); u32(36 + dataBytes); wav.append("WAVEfmt ");
    u32(16); u16(1); u16(1); u32(rate); u32(rate * 2); u16(2); u16(16);
    wav.append("data"); u32(dataBytes);
    for (int i = 0; i < rate * seconds; ++i)
        u16(quint16(qint16(8000 * std::sin(2 * M_PI * 440 * i / rate))));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(wav);
}

QTimer* timerOf(QObject& owner, int intervalMs)
{
    for (QTimer* timer : owner.findChildren<QTimer*>())
        if (timer->interval() == intervalMs)
            return timer;
    return nullptr;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("SDL_AUDIODRIVER"))
        qputenv("SDL_AUDIODRIVER", "dummy");
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString music = QDir(dir.path()).filePath(QStringLiteral("Music"));

    // 100 artists x 10 albums x 100 songs, with names of everyday length.
    QElapsedTimer made;
    made.start();
    for (int artist = 0; artist < 100; ++artist) {
        for (int album = 0; album < 10; ++album) {
            const QString folder = QStringLiteral("%1/Artist Number %2/Album Title %3").arg(music).arg(artist).arg(album);
            QDir().mkpath(folder);
            for (int song = 0; song < 100; ++song) {
                QFile file(QStringLiteral("%1/Artist Number %2 - Song Title Number %3.mp3").arg(folder).arg(artist).arg(song));
                file.open(QIODevice::WriteOnly);
            }
        }
    }
    const QString playing = QDir(music).filePath(QStringLiteral("Now Playing - Tone.wav"));
    writeTone(playing);
    std::printf("library of %d files made in %.1f s\n", librarySize + 1, made.elapsed() / 1000.0);

    zedaz::KeyValueStore store(QDir(dir.path()).filePath(QStringLiteral("settings.sqlite")));
    store.setBoolean(QStringLiteral("music.getDevovEzezoSongs"), false);
    store.setTextList(QStringLiteral("music.folders"), {music});
    zedaz::MusicPlayer player(store);
    if (!finish(player.load(), 600'000)) {
        std::printf("the library did not load\n");
        return 1;
    }
    const QList<zedaz::Song> songs = player.views().songs();
    QList<zedaz::Song> queue;
    for (const zedaz::Song& song : songs)
        if (song.path() == playing)
            queue.append(song);
    for (const zedaz::Song& song : songs)
        if (queue.size() < queueSize && song.path() != playing)
            queue.append(song);
    if (!finish(player.playQueue(queue), 30'000) || !player.playback().playing()) {
        std::printf("the queue did not start playing\n");
        return 1;
    }
    std::printf("library %lld songs, queue %lld songs, playing on the engine\n", qlonglong(songs.size()),
                qlonglong(player.queue().songs().size()));

    // The position poll belongs to the engine adapter, the queue's save to the service.
    QTimer* ticker = timerOf(zedaz::EngineMusic::instance(), 500);
    QTimer* keep = timerOf(player, 3000);
    if (!ticker || !keep) {
        std::printf("the service's timers were not found\n");
        return 1;
    }
    // The timers are driven by hand; the song plays on in real time between ticks.
    ticker->stop();
    const auto save = [&] {
        keep->stop();
        QMetaObject::invokeMethod(keep, "timeout", Qt::DirectConnection);
    };
    save();

    std::vector<double> tickMs, saveMs, tickCpu, saveCpu;
    QElapsedTimer clock;
    for (int i = 1; i <= ticks; ++i) {
        QThread::msleep(5);
        clock.start();
        const double cpuStart = threadCpuMs();
        QMetaObject::invokeMethod(ticker, "timeout", Qt::DirectConnection);
        const bool due = i % ticksPerSave == 0;
        const qint64 saveStart = clock.nsecsElapsed();
        const double saveCpuStart = threadCpuMs();
        if (due)
            save();
        const qint64 total = clock.nsecsElapsed();
        const double cpuEnd = threadCpuMs();
        tickMs.push_back(total / 1e6);
        tickCpu.push_back(cpuEnd - cpuStart);
        if (due) {
            saveMs.push_back((total - saveStart) / 1e6);
            saveCpu.push_back(cpuEnd - saveCpuStart);
        }
    }

    std::vector<double> editedMs, editedCpu;
    for (int i = 0; i < editedSaves; ++i) {
        QThread::msleep(5);
        player.moveInQueue(1, int(player.queue().songs().size()) - 1);
        clock.start();
        const double cpuStart = threadCpuMs();
        save();
        editedCpu.push_back(threadCpuMs() - cpuStart);
        editedMs.push_back(clock.nsecsElapsed() / 1e6);
    }
    const qsizetype recordBytes = store.text(QStringLiteral("music.queue")).valueOr({}).toUtf8().size();

    const auto line = [](const char* what, const std::vector<double>& wall, const std::vector<double>& cpu,
                         const char* goal) {
        const Figures w = figuresOf(wall), c = figuresOf(cpu);
        std::printf("%-38s wall mean %.3f ms (median %.3f, max %.3f); UI-thread CPU mean %.3f ms (max %.3f)   goal: %s\n",
                    what, w.mean, w.median, w.max, c.mean, c.max, goal);
    };
    std::printf("\nqueue record: %lld bytes; %d ticks, a save every %d\n", qlonglong(recordBytes), ticks, ticksPerSave);
    line("tick (poll, notify, save when due):", tickMs, tickCpu, "mean < 1 ms");
    line("queue save while playing:", saveMs, saveCpu, "< 5 ms");
    line("queue save after an edit:", editedMs, editedCpu, "< 5 ms");
    finish(player.stop(), 5000);
    return 0;
}
