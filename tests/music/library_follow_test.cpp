// The library with the details of its songs' tags and following its folders, on real files:
// details fill in after the scan, drive the orders and the search, come from the cache on the
// next start; files copied into or deleted from a watched folder appear and disappear by
// themselves, a burst is one update, the playing song keeps playing, and a watch limit falls
// back to polling.
#include "music_test_support.h"
#include "playback_harness.h"

#include "details/folder_watcher.h"
#include "details/tag_reader.h"

using namespace zedaz;
using namespace zedaz::test;
using namespace std::chrono_literals;

namespace {

class LibraryFollow : public MusicTest {
protected:
    // The context of the test's listeners: the services outlive the test and keep following
    // their folders, whose removal at its end they report.
    QObject scope;

    // The id of a file song is its full path. The result is empty when no song has the id, so a
    // caller that dereferences it directly relies on an earlier check that the song is there.
    static std::optional<Song> byId(const QList<Song>& songs, const QString& id)
    {
        for (const Song& song : songs) {
            if (song.id() == id)
                return song;
        }
        return std::nullopt;
    }

    // A length above zero is taken as the sign that the details have arrived; a song that is not
    // listed counts as unread. Once a file has been read this stays true, so it cannot tell
    // whether a rewritten file was read again. Tests for that wait for the new album instead.
    static bool detailsRead(const MusicPlayer& player, const QString& id)
    {
        const auto song = byId(player.views().songs(), id);
        return song && song->duration() > 0ms;
    }

    // Gives bare file names, so expectations do not depend on the temporary folder. Files of the
    // same name in different folders look alike here.
    static QStringList ids(const QList<Song>& songs)
    {
        QStringList list;
        for (const Song& song : songs)
            list.append(QFileInfo(song.id()).fileName());
        return list;
    }

    // A watcher that reacts fast, so the tests do not wait for the program's own pace.
    static void quicken(MusicPlayer& player)
    {
        player.folderWatcher().setTiming({100, 400, 300});
    }

    // Polling counts as watching too, so a test that needs real watches has to rule out polling()
    // itself.
    static bool watching(MusicPlayer& player)
    {
        return waitUntil([&] { return player.folderWatcher().watchedFolders() > 0 || player.folderWatcher().polling(); });
    }
};

} // namespace

TEST_F(LibraryFollow, DetailsFillTheSongsAndDriveOrdersAndSearch)
{
    // Three songs of one album, named so that title order differs from the tags' orders.
    const QString one = copyFixture(QStringLiteral("media/music-metadata-Solace.mp3"), QStringLiteral("m/c.mp3"));
    const QString two = copyFixture(QStringLiteral("tags/tagged.flac"), QStringLiteral("m/a.flac"));
    const QString three = copyFixture(QStringLiteral("media/mutagen-id3v22-test.mp3"), QStringLiteral("m/b.mp3"));
    const QString blank = copyFixture(QStringLiteral("tags/blank.mp3"), QStringLiteral("m/Band - Name.mp3"));
    MusicPlayer& player = loadedPlayer({at(QStringLiteral("m"))});
    ASSERT_EQ(player.views().songs().size(), 4);
    // Loading returns before the tags have been read, so the checks below have to wait for the
    // details.
    ASSERT_TRUE(waitUntil([&] { return detailsRead(player, one) && detailsRead(player, two) && detailsRead(player, blank); }));

    // Taken after the wait, because a list copied earlier might still hold the songs without their
    // details.
    const QList<Song> songs = player.views().songs();
    // The scan's order holds: songs are updated in place.
    const auto solace = byId(songs, one);
    EXPECT_EQ(solace->title(), QStringLiteral("Solace"));
    EXPECT_EQ(solace->artist(), QStringLiteral("Amethystium"));
    EXPECT_EQ(solace->album(), QStringLiteral("Transience"));
    EXPECT_EQ(solace->track(), 5);
    EXPECT_EQ(solace->year(), 2014);
    const auto named = byId(songs, blank);
    // This file's tags give no title or artist, so both stay as taken from the file name "Band -
    // Name.mp3".
    EXPECT_EQ(named->title(), QStringLiteral("Name"));
    EXPECT_EQ(named->artist(), QStringLiteral("Band"));

    EXPECT_EQ(ids(player.views().arranged(songs, SongOrder::album, QString())),
              (QStringList{"a.flac", "b.mp3", "c.mp3", "Band - Name.mp3"})); // Fixture Álbum, Hymns, Transience, Unknown
    // The newest year comes first, and a song without a year goes to the end.
    EXPECT_EQ(ids(player.views().arranged(songs, SongOrder::year, QString())),
              (QStringList{"c.mp3", "b.mp3", "a.flac", "Band - Name.mp3"})); // 2014, 2004, 1999, none
    // Just the two ends of the length order are checked; the order of the two songs between them
    // is left open.
    EXPECT_EQ(ids(player.views().arranged(songs, SongOrder::length, QString())).first(), QStringLiteral("c.mp3"));
    EXPECT_EQ(ids(player.views().arranged(songs, SongOrder::length, QString())).last(), QStringLiteral("b.mp3"));
    // The search text is the album here and part of the artist "Amethystium" below. Neither is in
    // the title "Solace", so the search must cover both fields, ignore case and accept a part of a
    // word.
    EXPECT_EQ(ids(player.views().arranged(songs, SongOrder::title, QString("transience"))), QStringList{"c.mp3"});
    EXPECT_EQ(ids(player.views().arranged(songs, SongOrder::title, QString("AMETHYST"))), QStringList{"c.mp3"});

    // A title the user gave still wins.
    ASSERT_TRUE(awaitVoid(player.renameTitle(*solace, QStringLiteral("My Solace"))));
    EXPECT_EQ(player.library().titleOf(*byId(player.views().songs(), one)), QStringLiteral("My Solace"));
}

