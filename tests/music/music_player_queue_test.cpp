// The queue: edits that keep the current song current, and the "music.queue" record across
// a restart (a second service over the same store file). Real files, real store.
#include "playback_harness.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <functional>

using namespace zedaz;
using namespace zedaz::test;

namespace {

// Lets the edits in the table, which are all tasks, be awaited the same way as the player's own
// calls. The bool feeds ASSERT_TRUE.
bool run(QCoro::Task<void> task, int timeoutMs = 10000)
{
    return awaitVoid(std::move(task), timeoutMs);
}

// The play order as the songs' titles, e.g. "ABDC".
QString titles(const QList<Song>& songs)
{
    QString text;
    for (const Song& song : songs)
        text += song.title();
    return text;
}

// Builds the exact text the player is expected to store, since the tests compare whole strings:
// key order and spacing matter. One id x, at 1 and 12345 ms give {"ids":["x"],"at":1,"ms":12345}.
QString record(const QStringList& ids, int at, qint64 ms)
{
    QString text = QStringLiteral("{\"ids\":");
    // Qt's JSON writer does the escaping of quotes, backslashes and tabs in the ids. They are
    // appended before the numbers are filled in, and arg() runs on the last literal only, so a
    // percent sign in an id is left alone.
    text += QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(ids)).toJson(QJsonDocument::Compact));
    return text + QStringLiteral(",\"at\":%1,\"ms\":%2}").arg(at).arg(ms);
}

const QString queueKey = QStringLiteral("music.queue");

} // namespace

