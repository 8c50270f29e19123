// The platform audio player on the real media framework: real files, real decoders,
// headless output. Every wait is bounded.
#include "platform_audio_player.h"
#include "test_support.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace std::chrono_literals;
using zedaz::PlatformAudioPlayer;
using zedaz::test::await;
using zedaz::test::fixture;
using zedaz::test::waitUntil;

namespace {

using State = PlatformAudioPlayer::State;

// Collects what the player reports.
struct Recorder {
    explicit Recorder(PlatformAudioPlayer& player)
    {
        QObject::connect(&player, &PlatformAudioPlayer::stateChanged, &context,
                         [this](State s) { states.push_back(s); });
        QObject::connect(&player, &PlatformAudioPlayer::positionChanged, &context,
                         [this](std::chrono::milliseconds p) { positions.push_back(p); });
        QObject::connect(&player, &PlatformAudioPlayer::durationChanged, &context,
                         [this](std::chrono::milliseconds d) { duration = d; });
        QObject::connect(&player, &PlatformAudioPlayer::completed, &context, [this] { ++completions; });
    }
    QObject context;
    std::vector<State> states;
    std::vector<std::chrono::milliseconds> positions;
    std::chrono::milliseconds duration{0};
    int completions = 0;
};

PlatformAudioPlayer::Result play(PlatformAudioPlayer& player, PlatformAudioPlayer::Source source)
{
    auto result = await(player.play(std::move(source)), 25000);
    EXPECT_TRUE(result.has_value()) << "play did not finish";
    return result.value_or(PlatformAudioPlayer::Result{false, "timed out"});
}

} // namespace

class PlatformFormats : public ::testing::TestWithParam<const char*> {};

TEST_P(PlatformFormats, PlaysToTheEndReportingStateLengthAndCompletion)
{
    PlatformAudioPlayer player(QStringLiteral("zedaz-music"));
    EXPECT_EQ(player.playerId(), QStringLiteral("zedaz-music"));
    Recorder seen(player);

    const auto result = play(player, PlatformAudioPlayer::Source::file(fixture(GetParam())));
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    ASSERT_TRUE(waitUntil([&] { return seen.completions > 0; }, 10000));

    EXPECT_EQ(seen.completions, 1);
    ASSERT_FALSE(seen.states.empty());
    EXPECT_EQ(seen.states.front(), State::playing);
    EXPECT_EQ(seen.states.back(), State::stopped);
    EXPECT_EQ(player.state(), State::stopped);
    // A raw AAC stream carries no length; the framework estimates it from the bit rate.
    EXPECT_NEAR(double(seen.duration.count()), 2000.0, 300.0);
}

INSTANTIATE_TEST_SUITE_P(Files, PlatformFormats,
                         ::testing::Values("audio/tone440-2s.m4a", "audio/tone440-2s.wma",
                                           "audio/tone440-2s.opus", "audio/tone440-2s.aac"),
                         [](const auto& info) {
                             return QString::fromLatin1(info.param).section('.', -1).toStdString();
                         });

TEST(PlatformAudioPlayer, ReportsSourcesThatCannotPlayAndStaysStopped)
{
    QTemporaryDir dir;
    const QString gone = dir.filePath(QStringLiteral("deleted.wma"));
    struct Case { const char* name; PlatformAudioPlayer::Source source; };
    const Case cases[] = {
        {"missing file as address", PlatformAudioPlayer::Source::address(gone)},
        {"missing file as file", PlatformAudioPlayer::Source::file(gone)},
        {"not audio", PlatformAudioPlayer::Source::file(fixture("audio/random-bytes.mp3"))},
        {"empty address", PlatformAudioPlayer::Source::address(QString())},
    };
    PlatformAudioPlayer player(QStringLiteral("zedaz-music"));
    Recorder seen(player);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = play(player, c.source);
        EXPECT_FALSE(result.ok);
        EXPECT_FALSE(result.error.isEmpty());
        zedaz::test::spin(50);
        EXPECT_EQ(player.state(), State::stopped);
    }
    EXPECT_EQ(seen.completions, 0);
}

