// Playback on real files: the engine (MP3, FLAC, OGG, WAV on the dummy SDL driver) and the
// platform player (M4A, WMA through the media framework). Every wait is bounded.
#include "playback_harness.h"

#include <QFile>

#include <set>

using namespace zedaz;
using namespace zedaz::test;

namespace {

// Takes the task by value and moves it on, so each call drives one coroutine to its end or to the
// time limit. The bool is what lets callers wrap the whole thing in ASSERT_TRUE. Calls that may
// have to open platform songs or missing files pass 25000 instead of the default.
bool run(QCoro::Task<void> task, int timeoutMs = 10000)
{
    return awaitVoid(std::move(task), timeoutMs);
}

// Sums over the songs in the queue, not over the library, so two readings can be compared only
// while the queue holds the same songs. A song queued twice would be added twice.
int totalPlays(MusicPlayer& player)
{
    int total = 0;
    for (const Song& song : player.queue().songs())
        total += player.library().timesPlayed(song);
    return total;
}

} // namespace

// What one transport action or the end of a song does in each play mode.
TEST(MusicPlayback, EndOfSongAndTransportByMode)
{
    // The three "previous" actions differ only in the position sought first. They bracket the
    // limit between going back and starting over, and 3000 ms itself still goes back.
    enum class Action { end, next, previousAt2500, previousAt3000, previousAt3500 };
    struct Case {
        const char* name;
        PlayMode mode;
        int songs;
        int start;
        Action action;
        // A set because random mode may land on several songs: from index 0 of three, both 1 and 2
        // are right.
        std::set<int> expected; // index afterwards, any of these
        bool playing;           // playing afterwards
        // False where playback stops, where "previous" rewinds the same song, and where "next"
        // finds nothing to go to. Playing the only song again does count.
        bool counts;            // a play is counted
    };
    using enum Action;
    const PlayMode inOrder = PlayMode::inOrder, random = PlayMode::random, stopAtEnd = PlayMode::stopAtEnd;
    const Case cases[] = {
        {"inOrder: end of the only song plays it again", inOrder, 1, 0, end, {0}, true, true},
        {"inOrder: end goes to the next", inOrder, 3, 0, end, {1}, true, true},
        {"inOrder: end of the last starts over", inOrder, 3, 2, end, {0}, true, true},
        {"inOrder: next", inOrder, 3, 0, next, {1}, true, true},
        {"inOrder: next at the last starts over", inOrder, 3, 2, next, {0}, true, true},
        {"random: end of the only song plays it again", random, 1, 0, end, {0}, true, true},
        {"random: end picks another", random, 3, 0, end, {1, 2}, true, true},
        {"random: end of the last picks another", random, 3, 2, end, {0, 1}, true, true},
        {"random: next picks another", random, 3, 1, next, {0, 2}, true, true},
        {"random: next of two always switches", random, 2, 0, next, {1}, true, true},
        {"random: next of the only song plays it again", random, 1, 0, next, {0}, true, true},
        {"stopAtEnd: end of the only song stops", stopAtEnd, 1, 0, end, {0}, false, false},
        {"stopAtEnd: end goes to the next", stopAtEnd, 3, 0, end, {1}, true, true},
        {"stopAtEnd: end of the last stops", stopAtEnd, 3, 2, end, {2}, false, false},
        {"stopAtEnd: next", stopAtEnd, 3, 1, next, {2}, true, true},
        {"stopAtEnd: next at the last does nothing", stopAtEnd, 3, 2, next, {2}, true, false},
        {"previous at 2.5 s goes back", inOrder, 3, 1, previousAt2500, {0}, true, true},
        {"previous at 3 s goes back", random, 3, 2, previousAt3000, {1}, true, true},
        {"previous at 3.5 s starts over", stopAtEnd, 3, 1, previousAt3500, {1}, true, false},
        {"previous at the first starts over", inOrder, 3, 0, previousAt2500, {0}, true, false},
    };

    // One player serves all rows, so play counts pile up from row to row. That is why each row
    // compares with its own starting count and not with a fixed number.
    PlaybackHarness harness;
    MusicPlayer& player = harness.player();
    const QList<Song> all = harness.longSongs({"A", "B", "C"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(run(player.setMode(c.mode)));
        // The mode is set first, so it already holds when the queue starts. first(c.songs) cuts
        // the list to one, two or three songs for the row.
        ASSERT_TRUE(run(player.playQueue(all.first(c.songs), c.start)));
        ASSERT_TRUE(player.playback().playing());
        ASSERT_EQ(player.playback().duration(), 40000ms);
        // Read after playQueue, because that start counts as a play itself. What is added from
        // here on comes from the action alone.
        const int playsBefore = totalPlays(player);

        switch (c.action) {
        case end:
            // Leaves 300 ms of the song, so it is sought to 39.7 s of 40 s and ends by itself
            // instead of being skipped.
            ASSERT_TRUE(run(player.seek(player.playback().duration() - 300ms)));
            // A song can end in two ways: another start raises the count, or stopAtEnd stops
            // without counting. Waiting for only one of them would time out in the rows that take
            // the other.
            ASSERT_TRUE(waitUntil([&] { return totalPlays(player) > playsBefore || !player.playback().playing(); }, 5000));
            break;
        case next: ASSERT_TRUE(run(player.next())); break;
        case previousAt2500:
        case previousAt3000:
        case previousAt3500: {
            const auto at = c.action == previousAt2500 ? 2500ms : c.action == previousAt3000 ? 3000ms : 3500ms;
            ASSERT_TRUE(run(player.seek(at)));
            ASSERT_TRUE(run(player.previous()));
            break;
        }
        }

        EXPECT_TRUE(c.expected.contains(player.queue().index())) << "index " << player.queue().index();
        EXPECT_EQ(player.playback().playing(), c.playing);
        // The count tells apart rows that end on the same index. In random mode "next" on the only
        // song stays at 0 but adds a play, while stopAtEnd "next" at the last stays at 2 and adds
        // none.
        EXPECT_EQ(totalPlays(player), playsBefore + (c.counts ? 1 : 0));
        // Picks the rows that must be back at the start of the same song: those that stopped and
        // those where "previous" rewound. The limit is 1000 ms and not zero because a rewound song
        // plays on while the test looks.
        if (!c.playing || c.action == previousAt3500 || (c.action == previousAt2500 && c.start == 0)) {
            EXPECT_LT(player.playback().position(), 1000ms) << "the song is at its start";
        }
        EXPECT_EQ(player.queue().songs().size(), c.songs);
    }
}

TEST(MusicPlayback, RandomNeverRepeatsTheCurrentSongAndReachesEveryOther)
{
    PlaybackHarness harness;
    MusicPlayer& player = harness.player();
    ASSERT_TRUE(run(player.setMode(PlayMode::random)));
    ASSERT_TRUE(run(player.playQueue(harness.longSongs({"A", "B", "C", "D"}))));
    std::set<int> seen{player.queue().index()};
    // If the three other songs are equally likely, the chance that 24 draws miss a given one is
    // (2/3)^24, about 0.006 %, so the check for all four indexes below hardly ever fails by bad
    // luck.
    for (int i = 0; i < 24; ++i) {
        const int before = player.queue().index();
        ASSERT_TRUE(run(player.next()));
        EXPECT_NE(player.queue().index(), before);
        seen.insert(player.queue().index());
    }
    EXPECT_EQ(seen.size(), 4u);
}

TEST(MusicPlayback, PlayQueueClampsItsStartAndIgnoresAnEmptyList)
{
    PlaybackHarness harness;
    MusicPlayer& player = harness.player();
    const QList<Song> songs = harness.longSongs({"A", "B", "C"});
    // On a fresh player an empty list leaves the index at -1 and no current song, so current()
    // must be tested before it is dereferenced.
    ASSERT_TRUE(run(player.playQueue({}, 0)));
    EXPECT_EQ(player.queue().index(), -1);
    EXPECT_FALSE(player.queue().current());

    // 99 is past the end of three songs and becomes the last index, 2. The clamped start is a
    // normal start and counts one play.
    ASSERT_TRUE(run(player.playQueue(songs, 99)));
    EXPECT_EQ(player.queue().index(), 2);
    EXPECT_EQ(player.queue().current()->id(), songs[2].id());
    EXPECT_EQ(player.library().timesPlayed(songs[2]), 1);

    // With a queue already playing, an empty list is not a way to stop: index 2 stays and the song
    // plays on.
    ASSERT_TRUE(run(player.playQueue({}, 0)));
    EXPECT_EQ(player.queue().index(), 2);
    EXPECT_TRUE(player.playback().playing());
}

TEST(MusicPlayback, SeekByStaysWithinTheSong)
{
    PlaybackHarness harness;
    MusicPlayer& player = harness.player();
    ASSERT_TRUE(run(player.playQueue(harness.longSongs({"A"}))));
    ASSERT_EQ(player.playback().duration(), 40000ms);

    // Each row seeks to `at`, then moves by `delta`. 4 s - 10 s would be -6 s and gives 0; 30 s +
    // 30 s would be 60 s and gives the 40 s length.
    struct Case { const char* name; std::chrono::milliseconds at, delta, expected; };
    const Case cases[] = {
        {"back past the start", 4s, -10s, 0ms},
        {"forward past the end", 30s, 30s, 40s},
        {"within the song", 10s, 5s, 15s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(run(player.seek(c.at)));
        ASSERT_TRUE(run(player.seekBy(c.delta)));
        // Compared exactly and without a wait, so the player has to report the target as soon as
        // seekBy is done.
        EXPECT_EQ(player.playback().position(), c.expected);
    }
    // The engine was moved as well: the next polls report from there.
    ASSERT_TRUE(run(player.seek(20s)));
    // The last row left the song at 15 s. An engine that had stayed there could not pass 20 s
    // within the 3 s wait, and the upper bound rejects a jump too far.
    ASSERT_TRUE(waitUntil([&] { return player.playback().position() > 20s && player.playback().position() < 25s; }, 3000));
}

TEST(MusicPlayback, StopAtEndLeavesTheLastSongAndPlayStartsItAgainCounted)
{
    PlaybackHarness harness;
    MusicPlayer& player = harness.player();
    ASSERT_TRUE(run(player.setMode(PlayMode::stopAtEnd)));
    const QList<Song> songs = {harness.song("A.wav", "tone440-2s-44k-stereo.wav"),
                               harness.song("B.flac", "tone440-2s-44k-stereo.flac")};
    ASSERT_TRUE(run(player.playQueue(songs, 1)));
    // The file lasts 2 s and plays to its natural end here, with no seek to shorten it.
    ASSERT_TRUE(waitUntil([&] { return !player.playback().playing(); }, 6000));
    EXPECT_EQ(player.queue().index(), 1);
    // Stopping at the end rewinds the song but keeps it current, which is what lets the next
    // toggle start it again.
    EXPECT_EQ(player.playback().position(), 0ms);
    EXPECT_EQ(player.library().timesPlayed(songs[1]), 1);

    // toggle() after the end is a new start and counts, giving 2. The same call after a pause,
    // further down, only resumes and leaves the count at 2.
    ASSERT_TRUE(run(player.toggle()));
    EXPECT_TRUE(player.playback().playing());
    EXPECT_EQ(player.queue().index(), 1);
    EXPECT_EQ(player.library().timesPlayed(songs[1]), 2);

    // Pause holds the position; Play resumes without counting.
    ASSERT_TRUE(run(player.toggle()));
    EXPECT_FALSE(player.playback().playing());
    ASSERT_TRUE(run(player.toggle()));
    EXPECT_TRUE(player.playback().playing());
    EXPECT_EQ(player.library().timesPlayed(songs[1]), 2);
}

TEST(MusicPlayback, PlatformSongsFollowThePlayersEvents)
{
    LogCapture log;
    PlaybackHarness harness;
    MusicPlayer& player = harness.player();
    ASSERT_TRUE(run(player.setMode(PlayMode::stopAtEnd)));
    // Files our engine cannot open (no audio stream in them) go to the platform player, which
    // plays them, and the log says why.
    const Song wma = harness.song("Artist - Tone.wma", "no-audio-2s.m4a");
    // Both names are made from the same source file, so the two songs differ in name and extension
    // only.
    const Song m4a = harness.song("Tone.m4a", "no-audio-2s.m4a");
    // The answer for a song can change: it is true before the first attempt and false once the
    // engine has failed to open the file, as checked after playQueue.
    EXPECT_TRUE(player.soundSettingsWorkFor(m4a)) << "until our engine has tried it";

    ASSERT_TRUE(run(player.playQueue({m4a, wma}), 25000));
    EXPECT_TRUE(log.has(QStringLiteral("music: our engine cannot open Tone"))) << "the reason is logged";
    EXPECT_FALSE(player.soundSettingsWorkFor(m4a));
    // Waits where the engine tests assert at once, because here the playing state follows from
    // events of the platform player.
    ASSERT_TRUE(waitUntil([&] { return player.playback().playing(); }, 5000));
    EXPECT_NEAR(double(player.playback().duration().count()), 2000.0, 100.0);

    ASSERT_TRUE(run(player.toggle()));
    ASSERT_TRUE(waitUntil([&] { return !player.playback().playing(); }, 5000)) << "pause is reported by the player";
    ASSERT_TRUE(run(player.toggle()));
    ASSERT_TRUE(waitUntil([&] { return player.playback().playing(); }, 5000)) << "so is resume";
    // Still 1 after pause and resume, so a resume reported by an event is not taken for a new
    // start.
    EXPECT_EQ(player.library().timesPlayed(m4a), 1);

    // The M4A ends, the WMA follows, and the queue stops after it.
    ASSERT_TRUE(waitUntil([&] { return player.queue().index() == 1 && player.playback().playing(); }, 8000));
    EXPECT_TRUE(waitUntil([&] { return player.playback().position() > 0ms; }, 3000)) << "positions are reported";
    ASSERT_TRUE(waitUntil([&] { return !player.playback().playing(); }, 8000));
    EXPECT_EQ(player.queue().index(), 1);
    EXPECT_EQ(player.library().timesPlayed(wma), 1);

    // Play after the end starts the song again, counted.
    ASSERT_TRUE(run(player.toggle(), 25000));
    ASSERT_TRUE(waitUntil([&] { return player.playback().playing(); }, 5000));
    EXPECT_EQ(player.library().timesPlayed(wma), 2);
}

TEST(MusicPlayback, DeletedFilesAreReportedAndTheQueueStays)
{
    PlaybackHarness harness;
    MusicPlayer& player = harness.player();
    const QList<Song> songs = {harness.song("Gone.mp3", "tone440-2s-44k-stereo.mp3"),
                               harness.song("Lost.m4a", "tone440-2s.m4a"),
                               harness.song("Here.mp3", "tone440-40s.mp3")};
    // The files go only after the songs were made from them, so the queue accepts the songs and
    // the loss is met when one is opened.
    ASSERT_TRUE(QFile::remove(*songs[0].path()));
    ASSERT_TRUE(QFile::remove(*songs[1].path()));

    for (int start : {0, 1}) {
        SCOPED_TRACE(songs[start].title().toStdString());
        LogCapture log;
        // The task completes even though the song cannot play. The failure shows only in the log
        // and in playing().
        ASSERT_TRUE(run(player.playQueue(songs, start), 25000));
        EXPECT_TRUE(log.has(QStringLiteral("music: could not play ") + songs[start].title() + QStringLiteral(": ")))
            << log.lines().join('\n').toStdString();
        EXPECT_FALSE(player.playback().playing());
        EXPECT_EQ(player.queue().index(), start) << "no automatic skip";
        EXPECT_EQ(player.queue().songs().size(), 3);
        // Gives late events 300 ms to arrive before the same checks are repeated. The third song
        // is playable, so a delayed skip would show as playing or as a changed index.
        zedaz::test::spin(300);
        EXPECT_FALSE(player.playback().playing());
        EXPECT_EQ(player.queue().index(), start);
    }
    // The user picks another song, which plays.
    ASSERT_TRUE(run(player.jumpTo(2)));
    EXPECT_TRUE(player.playback().playing());
}

// A mixed queue on both backends plays through to its end in each mode.
TEST(MusicPlayback, MixedQueuePlaysThroughInEveryMode)
{
    LogCapture log;
    PlaybackHarness harness;
    MusicPlayer& player = harness.player();
    const QList<Song> songs = {harness.song("A.mp3", "tone440-2s-44k-stereo.mp3"),
                               harness.song("B.flac", "tone440-2s-44k-stereo.flac"),
                               harness.song("C.m4a", "tone440-2s.m4a"),
                               harness.song("D.wma", "tone440-2s.wma")};

    // Waits for the next start, then moves near the end so each song ends soon.
    const auto nextStart = [&](int playsBefore) {
        // A counted play alone is not enough: the song must also be playing and its length known.
        // With a duration of 0 the seek below would aim at -400 ms; with 2 s it goes to 1.6 s.
        const bool started = waitUntil(
            [&] { return totalPlays(player) > playsBefore && player.playback().playing() && player.playback().duration() > 0ms; }, 10000);
        if (started)
            run(player.seek(player.playback().duration() - 400ms));
        return started;
    };

    for (PlayMode mode : {PlayMode::inOrder, PlayMode::stopAtEnd, PlayMode::random}) {
        SCOPED_TRACE(name(mode).toStdString());
        ASSERT_TRUE(run(player.setMode(mode)));
        // Read before playQueue so that nextStart sees the first song's own play as the rise. From
        // the second mode on, the queue still holds the same four songs, so the sums stay
        // comparable.
        int plays = totalPlays(player);
        ASSERT_TRUE(run(player.playQueue(songs), 25000));
        std::vector<int> order{player.queue().index()};
        ASSERT_TRUE(nextStart(plays));
        // Four steps after the first start make five entries, enough to see inOrder wrap from 3 to
        // 0. stopAtEnd has only three further starts, so its fourth step waits for the stop
        // instead.
        for (int step = 1; step < 5; ++step) {
            // Has to be read while the current song still has its last 400 ms to go. Read after
            // the next start, it would include that play and the wait would look for one more.
            plays = totalPlays(player);
            if (mode == PlayMode::stopAtEnd && step == 4) {
                ASSERT_TRUE(waitUntil([&] { return !player.playback().playing(); }, 10000));
                break;
            }
            ASSERT_TRUE(nextStart(plays)) << "step " << step;
            order.push_back(player.queue().index());
        }
        if (mode == PlayMode::random) {
            // Only neighbours are compared: random mode may come back to a song later, but not
            // directly after itself.
            for (size_t i = 1; i < order.size(); ++i)
                EXPECT_NE(order[i], order[i - 1]);
        } else if (mode == PlayMode::inOrder) {
            EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 0}));
        } else {
            EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3}));
            EXPECT_EQ(player.queue().index(), 3);
            EXPECT_EQ(player.playback().position(), 0ms);
        }
    }
}
