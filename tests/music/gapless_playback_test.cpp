// Gapless playback through the music service, on the process-wide engine (SDL's dummy driver
// under ctest, in real time): the next song of the play order is prepared while one plays, the
// voice goes on into it, and everything that happens at a song's end happens at the joint;
// random plays the pick it drew ahead; edits and modes prepare anew; damaged files are passed
// over with a logged reason. What the joint sounds like is tested offline (tests/audio).
#include "playback_harness.h"

#include <QDir>
#include <QFile>

using namespace zedaz;
using namespace zedaz::test;

namespace {

// Runs a command of the player to its end and tells whether it finished in time. The tests give
// commands that load a song 20 seconds instead of the usual ten.
bool run(QCoro::Task<void> task, int timeoutMs = 10000)
{
    return awaitVoid(std::move(task), timeoutMs);
}

// Counts the reports in which the service said it was not playing, from now on.
struct PauseWatch {
    // Counts reports, not stops: several changes while not playing count several times, so only a
    // count of zero says something definite. The connection holds the address of this object and
    // has no context object to end it, so the destructor must disconnect it, and the player must
    // outlive the watch.
    explicit PauseWatch(MusicPlayer& player)
    {
        connection = QObject::connect(&player, &MusicPlayer::changed, [this, &player] {
            if (!player.playback().playing())
                ++stops;
        });
    }
    ~PauseWatch() { QObject::disconnect(connection); }
    int stops = 0;
    QMetaObject::Connection connection;
};

// Makes one song per name, going through the five formats in turn, so that neighbouring songs
// differ in format and the joints lead from one decoder to another: A.flac, B.wav, C.ogg. A sixth
// name would be a FLAC again.
QList<Song> tones(PlaybackHarness& harness, const QStringList& names)
{
    const QStringList fixtures = {"tone440-2s-44k-stereo.flac", "tone440-2s-44k-stereo.wav",
                                  "tone440-2s-44k-stereo.ogg", "tone440-2s.m4a", "tone440-2s.opus"};
    QList<Song> songs;
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QString fixture = fixtures[i % fixtures.size()];
        songs.append(harness.song(names[i] + fixture.mid(fixture.lastIndexOf(QLatin1Char('.'))), fixture));
    }
    return songs;
}

} // namespace

TEST(GaplessPlayback, InOrderTheNextSongFollowsWithoutStoppingAndCountsAsAStart)
{
    LogCapture log;
    PlaybackHarness harness;
    MusicPlayer& player = harness.player();
    const QList<Song> songs = tones(harness, {"A", "B", "C"});
    ASSERT_TRUE(run(player.playQueue(songs, 0), 20000));
    ASSERT_TRUE(player.playback().playing());
    // The next song has to be prepared before the watch begins, and the watch begins only once the
    // player is playing, so that reports made while starting up are not counted as stops.
    ASSERT_TRUE(waitUntil([&] { return player.playback().preparedIndex() == 1; }, 5000));

    PauseWatch watch(player);
    ASSERT_TRUE(waitUntil([&] { return player.queue().index() == 1; }, 6000));
    EXPECT_EQ(watch.stops, 0) << "the service never reported a stop between the songs";
    EXPECT_TRUE(player.playback().playing());
    // The position counts from the joint: carried on from the first song it would be at 2000 ms or
    // more.
    EXPECT_LT(player.playback().position(), 1000ms);
    EXPECT_NEAR(double(player.playback().duration().count()), 2000.0, 60.0);
    EXPECT_EQ(player.queue().current()->id(), songs[1].id());
    EXPECT_EQ(player.library().timesPlayed(songs[1]), 1) << "the joint counts a play";
    EXPECT_TRUE(waitUntil([&] { return player.playback().preparedIndex() == 2; }, 5000)) << "and prepares the one after";
    EXPECT_FALSE(log.has(QStringLiteral("could not play")));
}

TEST(GaplessPlayback, AOneSongQueueInOrderRepeatsWithoutAGap)
{
    PlaybackHarness harness;
    MusicPlayer& player = harness.player();
    const QList<Song> songs = tones(harness, {"Only"});
    ASSERT_TRUE(run(player.playQueue(songs, 0), 20000));
    ASSERT_TRUE(waitUntil([&] { return player.playback().preparedIndex() == 0; }, 5000));
    PauseWatch watch(player);
    // The index stays 0 across the joint and cannot show it, so the play count does: one for the
    // start, two once the song has followed itself.
    ASSERT_TRUE(waitUntil([&] { return player.library().timesPlayed(songs[0]) == 2; }, 6000));
    EXPECT_EQ(watch.stops, 0);
    EXPECT_TRUE(player.playback().playing());
}