TEST_F(LibraryFollow, SecondStartTakesTheDetailsFromTheCacheWithoutOpeningFiles)
{
    const QString song = copyFixture(QStringLiteral("tags/tagged.ogg"), QStringLiteral("m/x.ogg"));
    const QString rewritten = copyFixture(QStringLiteral("tags/blank.mp3"), QStringLiteral("m/y.mp3"));
    MusicPlayer& first = loadedPlayer({at(QStringLiteral("m"))});
    ASSERT_TRUE(waitUntil([&] { return detailsRead(first, song) && detailsRead(first, rewritten); }));
    // The first player must not notice the rewrite below. It would read the file itself, which
    // would add to the count of opened files and could put the new details in the cache before the
    // second player starts.
    first.folderWatcher().stop();

    copyFixture(QStringLiteral("tags/tagged.mp3"), QStringLiteral("m/y.mp3"));
    // The counter runs on across players, so its value before the second player exists is kept and
    // the difference is compared later.
    const quint64 opened = tagFilesOpened();
    MusicPlayer& second = newPlayer();
    bool progressShown = false;
    // Connected before load(), so progress shown at any notification from the start on is caught.
    // Once set, the flag stays set.
    QObject::connect(&second, &MusicPlayer::changed, &scope, [&] { progressShown = progressShown || second.follower().progress(); });
    ASSERT_TRUE(awaitVoid(second.load()));
    ASSERT_TRUE(waitUntil([&] {
        // Details cached for the old content of y.mp3 would already have a length, so the wait is
        // for the new album.
        const auto y = byId(second.views().songs(), rewritten);
        return detailsRead(second, song) && y && y->album() == QStringLiteral("Fixture Álbum");
    }));
    EXPECT_EQ(byId(second.views().songs(), song)->album(), QStringLiteral("Fixture Álbum"));
    // Only the rewritten file was opened again.
    EXPECT_EQ(tagFilesOpened() - opened, 1u);
    // A pass with one file to read is too small to show progress.
    EXPECT_FALSE(progressShown);
}