TEST(PlatformAudioPlayer, PausesResumesAndSeeks)
{
    PlatformAudioPlayer player(QStringLiteral("zedaz-music"));
    Recorder seen(player);
    ASSERT_TRUE(play(player, PlatformAudioPlayer::Source::file(fixture("audio/tone440-40s.mp3"))).ok);
    ASSERT_TRUE(waitUntil([&] { return player.state() == State::playing; }, 5000));
    ASSERT_TRUE(waitUntil([&] { return !seen.positions.empty() && seen.positions.back() > 200ms; }, 5000))
        << "positions are reported while it plays";

    player.pause();
    ASSERT_TRUE(waitUntil([&] { return player.state() == State::paused; }, 5000));
    zedaz::test::spin(100);
    const auto pausedAt = player.position();
    zedaz::test::spin(400);
    EXPECT_EQ(player.position(), pausedAt);

    player.seek(38500ms);
    EXPECT_TRUE(waitUntil([&] { return player.position() >= 38500ms; }, 5000));
    EXPECT_EQ(player.state(), State::paused);

    player.resume();
    ASSERT_TRUE(waitUntil([&] { return seen.completions == 1; }, 10000));
    EXPECT_EQ(player.state(), State::stopped);
}

TEST(PlatformAudioPlayer, APauseWhileOpeningTakesEffectOnceItPlays)
{
    PlatformAudioPlayer player(QStringLiteral("zedaz-music"));
    Recorder seen(player);
    std::optional<PlatformAudioPlayer::Result> result;
    auto runner = [&]() -> QCoro::Task<void> {
        result = co_await player.play(PlatformAudioPlayer::Source::file(fixture("audio/tone440-2s.m4a")));
    };
    auto started = runner();
    player.pause();
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }, 25000));
    EXPECT_TRUE(result->ok);
    ASSERT_TRUE(waitUntil([&] { return player.state() == State::paused; }, 5000));
    const auto pausedAt = player.position();
    zedaz::test::spin(400);
    EXPECT_EQ(player.position(), pausedAt);
    EXPECT_EQ(seen.completions, 0);

    player.resume();
    ASSERT_TRUE(waitUntil([&] { return seen.completions == 1; }, 10000));
}

TEST(PlatformAudioPlayer, LaterPlayWinsReplaysAndStopEndsWithoutCompletion)
{
    PlatformAudioPlayer player(QStringLiteral("zedaz-music"));
    Recorder seen(player);

    // Two plays in a row: the first is overtaken, only the second sounds and completes.
    std::optional<PlatformAudioPlayer::Result> first;
    auto runner = [&]() -> QCoro::Task<void> {
        first = co_await player.play(PlatformAudioPlayer::Source::file(fixture("audio/tone440-40s.mp3")));
    };
    auto started = runner();
    const auto second = play(player, PlatformAudioPlayer::Source::file(fixture("audio/tone440-2s.m4a")));
    ASSERT_TRUE(waitUntil([&] { return first.has_value(); }, 5000));
    EXPECT_TRUE(first->ok);
    EXPECT_TRUE(second.ok);
    ASSERT_TRUE(waitUntil([&] { return seen.completions == 1; }, 10000));
    EXPECT_NEAR(double(seen.duration.count()), 2000.0, 100.0);

    // The same source again, as a one-song queue does at its end: it loads and plays anew.
    ASSERT_TRUE(play(player, PlatformAudioPlayer::Source::file(fixture("audio/tone440-2s.m4a"))).ok);
    ASSERT_TRUE(waitUntil([&] { return seen.completions == 2; }, 10000));

    // A burst of plays and stops while sources are still opening: the last play wins.
    std::vector<std::optional<PlatformAudioPlayer::Result>> burst(12);
    auto playInto = [&](size_t slot, const char* file) -> QCoro::Task<void> {
        burst[slot] = co_await player.play(PlatformAudioPlayer::Source::file(fixture(file)));
    };
    std::vector<QCoro::Task<void>> tasks;
    for (size_t i = 0; i < burst.size(); i += 2) {
        tasks.push_back(playInto(i, "audio/tone440-40s.mp3"));
        player.stop();
        tasks.push_back(playInto(i + 1, i + 2 < burst.size() ? "audio/tone440-2s.wma" : "audio/tone440-2s.m4a"));
    }
    ASSERT_TRUE(waitUntil([&] { return std::all_of(burst.begin(), burst.end(), [](auto& r) { return r.has_value(); }); }, 20000));
    for (const auto& result : burst)
        EXPECT_TRUE(result->ok);
    ASSERT_TRUE(waitUntil([&] { return seen.completions == 3; }, 10000));
    EXPECT_NEAR(double(seen.duration.count()), 2000.0, 100.0);

    ASSERT_TRUE(play(player, PlatformAudioPlayer::Source::file(fixture("audio/tone440-40s.mp3"))).ok);
    ASSERT_TRUE(waitUntil([&] { return player.state() == State::playing; }, 5000));
    player.stop();
    EXPECT_EQ(player.state(), State::stopped);
    zedaz::test::spin(300);
    EXPECT_EQ(seen.completions, 3);
    player.stop();
    player.pause();
    player.resume();
    EXPECT_EQ(player.state(), State::stopped);
}
