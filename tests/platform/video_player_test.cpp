// The desktop video player on the real media framework: real files, real decoders, headless
// output. Every wait is bounded.
#include "media_video_player.h"
#include "test_support.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace std::chrono_literals;
using zedaz::MediaVideoPlayer;
using zedaz::VideoPlayer;
using zedaz::VideoSource;
using zedaz::test::await;
using zedaz::test::fixture;
using zedaz::test::waitUntil;

namespace {

// Turns a wait that may end without an answer into a plain Result, so callers can test ok
// directly. The 40 s limit leaves 10 s over the 30 s that the three tries can take.
VideoPlayer::Result initialize(VideoPlayer& player)
{
    // A file that does not answer is tried three times (5 + 5 + 20 s).
    auto result = await(player.initialize(), 40000);
    EXPECT_TRUE(result.has_value()) << "initialise did not finish";
    // To the caller a timeout looks like a failed open. A test that expects failure would accept
    // that, so the expectation above is what makes it fail on a hang.
    return result.value_or(VideoPlayer::Result{false, "timed out"});
}

// The mean difference of two pictures of one size, per colour channel (0 … 255).
double meanDifference(const QImage& a, const QImage& b)
{
    // 255 is the largest mean possible, so a null picture or a wrong size fails the caller's upper
    // limit, and pixel() is never asked for a point outside b.
    if (a.size() != b.size() || a.isNull())
        return 255;
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    // The sum covers three channels per pixel: pictures that differ by 30 in red and nowhere else
    // come out as 10.
    return sum / (3.0 * a.width() * a.height());
}

// Checks only that the task finishes within 5 s. Its effect may reach value() later, so callers
// add a waitUntil where they depend on the new state.
void run(QCoro::Task<void> task)
{
    EXPECT_TRUE(zedaz::test::awaitVoid(std::move(task), 5000));
}

} // namespace

class VideoFormats : public ::testing::TestWithParam<const char*> {};

TEST_P(VideoFormats, OpensShowsPicturesAndPlaysToItsEnd)
{
    MediaVideoPlayer player(VideoSource::file(fixture(GetParam())));
    int changes = 0;
    QObject::connect(&player, &VideoPlayer::changed, &player, [&] { ++changes; });
    EXPECT_FALSE(player.value().initialized);

    const auto result = initialize(player);
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_TRUE(player.value().initialized);
    EXPECT_GT(changes, 0);
    // The count is in microseconds, so this accepts 1.9 to 2.1 s.
    EXPECT_NEAR(double(player.value().duration.count()), 2e6, 1e5);
    EXPECT_FALSE(player.value().playing);

    run(player.play());
    ASSERT_TRUE(waitUntil([&] { return player.value().playing; }, 5000));
    ASSERT_TRUE(waitUntil([&] { return player.value().position > 300ms; }, 5000)) << "the position runs";
    ASSERT_TRUE(waitUntil([&] { return !player.picture().isNull(); }, 5000));
    EXPECT_EQ(player.picture().size(), QSize(320, 180));
    // The picture made at the size it is painted at shows what the whole one shows scaled.
    const QImage whole = player.picture();
    // Both sides are odd and the shape is not quite 16:9, so the picture must be stretched to the
    // exact size asked for. It is taken straight after the whole one, with no events run in
    // between, because the comparison needs the same video frame.
    const QImage small = player.picture(QSize(161, 91));
    EXPECT_EQ(small.size(), QSize(161, 91));
    EXPECT_LT(meanDifference(small, whole.scaled(small.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)), 10.0);
    EXPECT_NEAR(player.value().aspectRatio, 16.0 / 9.0, 0.01);

    // The end leaves it stopped at its length.
    ASSERT_TRUE(waitUntil([&] { return !player.value().playing; }, 8000));
    EXPECT_EQ(player.value().position, player.value().duration);
    EXPECT_GT(player.picturesReceived(), 20u);
}

INSTANTIATE_TEST_SUITE_P(Files, VideoFormats,
                         ::testing::Values("audio/video-2s-320x180.mp4", "audio/video-2s-320x180.webm"),
                         [](const auto& info) {
                             // The test name is the file's extension, mp4 or webm. GoogleTest
                             // wants names that are unique and free of dots and slashes, so a
                             // second file with the same extension would need another naming rule.
                             return QString::fromLatin1(info.param).section('.', -1).toStdString();
                         });