TEST(MusicQueue, EditsKeepTheCurrentSongCurrent)
{
    struct Case {
        const char* name;
        QString songs;
        int start;
        // Returns a task so that edits which must be awaited and edits which return at once fit
        // one table; the latter become coroutines through co_return. The lambdas capture nothing
        // and work on references to objects that outlive the awaited task.
        std::function<QCoro::Task<void>(MusicPlayer&, PlaybackHarness&)> edit;
        QString order;   // play order afterwards
        QString current; // current song afterwards ("" for none)
        // Counts in the play order, not in songs(). Removing A from ABC while C plays at 2 leaves
        // BC with C at 1.
        int index;
        // True only where the current song is removed and a neighbour takes over. Moving, sorting
        // or reversing must not restart or count anything.
        bool startsAnother; // the edit started (and counted) another song
    };
    using Harness = PlaybackHarness&;
    // A move takes the entry out and puts it in at the target index: moving 0 to 3 in ABCD gives
    // BCDA, and the current C slides from 2 to 1. A target equal to the length, such as 3 in ABC,
    // is out of range and changes nothing.
    const Case cases[] = {
        {"add plays next", "ABC", 1,
         [](MusicPlayer& p, Harness h) -> QCoro::Task<void> {
             // With B current at index 1, D goes in at index 2, ahead of C, and not at the end.
             QCoro::Task<void> added = p.addToQueue(h.longSongs({"D"}).front());
             co_await std::move(added);
         },
         "ABDC", "B", 1, false},
        {"move an earlier entry past the current", "ABCD", 2,
         [](MusicPlayer& p, Harness) -> QCoro::Task<void> { p.moveInQueue(0, 3); co_return; }, "BCDA", "C", 1, false},
        {"move the current entry", "ABCD", 2,
         [](MusicPlayer& p, Harness) -> QCoro::Task<void> { p.moveInQueue(2, 0); co_return; }, "CABD", "C", 0, false},
        {"move a later entry before the current", "ABCD", 1,
         [](MusicPlayer& p, Harness) -> QCoro::Task<void> { p.moveInQueue(3, 0); co_return; }, "DABC", "B", 2, false},
        {"move out of range", "ABC", 1,
         [](MusicPlayer& p, Harness) -> QCoro::Task<void> { p.moveInQueue(1, 3); co_return; }, "ABC", "B", 1, false},
        {"remove the current plays the next", "ABC", 1,
         [](MusicPlayer& p, Harness) -> QCoro::Task<void> { co_await p.removeFromQueue(1); }, "AC", "C", 1, true},
        {"remove the current last plays the one before", "ABC", 2,
         [](MusicPlayer& p, Harness) -> QCoro::Task<void> { co_await p.removeFromQueue(2); }, "AB", "B", 1, true},
        {"remove an earlier entry", "ABC", 2,
         [](MusicPlayer& p, Harness) -> QCoro::Task<void> { co_await p.removeFromQueue(0); }, "BC", "C", 1, false},
        {"remove the only entry stops", "A", 0,
         [](MusicPlayer& p, Harness) -> QCoro::Task<void> { co_await p.removeFromQueue(0); }, "", "", -1, false},
        {"clear up next", "ABCD", 1,
         [](MusicPlayer& p, Harness) -> QCoro::Task<void> { p.clearUpNext(); co_return; }, "AB", "B", 1, false},
        {"clear up next at the last does nothing", "ABC", 2,
         [](MusicPlayer& p, Harness) -> QCoro::Task<void> { p.clearUpNext(); co_return; }, "ABC", "C", 2, false},
        {"sort by title reversed", "BAC", 1,
         [](MusicPlayer& p, Harness) -> QCoro::Task<void> { p.sortQueue(SongOrder::title, true); co_return; },
         "CBA", "A", 2, false},
        {"sort by title", "CAB", 0,
         [](MusicPlayer& p, Harness) -> QCoro::Task<void> { p.sortQueue(SongOrder::title, false); co_return; },
         "ABC", "C", 2, false},
        {"reverse", "ABCD", 1,
         [](MusicPlayer& p, Harness) -> QCoro::Task<void> { p.reverseQueue(); co_return; }, "DCBA", "B", 2, false},
    };

    PlaybackHarness harness;
    MusicPlayer& player = harness.player();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList names;
        // Each letter becomes one song title, so the orders in the table can be written as short
        // strings.
        for (const QChar letter : c.songs)
            names.append(letter);
        const QList<Song> songs = harness.longSongs(names);
        // Every row starts from a new queue, which clears what the row before did to the order.
        // This start counts a play, so the counts are read after it.
        ASSERT_TRUE(run(player.playQueue(songs, c.start)));
        // Keeps songs() from before the edit. It is a different list from playOrder(): removing an
        // entry shortens the play order only, as the size check at the end of the loop shows.
        const QList<Song> queueBefore = player.queue().songs();
        int playsBefore = 0;
        for (const Song& song : songs)
            playsBefore += player.library().timesPlayed(song);

        ASSERT_TRUE(run(c.edit(player, harness)));

        EXPECT_EQ(titles(player.queue().playOrder()), c.order);
        EXPECT_EQ(player.queue().current() ? player.queue().current()->title() : QString(), c.current);
        EXPECT_EQ(player.queue().index(), c.index);
        // Whatever the edit, the player goes on playing as long as a current song is left. Only
        // removing the sole entry, which gives index -1, ends playback.
        EXPECT_EQ(player.playback().playing(), c.index >= 0);
        int playsAfter = 0;
        // Sums over the row's own songs and not over the queue, so a song added by the edit does
        // not enter the comparison.
        for (const Song& song : songs)
            playsAfter += player.library().timesPlayed(song);
        EXPECT_EQ(playsAfter, playsBefore + (c.startsAnother ? 1 : 0));
        // What follows the current song must match the rest of the order: ABDC at index 1 leaves
        // DC. For the emptied queue, -1 + 1 = 0 takes all of an empty string.
        EXPECT_EQ(titles(player.queue().upNext()), c.order.mid(c.index + 1));
        if (c.index >= 0) {
            EXPECT_LE(queueBefore.size(), player.queue().songs().size()) << "the queue itself only grows";
        }
    }
}

TEST(MusicQueue, ShuffleKeepsTheCurrentFirstAndMixesTheRest)
{
    PlaybackHarness harness;
    MusicPlayer& player = harness.player();
    const QList<Song> songs = harness.longSongs({"A", "B", "C", "D", "E"});
    ASSERT_TRUE(run(player.playQueue(songs, 2)));
    QSet<QString> orders;
    // The other four songs have 24 possible orders. Even draws would show about 17 of them in 30
    // rounds, so asking for more than 5 leaves plenty of room for chance.
    for (int i = 0; i < 30; ++i) {
        player.shuffleQueue();
        const QString order = titles(player.queue().playOrder());
        // Must be an ASSERT, because front() on the next line needs a string that is not empty.
        ASSERT_EQ(order.size(), 5);
        EXPECT_EQ(order.front(), QLatin1Char('C'));
        // The current song moves from index 2 to the front in the first round and stays there in
        // the later ones.
        EXPECT_EQ(player.queue().index(), 0);
        // Sorting a copy shows that no song was lost or doubled, which the length of 5 alone would
        // not.
        QString sorted = order;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(sorted, QStringLiteral("ABCDE"));
        orders.insert(order);
    }
    EXPECT_GT(orders.size(), 5) << "the rest comes in varying orders";
    EXPECT_TRUE(player.playback().playing());
    EXPECT_EQ(player.queue().current()->title(), QStringLiteral("C"));
}