TEST_F(LibraryFollow, ProgressShowsWhileALargePassReads)
{
    for (int i = 0; i < 400; ++i)
        copyFixture(QStringLiteral("tags/tagged.mp3"), QStringLiteral("m/%1.mp3").arg(i));
    MusicPlayer& player = loadedPlayer({at(QStringLiteral("m"))});
    std::optional<std::pair<int, int>> seen;
    // Keeps the latest progress seen; a notification without progress leaves the earlier value.
    QObject::connect(&player, &MusicPlayer::changed, &scope, [&] {
        if (auto progress = player.follower().progress())
            seen = progress;
    });
    ASSERT_TRUE(waitUntil([&] {
        const QList<Song> songs = player.views().songs();
        return std::all_of(songs.begin(), songs.end(), [](const Song& s) { return s.duration() > 0ms; });
    }, 60000));
    // The last song can have its details before the pass is over, so the end of the progress is
    // waited for separately.
    ASSERT_TRUE(waitUntil([&] { return !player.follower().progress(); }));
    // The pass reports every second; whether it lasted one depends on the machine.
    if (seen) {
        // Progress is a pair of files done and files in all. The bounds are strict: a report made
        // before the first file or after the last one would fail.
        EXPECT_GT(seen->first, 0);
        EXPECT_LT(seen->first, 400);
        EXPECT_EQ(seen->second, 400);
    }
}

TEST_F(LibraryFollow, CopiedFilesAppearAndDeletedOnesDisappearAsOneUpdateEach)
{
    copyFixture(QStringLiteral("tags/tagged.mp3"), QStringLiteral("m/first.mp3"));
    MusicPlayer& player = loadedPlayer({at(QStringLiteral("m"))});
    quicken(player);
    // quicken() comes after the load done by loadedPlayer(), so the load is repeated with the fast
    // timing in place.
    ASSERT_TRUE(awaitVoid(player.load()));
    ASSERT_TRUE(watching(player));
    ASSERT_FALSE(player.folderWatcher().polling());
    // The details of the first file are waited for, so that its reading is over before the burst
    // starts.
    ASSERT_TRUE(waitUntil([&] { return detailsRead(player, at(QStringLiteral("m/first.mp3"))); }));

    int sizeChanges = 0;
    qsizetype lastSize = player.views().songs().size();
    // Counts the notifications at which the number of songs differs from the last one seen.
    // Updates that only fill in details are left out, while a burst handled in two parts would
    // count as 2.
    QObject::connect(&player, &MusicPlayer::changed, &scope, [&] {
        if (player.views().songs().size() != lastSize) {
            ++sizeChanges;
            lastSize = player.views().songs().size();
        }
    });

    // A burst: a whole album in a new folder, and files beside the first one.
    for (int i = 0; i < 30; ++i)
        copyFixture(QStringLiteral("tags/tagged.flac"), QStringLiteral("m/Album/%1 - Track.flac").arg(i, 2, 10, QLatin1Char('0')));
    for (int i = 0; i < 10; ++i)
        copyFixture(QStringLiteral("tags/tagged.ogg"), QStringLiteral("m/loose %1.ogg").arg(i));
    touch(QStringLiteral("m/notes.txt"));
    // One song from before, 30 in the album and 10 loose ones make 41; notes.txt is not a song.
    ASSERT_TRUE(waitUntil([&] { return player.views().songs().size() == 41; }, 5000));
    // Keeps the event loop running for longer than any of the values given to setTiming(), so that
    // a second update would still be counted.
    spin(600);
    EXPECT_EQ(sizeChanges, 1);
    // They came with their details.
    const auto track = byId(player.views().songs(), at(QStringLiteral("m/Album/07 - Track.flac")));
    ASSERT_TRUE(track);
    EXPECT_EQ(track->album(), QStringLiteral("Fixture Álbum"));

    // Deleting, renaming and removing a folder.
    sizeChanges = 0;
    QFile::remove(at(QStringLiteral("m/first.mp3")));
    QFile::rename(at(QStringLiteral("m/loose 1.ogg")), at(QStringLiteral("m/renamed.ogg")));
    ASSERT_TRUE(QDir(at(QStringLiteral("m/Album"))).removeRecursively());
    // Of the 41 songs, first.mp3 and the 30 in the album go, which leaves 10. The renamed file
    // leaves under one id and comes back under another, so it does not change the number.
    ASSERT_TRUE(waitUntil([&] { return player.views().songs().size() == 10; }, 5000));
    EXPECT_FALSE(byId(player.views().songs(), at(QStringLiteral("m/first.mp3"))));
    EXPECT_TRUE(byId(player.views().songs(), at(QStringLiteral("m/renamed.ogg"))));
    EXPECT_FALSE(byId(player.views().songs(), at(QStringLiteral("m/loose 1.ogg"))));
    spin(600);
    EXPECT_EQ(sizeChanges, 1);

    // A file rewritten in place is read again.
    copyFixture(QStringLiteral("media/music-metadata-Solace.mp3"), QStringLiteral("m/solace.mp3"));
    ASSERT_TRUE(waitUntil([&] { return detailsRead(player, at(QStringLiteral("m/solace.mp3"))); }, 5000));
    {
        // Truncating and writing the same file keeps its path, so the list of songs stays the same
        // and just the content differs. The block closes both files at its end, which puts the
        // data on disk before the wait begins.
        QFile file(at(QStringLiteral("m/solace.mp3")));
        QFile source(fixture(QStringLiteral("tags/tagged.mp3")));
        ASSERT_TRUE(source.open(QIODevice::ReadOnly));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(source.readAll());
    }
    EXPECT_TRUE(waitUntil([&] {
        // The length was already known from the old content, so the album shows whether the file
        // was read again.
        const auto s = byId(player.views().songs(), at(QStringLiteral("m/solace.mp3")));
        return s && s->album() == QStringLiteral("Fixture Álbum");
    }, 5000));
}