TEST(GaplessPlayback, StopAtEndPreparesNothingAtTheLastSong)
{
    PlaybackHarness harness;
    MusicPlayer& player = harness.player();
    ASSERT_TRUE(run(player.setMode(PlayMode::stopAtEnd)));
    const QList<Song> songs = tones(harness, {"A", "B"});
    ASSERT_TRUE(run(player.playQueue(songs, 0), 20000));
    ASSERT_TRUE(waitUntil([&] { return player.playback().preparedIndex() == 1; }, 5000));
    ASSERT_TRUE(waitUntil([&] { return player.queue().index() == 1; }, 6000));
    // Time enough for a song to be prepared by mistake, while the two-second song is still
    // playing.
    spin(500);
    EXPECT_FALSE(player.playback().preparedIndex().has_value());
    ASSERT_TRUE(waitUntil([&] { return !player.playback().playing(); }, 6000)) << "the last song ends as today";
    EXPECT_EQ(player.queue().index(), 1);
    EXPECT_EQ(player.playback().position(), 0ms);
}

TEST(GaplessPlayback, RandomPlaysThePickItDrewAheadAndAnEditDrawsAgain)
{
    PlaybackHarness harness;
    MusicPlayer& player = harness.player();
    ASSERT_TRUE(run(player.setMode(PlayMode::random)));
    const QList<Song> songs = tones(harness, {"A", "B", "C", "D", "E"});
    ASSERT_TRUE(run(player.playQueue(songs, 0), 20000));
    ASSERT_TRUE(waitUntil([&] { return player.playback().preparedIndex().has_value(); }, 5000));
    const int drawn = *player.playback().preparedIndex();
    // The pick is never the song that is playing, as that would be a repeat.
    EXPECT_NE(drawn, 0);
    // The id is kept as well as the index, because the check after the joint is on the song itself
    // and not only on its place.
    const QString drawnId = player.queue().playOrder()[drawn].id();
    ASSERT_TRUE(waitUntil([&] { return player.queue().index() != 0; }, 6000));
    EXPECT_EQ(player.queue().index(), drawn) << "the prepared pick plays";
    EXPECT_EQ(player.queue().current()->id(), drawnId);

    // The next pick, taken out of the queue: another one is drawn and that one plays.
    ASSERT_TRUE(waitUntil([&] { return player.playback().preparedIndex().has_value(); }, 5000));
    const int second = *player.playback().preparedIndex();
    // Removing a song shifts the places after it, so an equal index could mean another song. From
    // here on songs are compared by id.
    const QString removedId = player.queue().playOrder()[second].id();
    ASSERT_TRUE(run(player.removeFromQueue(second)));
    // Checked without waiting: the new pick must be there by the time the removal has finished, or
    // the joint could come with nothing prepared.
    ASSERT_TRUE(player.playback().preparedIndex().has_value()) << "drawn again at once";
    const int redrawn = *player.playback().preparedIndex();
    const QString redrawnId = player.queue().playOrder()[redrawn].id();
    EXPECT_NE(redrawnId, removedId);
    EXPECT_NE(redrawn, player.queue().index());
    const QString playing = player.queue().current()->id();
    ASSERT_TRUE(waitUntil([&] { return player.queue().current()->id() != playing; }, 6000));
    EXPECT_EQ(player.queue().current()->id(), redrawnId);

    // A change of mode prepares by the new mode.
    ASSERT_TRUE(run(player.setMode(PlayMode::inOrder)));
    const int at = player.queue().index();
    // Four songs are left. In order, the song after place 1 is 2, and after the last place, 3, it
    // is 0 again.
    EXPECT_EQ(player.playback().preparedIndex(), at + 1 < player.queue().playOrder().size() ? at + 1 : 0);
}