TEST(VideoPlayer, MediaThatCannotBeOpenedFailsToInitialise)
{
    // A fresh, empty folder makes sure that the missing file really is missing.
    QTemporaryDir dir;
    struct Case { const char* name; VideoSource source; };
    const Case cases[] = {
        {"damaged file", VideoSource::file(fixture("audio/video-damaged.mp4"))},
        {"damaged file again", VideoSource::file(fixture("audio/video-damaged.mp4"))},
        {"not a video", VideoSource::file(fixture("audio/random-bytes.mp3"))},
        {"missing file", VideoSource::file(dir.filePath("gone.mp4"))},
        {"content address", VideoSource::content("content://media/external/video/media/7")},
        {"no such server", VideoSource::network("http://127.0.0.1:9/video.mp4")},
        {"blob address", VideoSource::network("blob:http://127.0.0.1/1234")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MediaVideoPlayer player(c.source);
        const auto result = initialize(player);
        EXPECT_FALSE(result.ok);
        EXPECT_FALSE(result.error.isEmpty());
        EXPECT_FALSE(player.value().initialized);
        // A player that did not open ignores what it is asked.
        run(player.play());
        // Playback that started by mistake would show only after some events, so they get 100 ms
        // before the check.
        zedaz::test::spin(100);
        EXPECT_FALSE(player.value().playing);
    }
}

TEST(VideoPlayer, SeeksWithinItsLengthPausesAndSetsTheVolume)
{
    MediaVideoPlayer player(VideoSource::file(fixture("audio/video-2s-320x180.mp4")));
    ASSERT_TRUE(initialize(player).ok);
    run(player.play());
    ASSERT_TRUE(waitUntil([&] { return player.value().position > 200ms; }, 5000));
    run(player.pause());
    ASSERT_TRUE(waitUntil([&] { return !player.value().playing; }, 5000));
    // Position reports already under way may still arrive after the pause. They get 100 ms to
    // settle; from then on the position must stand still for 400 ms.
    zedaz::test::spin(100);
    const auto pausedAt = player.value().position;
    zedaz::test::spin(400);
    EXPECT_EQ(player.value().position, pausedAt);

    // Targets outside the video are clamped: -3 s becomes 0, and 10 s becomes the length of about
    // 2 s. The position is expected to hold the new value as soon as the seek task has finished.
    run(player.seekTo(-3s));
    EXPECT_EQ(player.value().position, 0us);
    run(player.seekTo(1500ms));
    EXPECT_EQ(player.value().position, 1500ms);
    run(player.seekTo(10s));
    EXPECT_EQ(player.value().position, player.value().duration);

    // Volume is clamped to 0 … 1, so 2.0 is kept as 1.0 and -1.0 as 0.0.
    for (const auto& [asked, kept] : {std::pair{0.0, 0.0}, {0.4, 0.4}, {2.0, 1.0}, {-1.0, 0.0}}) {
        run(player.setVolume(asked));
        EXPECT_DOUBLE_EQ(player.value().volume, kept);
    }
}

TEST(VideoPlayer, AnEndedVideoParksWhereItIsSeekedAndPlaysAgainFromThere)
{
    MediaVideoPlayer player(VideoSource::file(fixture("audio/video-2s-320x180.mp4")));
    ASSERT_TRUE(initialize(player).ok);
    run(player.play());
    ASSERT_TRUE(waitUntil([&] { return player.value().playing; }, 5000));
    ASSERT_TRUE(waitUntil([&] { return !player.value().playing; }, 8000));
    ASSERT_EQ(player.value().position, player.value().duration);

    const auto parkAt = player.value().duration - 100ms;
    run(player.pause());
    run(player.seekTo(parkAt));
    // Only 100 ms of video remain after the parking point, so a player that ran on would reach its
    // end within this wait. It would then be 100 ms off, twice the 50 ms (50e3 µs) allowed below.
    zedaz::test::spin(500);
    EXPECT_FALSE(player.value().playing);
    EXPECT_NEAR(double(player.value().position.count()), double(parkAt.count()), 50e3);

    run(player.seekTo(0us));
    run(player.play());
    ASSERT_TRUE(waitUntil([&] { return player.value().playing; }, 5000));
    ASSERT_TRUE(waitUntil([&] { return player.value().position > 300ms; }, 5000));
    // Separates a restart from 0 from one at the parking point: about 1.9 s would also have passed
    // the wait for 300 ms.
    EXPECT_LT(player.value().position, 1500ms);
}

TEST(VideoPlayer, IsMadeOnlyOnceAnImplementationIsInstalled)
{
    // The installed implementation is shared by the whole process. It is emptied first so that
    // create() has nothing to call, and again after use so that later tests do not inherit it.
    VideoPlayer::install({});
    EXPECT_EQ(VideoPlayer::create(VideoSource::file(fixture("audio/video-2s-320x180.mp4"))), nullptr);
    zedaz::registerDesktopVideoPlayer();
    auto player = VideoPlayer::create(VideoSource::fromAddress(fixture("audio/video-2s-320x180.mp4")));
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->source().kind, VideoSource::Kind::file);
    VideoPlayer::install({});

    struct Case { const char* address; VideoSource::Kind kind; };
    // The kind follows from the scheme. A drive letter also ends in a colon, yet must count as a
    // file, and a blob address counts as network although no player can open it here.
    for (const Case& c : {Case{"http://host/v.mp4", VideoSource::Kind::network},
                          Case{"https://host/v.mp4", VideoSource::Kind::network},
                          Case{"blob:http://host/1", VideoSource::Kind::network},
                          Case{"content://media/7", VideoSource::Kind::content},
                          Case{"C:\\Videos\\v.mp4", VideoSource::Kind::file},
                          Case{"/home/me/v.webm", VideoSource::Kind::file}}) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(VideoSource::fromAddress(c.address).kind, c.kind);
    }
}