TEST_F(LibraryFollow, ExcludedFoldersAndLinksKeepTheirRules)
{
    const QString outside = copyFixture(QStringLiteral("tags/tagged.mp3"), QStringLiteral("outside/o.mp3"));
    QDir().mkpath(at(QStringLiteral("m/skip")));
    MusicPlayer& player = loadedPlayer({at(QStringLiteral("m"))});
    quicken(player);
    ASSERT_TRUE(awaitVoid(player.load()));
    ASSERT_TRUE(watching(player));
    // The folder is excluded after watching has begun, so the exclusion has to take effect on a
    // library that is already being followed.
    ASSERT_TRUE(awaitVoid(player.setExcluded({at(QStringLiteral("m/skip"))})));

    copyFixture(QStringLiteral("tags/tagged.mp3"), QStringLiteral("m/skip/s.mp3"));
    // symlink() returns 0 on success. The link leads to a real song outside the followed folder,
    // and it must not be listed.
    ASSERT_EQ(symlink(outside.toUtf8().constData(), at(QStringLiteral("m/link.mp3")).toUtf8().constData()), 0);
    // Written last: once it is listed, the changes before it have had their chance to show up. The
    // spin below leaves time for a late one.
    copyFixture(QStringLiteral("tags/tagged.mp3"), QStringLiteral("m/in.mp3"));
    ASSERT_TRUE(waitUntil([&] { return player.views().songs().size() == 1; }, 5000));
    spin(600);
    EXPECT_EQ(ids(player.views().songs()), QStringList{"in.mp3"});
    // The excluded file and the link are left out altogether, not listed as hidden.
    EXPECT_EQ(player.views().hiddenSongs().size(), 0);
}

TEST(LibraryFollowPlayback, PlayingSongKeepsPlayingWhileFilesComeAndGo)
{
    PlaybackHarness harness;
    MusicPlayer& player = harness.player();
    // The same values as quicken(), which belongs to the other fixture. They are set before the
    // first load, so no second load is needed.
    player.folderWatcher().setTiming({100, 400, 300});
    const QList<Song> songs = harness.longSongs({"Artist - A", "Artist - B"});
    harness.load();
    ASSERT_TRUE(waitUntil([&] { return player.folderWatcher().watchedFolders() > 0; }));
    ASSERT_TRUE(awaitVoid(player.playQueue(player.views().musicSongs(), 0)));
    ASSERT_TRUE(player.playback().playing());
    const QString playing = player.queue().current()->id();

    // Which of the two songs comes first is not assumed: the one to delete is found from the one
    // that is playing.
    const QString other = playing.endsWith(QStringLiteral("A.mp3")) ? songs[1].id() : songs[0].id();
    QFile::remove(other);
    harness.song(QStringLiteral("Artist - C.mp3"), QStringLiteral("tone440-40s.mp3"));
    // One song goes and one comes, so the size is 2 before and after. The wait must therefore also
    // check that the deleted song has left.
    ASSERT_TRUE(waitUntil([&] {
        const QList<Song> all = player.views().songs();
        return all.size() == 2 && std::none_of(all.begin(), all.end(), [&](const Song& s) { return s.id() == other; });
    }, 5000));
    EXPECT_TRUE(player.playback().playing());
    ASSERT_TRUE(player.queue().current());
    EXPECT_EQ(player.queue().current()->id(), playing);
    // The queue took the songs' details without a change of its order.
    EXPECT_GT(player.queue().current()->duration(), 39s);
    spin(700);
    EXPECT_TRUE(player.playback().playing());
    EXPECT_GT(player.playback().position(), 0ms);
}