TEST(GaplessPlayback, NextAndJumpThrowThePreparedSongAway)
{
    PlaybackHarness harness;
    MusicPlayer& player = harness.player();
    const QList<Song> songs = tones(harness, {"A", "B", "C", "D"});
    ASSERT_TRUE(run(player.playQueue(songs, 0), 20000));
    // Each step waits until a song is prepared, so that the command after it really has one to
    // throw away. Jumping to 2 with song 1 prepared must lead to 3 being prepared, and going back
    // to 1 must lead to 2.
    ASSERT_TRUE(waitUntil([&] { return player.playback().preparedIndex() == 1; }, 5000));
    ASSERT_TRUE(run(player.jumpTo(2), 20000));
    EXPECT_EQ(player.queue().index(), 2);
    ASSERT_TRUE(waitUntil([&] { return player.playback().preparedIndex() == 3; }, 5000));
    ASSERT_TRUE(run(player.previous(), 20000));
    EXPECT_EQ(player.queue().index(), 1);
    ASSERT_TRUE(waitUntil([&] { return player.playback().preparedIndex() == 2; }, 5000));
    ASSERT_TRUE(run(player.next(), 20000));
    ASSERT_TRUE(waitUntil([&] { return player.playback().preparedIndex() == 3; }, 5000));
    // No command this time: the voice reaches the end by itself and must go on into the song
    // prepared last, not into one left over from before.
    ASSERT_TRUE(waitUntil([&] { return player.queue().index() == 3; }, 6000)) << "the song prepared after Next follows";
}

// A damaged next song cannot be prepared (logged); the song before ends as today, the damaged
// one fails on both players (logged) and is passed over, and the one after it plays. The same
// for cut-off and random-bytes M4A, Opus and WMA files.
TEST(GaplessPlayback, DamagedNextSongsArePassedOverWithALoggedReason)
{
    LogCapture log;
    PlaybackHarness harness;
    MusicPlayer& player = harness.player();
    // In this mode the queue ends at its last song. Going round would bring the player back to the
    // damaged ones while the test is still looking.
    ASSERT_TRUE(run(player.setMode(PlayMode::stopAtEnd)));
    QList<Song> songs = tones(harness, {"First"});
    QStringList damaged;
    for (const char* format : {"m4a", "opus", "wma"}) {
        QFile whole(fixture(QStringLiteral("audio/tone440-2s.") + QLatin1String(format)));
        ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
        const QByteArray bytes = whole.readAll();
        QByteArray noise(3000, 0);
        // A fixed seed gives the same bytes on every run and, as it is set anew in the loop, for
        // all three formats. The highest eight bits of each number are used, because the low bits
        // of such a generator repeat after a short while.
        quint32 seed = 7;
        for (char& b : noise) {
            seed = seed * 1664525u + 1013904223u;
            b = static_cast<char>(seed >> 24);
        }
        // Both places take the format, which gives names such as "Cut m4a.m4a".
        const QString cutName = QStringLiteral("Cut %1.%1").arg(QLatin1String(format));
        const QString noiseName = QStringLiteral("Noise %1.%1").arg(QLatin1String(format));
        for (const auto& [name, content] : {std::pair{cutName, bytes.left(4096)}, std::pair{noiseName, noise}}) {
            QFile file(QDir(harness.musicFolder()).filePath(name));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(content);
            file.close();
            songs.append(Song::fromFile(file.fileName()));
        }
        // Only the noise files are held to a logged reason below; how far a cut-off file gets is
        // left open.
        damaged << noiseName;
    }
    songs.append(tones(harness, {"Last"}));
    ASSERT_TRUE(run(player.playQueue(songs, 0), 20000));
    ASSERT_TRUE(player.playback().playing());
    // Eight songs in all, so the last is at place 7. Both conditions are needed, since the place
    // alone does not show that the song sounds. The long limit covers six damaged files that have
    // to be tried one after another.
    ASSERT_TRUE(waitUntil([&] { return player.queue().index() == songs.size() - 1 && player.playback().playing(); }, 60000))
        << "the last good song plays";
    EXPECT_EQ(player.queue().current()->id(), songs.last().id());
    EXPECT_TRUE(log.has(QStringLiteral("music zedaz engine next: "))) << "the damaged next song could not be prepared";
    for (const QString& name : damaged) {
        // The log is searched for the title, which is the file name up to its last dot: "Noise
        // opus.opus" is looked for as "Noise opus".
        const QString title = name.left(name.lastIndexOf(QLatin1Char('.')));
        EXPECT_TRUE(log.has(QStringLiteral("music: our engine cannot open ") + title)) << title.toStdString();
    }
}