TEST(MusicQueue, ComesBackAfterARestartAndResumesWithoutCountingAPlay)
{
    PlaybackHarness harness;
    // The middle song's id needs escaping in the record.
    const QList<Song> songs = harness.longSongs({"A", "B \"quoted\" back\\slash\ttab", "C"});
    harness.load();
    MusicPlayer& player = harness.player();
    ASSERT_TRUE(run(player.playQueue(songs, 1)));
    // Paused first, so the position stays where the seek puts it. While playing, it would move on
    // and the stored text could not be relied on to match 12345 exactly.
    ASSERT_TRUE(run(player.toggle()));
    ASSERT_FALSE(player.playback().playing());
    ASSERT_TRUE(run(player.seek(12345ms)));

    const QString expected = record({songs[0].id(), songs[1].id(), songs[2].id()}, 1, 12345);
    ASSERT_TRUE(waitUntil([&] { return harness.store().text(queueKey).value == expected; }, 5000))
        << harness.store().text(queueKey).valueOr({}).toStdString();

    // The second service is reached through a newly taken reference; the one taken before the
    // restart must not be used for the checks that follow.
    harness.restart();
    MusicPlayer& next = harness.player();
    EXPECT_EQ(next.queue().playOrder(), songs);
    EXPECT_EQ(next.queue().index(), 1);
    EXPECT_EQ(next.playback().position(), 12345ms);
    EXPECT_FALSE(next.playback().playing());
    // The one play counted before the restart is read back; restoring the queue adds none.
    EXPECT_EQ(next.library().timesPlayed(songs[1]), 1);

    // Seeking before Play moves only the point where Play starts.
    ASSERT_TRUE(run(next.seek(20s)));
    EXPECT_EQ(next.playback().position(), 20s);
    EXPECT_FALSE(next.playback().playing());

    ASSERT_TRUE(run(next.toggle()));
    EXPECT_TRUE(next.playback().playing());
    EXPECT_EQ(next.library().timesPlayed(songs[1]), 1) << "the restored song's first play is not counted";
    ASSERT_TRUE(waitUntil([&] { return next.playback().position() > 20s; }, 3000));
    // Play has to start at the 20 s sought after the restart. Starting at the saved 12.345 s would
    // not pass 20 s within the 3 s wait.
    EXPECT_LT(next.playback().position(), 25s);
}

TEST(MusicQueue, RestoresWhatItFindsOfTheSavedRecord)
{
    struct Case {
        const char* name;
        QStringList savedIds; // names of songs, "?" for a song that is not in the library
        int at;
        QString order;   // restored play order
        QString current; // restored current song
        std::chrono::milliseconds position;
    };
    // The saved position belongs to the saved song and is used only if that song is found. With B
    // missing from A, B, C the song before it becomes current at 0 ms. An `at` of 5 means the last
    // saved id: C keeps its 7000 ms, but if that last one is gone, B starts at 0.
    const Case cases[] = {
        {"all found", {"A", "B", "C"}, 1, "ABC", "B", 7000ms},
        {"the saved song is gone", {"A", "?", "C"}, 1, "AC", "A", 0ms},
        {"at beyond the list", {"A", "B", "C"}, 5, "ABC", "C", 7000ms},
        {"at beyond the list, last one gone", {"A", "B", "?"}, 5, "AB", "B", 0ms},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new harness per row, because the record is read while loading. It has to be in the
        // store before load() is called.
        PlaybackHarness harness;
        const QList<Song> songs = harness.longSongs({"A", "B", "C"});
        QStringList ids;
        // Turns a letter into an index, so "C" gives 'C' - 'A' = 2 and the id of songs[2]. A
        // question mark becomes a path in the music folder for which no song was made.
        for (const QString& name : c.savedIds)
            ids.append(name == QStringLiteral("?") ? harness.musicFolder() + QStringLiteral("/gone.mp3")
                                                   : songs[name.front().unicode() - 'A'].id());
        const QString saved = record(ids, c.at, 7000);
        harness.store().setText(queueKey, saved);
        harness.load();
        MusicPlayer& player = harness.player();
        EXPECT_EQ(titles(player.queue().playOrder()), c.order);
        ASSERT_TRUE(player.queue().current());
        EXPECT_EQ(player.queue().current()->title(), c.current);
        EXPECT_EQ(player.playback().position(), c.position);
        EXPECT_FALSE(player.playback().playing());
        // Holds for shortened lists too: the id of a missing song stays in the record after a
        // restore.
        EXPECT_EQ(harness.store().text(queueKey).value, saved) << "the record is not touched";
    }
}