TEST_F(LibraryFollow, WatchLimitFallsBackToPollingAndSaysSoOnce)
{
    copyFixture(QStringLiteral("tags/tagged.mp3"), QStringLiteral("m/a/1.mp3"));
    copyFixture(QStringLiteral("tags/tagged.mp3"), QStringLiteral("m/b/2.mp3"));
    MusicPlayer& player = loadedPlayer({at(QStringLiteral("m"))});
    // The capture starts before the limit is lowered, so it includes the first fallback.
    LogCapture log;
    quicken(player);
    // The folders are m, m/a and m/b, one more than the limit allows.
    player.folderWatcher().setWatchLimit(2); // three folders
    ASSERT_TRUE(awaitVoid(player.load()));
    ASSERT_TRUE(waitUntil([&] { return player.folderWatcher().polling(); }));
    // The fallback is complete: the two watches that fit within the limit are not kept beside the
    // polling.
    EXPECT_EQ(player.folderWatcher().watchedFolders(), 0);

    // Polling has to find additions as well as removals: 2 songs become 3 here, and 2 again after
    // the delete below.
    copyFixture(QStringLiteral("tags/tagged.ogg"), QStringLiteral("m/b/3.ogg"));
    ASSERT_TRUE(waitUntil([&] { return player.views().songs().size() == 3; }, 5000));
    QFile::remove(at(QStringLiteral("m/a/1.mp3")));
    ASSERT_TRUE(waitUntil([&] { return player.views().songs().size() == 2; }, 5000));

    ASSERT_TRUE(awaitVoid(player.load())); // watching again hits the limit again
    ASSERT_TRUE(waitUntil([&] { return player.folderWatcher().polling(); }));
    const QStringList lines = log.lines();
    // The limit was hit by two loads, yet the message may appear just once.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const QString& line) { return line.contains(QStringLiteral("limit of watches")); }),
              1);
}

TEST_F(LibraryFollow, WatcherGrowsWithNewFoldersAndPollingStaysQuietWhenNothingChanged)
{
    copyFixture(QStringLiteral("tags/tagged.mp3"), QStringLiteral("m/a.mp3"));
    MusicPlayer& player = loadedPlayer({at(QStringLiteral("m"))});
    quicken(player);
    ASSERT_TRUE(awaitVoid(player.load()));
    ASSERT_TRUE(watching(player));
    ASSERT_EQ(player.folderWatcher().watchedFolders(), 1);
    // Both levels are made in one call, so "deeper" may exist before "new" is watched. The watcher
    // has to look inside a folder it has just found to get from 1 to 3.
    QDir().mkpath(at(QStringLiteral("m/new/deeper")));
    ASSERT_TRUE(waitUntil([&] { return player.folderWatcher().watchedFolders() == 3; }, 5000));
    copyFixture(QStringLiteral("tags/tagged.mp3"), QStringLiteral("m/new/deeper/b.mp3"));
    ASSERT_TRUE(waitUntil([&] { return player.views().songs().size() == 2; }, 5000));

    // Polling rescans the folders; with nothing changed on disk nothing is notified.
    player.folderWatcher().setWatchLimit(1);
    ASSERT_TRUE(awaitVoid(player.load()));
    ASSERT_TRUE(waitUntil([&] { return player.folderWatcher().polling(); }));
    // The reading has to end and its last reports have to pass before the spy starts, or they
    // would be counted as notifications caused by polling.
    ASSERT_TRUE(waitUntil([&] { return !player.follower().progress(); }));
    spin(300);
    QSignalSpy spy(&player, &MusicPlayer::changed);
    spin(1000); // three polls
    EXPECT_EQ(spy.count(), 0);
}
