// Plays a video in the real full-screen video screen under the offscreen platform and prints
// how many pictures were painted and how much CPU time the process used. Driven by
// bench/video_playback.py, which makes the clip and times GStreamer's own playbin beside it.
//   video_playback_bench <video file> [seconds to play, default 20]
// Prints one line: "painted <n> received <n> video_seconds <s> cpu_seconds <s> wall_seconds <s>".
#include "full_screen_video.h"
#include "inline_video.h"
#include "media_video_player.h"
#include "nav_stack.h"
#include "video_picture.h"
#include "video_player.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <sys/resource.h>

#include <cstdio>

using namespace zedaz;

namespace {

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
           + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Runs the event loop as the program does (sleeping between events) until done() holds or the
// time is up. Not processEvents(flags, ms): that one never sleeps, and its busy loop would be
// counted as the player's CPU time.
bool waitFor(const std::function<bool()>& done, int timeoutMs)
{
    if (done())
        return true;
    QEventLoop loop;
    QDeadlineTimer deadline(timeoutMs);
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done() || deadline.hasExpired())
            loop.quit();
    });
    check.start(50);
    loop.exec();
    return done();
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: video_playback_bench <video file> [seconds]\n");
        return 2;
    }
    const QString file = QString::fromLocal8Bit(argv[1]);
    const int seconds = argc > 2 ? std::atoi(argv[2]) : 20;
    registerDesktopVideoPlayer();

    // The window's whole content: the screen the player's full-screen button opens.
    NavStack stack;
    stack.resize(1280, 720);
    auto* home = new QWidget;
    auto* column = new QVBoxLayout(home);
    auto* video = new InlineVideo([file]() -> QCoro::Task<std::optional<QString>> { co_return file; },
                                  QStringLiteral("bench"));
    column->addWidget(video);
    stack.pushWidget(home);
    stack.show();
    waitFor([&] { return video->width() > 0; }, 2000);

    QTest::mouseClick(video, Qt::LeftButton, {}, QPoint(video->width() / 2, 10));
    if (!waitFor([&] { return video->controller() && video->controller()->value().playing; }, 30000)) {
        std::fprintf(stderr, "the video did not start: %s\n", qPrintable(video->error().value_or(QString())));
        return 1;
    }
    VideoPlayer* player = video->controller();
    video->fullScreen();
    auto* screen = qobject_cast<FullScreenVideo*>(stack.top()->widget());
    if (!screen)
        return 1;

    const double cpuStart = cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    const quint64 receivedBefore = player->picturesReceived();
    const quint64 paintedBefore = screen->picture()->picturesPainted();
    const auto startAt = player->value().position;
    // Until the end (or the time asked for): a finished video stops playing.
    waitFor([&] { return !player->value().playing; }, (seconds + 10) * 1000);
    const double cpu = cpuSeconds() - cpuStart;
    const double played = double((player->value().position - startAt).count()) / 1e6;
    std::printf("painted %llu received %llu video_seconds %.2f cpu_seconds %.3f wall_seconds %.2f\n",
                static_cast<unsigned long long>(screen->picture()->picturesPainted() - paintedBefore),
                static_cast<unsigned long long>(player->picturesReceived() - receivedBefore), played, cpu,
                double(wall.elapsed()) / 1000.0);
    return 0;
}