TEST(MusicQueue, BadRecordsAreLoggedAndReplacedAtTheNextSave)
{
    // Four kinds of damage: JSON that breaks off, an array where an object is needed, ids that are
    // not an array, and an `at` that is text.
    const QString bad[] = {
        QStringLiteral("{\"ids\":[\"a\""),
        QStringLiteral("[\"a\",\"b\"]"),
        QStringLiteral("{\"ids\":\"a\",\"at\":0,\"ms\":0}"),
        QStringLiteral("{\"ids\":[],\"at\":\"1\",\"ms\":0}"),
    };
    for (const QString& text : bad) {
        SCOPED_TRACE(text.toStdString());
        PlaybackHarness harness;
        const QList<Song> songs = harness.longSongs({"A", "B"});
        harness.store().setText(queueKey, text);
        // Has to exist before load(), since the message is logged during the restore.
        LogCapture log;
        harness.load();
        MusicPlayer& player = harness.player();
        EXPECT_TRUE(log.has(QStringLiteral("music: queue not restored: "))) << log.lines().join('\n').toStdString();
        EXPECT_TRUE(player.queue().songs().isEmpty());
        // A record that cannot be read is left in place until the player next saves a queue.
        EXPECT_EQ(harness.store().text(queueKey).value, text);
        // Compares addresses, which works because `text` is a reference into `bad`. A copy in the
        // loop would make every row skip the part below.
        if (&text != &bad[0])
            continue; // one save is enough to show the replacement
        ASSERT_TRUE(run(player.playQueue(songs)));
        ASSERT_TRUE(waitUntil([&] { return harness.store().text(queueKey).value != text; }, 5000));
        const auto saved = QJsonDocument::fromJson(harness.store().text(queueKey).valueOr({}).toUtf8());
        EXPECT_EQ(saved.object().value("ids").toArray().size(), 2);
    }

    // A value of another type under the key is handled the same way.
    PlaybackHarness harness;
    harness.store().setBoolean(queueKey, true);
    LogCapture log;
    harness.load();
    EXPECT_TRUE(log.has(QStringLiteral("music: queue not restored: ")));
    EXPECT_TRUE(harness.player().queue().songs().isEmpty());
}

TEST(MusicQueue, AnEmptiedQueueIsRemovedFromTheStore)
{
    PlaybackHarness harness;
    const QList<Song> songs = harness.longSongs({"A"});
    // The record is there from the start, so finding it missing later proves that it was removed
    // and not just never written.
    harness.store().setText(queueKey, record({songs[0].id()}, 0, 1000));
    harness.load();
    MusicPlayer& player = harness.player();
    ASSERT_EQ(player.queue().songs().size(), 1);
    // stop() empties the queue. The key then disappears from the store instead of staying with an
    // empty list of ids.
    ASSERT_TRUE(run(player.stop()));
    ASSERT_TRUE(waitUntil([&] { return harness.store().text(queueKey).missing(); }, 5000));

    harness.restart();
    EXPECT_TRUE(harness.player().queue().songs().isEmpty());
    EXPECT_EQ(harness.player().queue().index(), -1);
}

TEST(MusicQueue, SavePendingWritesTheRecordAtOnceWithItsPosition)
{
    PlaybackHarness harness;
    const QList<Song> songs = harness.longSongs({"A", "B", "C"});
    // The restored queue does not play, so the position moves only when the test seeks and the
    // records below can be compared exactly.
    harness.store().setText(queueKey, record({songs[0].id(), songs[1].id(), songs[2].id()}, 0, 0));
    harness.load();
    MusicPlayer& player = harness.player();
    ASSERT_EQ(player.queue().playOrder().size(), 3);

    // The end of the run comes long before the 3-second save.
    ASSERT_TRUE(run(player.removeFromQueue(1)));
    ASSERT_TRUE(run(player.seek(4321ms)));
    // Writes before it returns: the store is read on the next line without a wait.
    player.savePending();
    // B was at index 1, so A and C remain and A is still current at 0.
    EXPECT_EQ(harness.store().text(queueKey).value, record({songs[0].id(), songs[2].id()}, 0, 4321));

    // Saving goes on as before after an early save.
    ASSERT_TRUE(run(player.removeFromQueue(1)));
    // Index 1 is now C. The position of A is kept from the earlier seek although nothing has moved
    // it since.
    player.savePending();
    EXPECT_EQ(harness.store().text(queueKey).value, record({songs[0].id()}, 0, 4321));
}
