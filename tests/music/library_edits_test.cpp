// Playlists, favourites, given titles, filing and removal, and deleting files: each edit
// notifies once and writes its key; playlists show only visible songs, in their own order.
#include "music_test_support.h"

using namespace zedaz;
using namespace zedaz::test;

namespace {

class LibraryEdits : public MusicTest {
protected:
    // Reads the key back through openStore() instead of asking the player, so the expectations
    // cover what reached the store and not just what the player holds in memory. A key that is
    // missing and one that holds an empty text both come back as an empty string.
    QString storedText(const QString& key) { return openStore().text(key).valueOr(QString()); }
};

} // namespace

TEST_F(LibraryEdits, PlaylistsKeepOneEntryPerSongAndTheirOwnOrder)
{
    touch(QStringLiteral("a.mp3"));
    touch(QStringLiteral("b.mp3"));
    touch(QStringLiteral("c.mp3"));
    MusicPlayer& player = loadedPlayer({root()});
    const QList<Song> songs = player.views().songs();
    const Song a = *byTitle(songs, QStringLiteral("a"));
    const Song b = *byTitle(songs, QStringLiteral("b"));
    const Song c = *byTitle(songs, QStringLiteral("c"));
    // The spy starts after the load, so the counts below come from the edits alone.
    QSignalSpy spy(&player, &MusicPlayer::changed);

    ASSERT_TRUE(awaitVoid(player.createPlaylist(QStringLiteral("Mix"))));
    EXPECT_EQ(spy.count(), 1);
    const QString written = storedText(QStringLiteral("music.playlists"));
    EXPECT_EQ(written, QStringLiteral(R"({"Mix":[]})"));
    ASSERT_TRUE(awaitVoid(player.createPlaylist(QStringLiteral("Mix"))));
    EXPECT_EQ(spy.count(), 1); // an existing name changes nothing

    // c comes twice. The second add leaves the entry where it is, so the order is c, a, b; moving
    // a repeated song to the end would give a, c, b.
    for (const Song& song : {c, a, c, b})
        ASSERT_TRUE(awaitVoid(player.addToPlaylist(QStringLiteral("Mix"), song)));
    EXPECT_EQ(titles(player.views().playlist(QStringLiteral("Mix"))), (QStringList{"c", "a", "b"}));
    // No playlist of this name exists yet: adding to it creates it, which takes the number of
    // playlists from 1 to 2.
    ASSERT_TRUE(awaitVoid(player.addToPlaylist(QStringLiteral("Made on the fly"), b)));
    EXPECT_EQ(player.library().playlists().size(), 2);
    // Six matches one notification for creating Mix and one for each of the five add calls, the
    // repeated c included.
    EXPECT_EQ(spy.count(), 6);

    // A removed song drops out of the playlist and comes back in its place.
    ASSERT_TRUE(awaitVoid(player.removeFromLibrary(a)));
    EXPECT_EQ(titles(player.views().playlist(QStringLiteral("Mix"))), (QStringList{"c", "b"}));
    ASSERT_TRUE(awaitVoid(player.restoreToLibrary(a)));
    // The entry was kept while the song was out. Dropping it and adding it again on restore would
    // give c, b, a.
    EXPECT_EQ(titles(player.views().playlist(QStringLiteral("Mix"))), (QStringList{"c", "a", "b"}));

    // The second removal finds no entry for c and must still succeed.
    ASSERT_TRUE(awaitVoid(player.removeFromPlaylist(QStringLiteral("Mix"), c)));
    ASSERT_TRUE(awaitVoid(player.removeFromPlaylist(QStringLiteral("Mix"), c)));
    EXPECT_EQ(titles(player.views().playlist(QStringLiteral("Mix"))), (QStringList{"a", "b"}));
    EXPECT_TRUE(player.views().playlist(QStringLiteral("none")).isEmpty());

    ASSERT_TRUE(awaitVoid(player.deletePlaylist(QStringLiteral("Mix"))));
    EXPECT_EQ(player.library().playlists().size(), 1);
    // Songs are stored by id under the playlist's name. The id goes into the expected JSON as it
    // is, which holds as long as the path has no character that JSON escapes, such as a quote or a
    // backslash.
    EXPECT_EQ(storedText(QStringLiteral("music.playlists")),
              QStringLiteral(R"({"Made on the fly":["%1"]})").arg(b.id()));
}

TEST_F(LibraryEdits, TitlesAreTrimmedAndBlankOnesIgnored)
{
    touch(QStringLiteral("Artist - Name.mp3"));
    MusicPlayer& player = loadedPlayer({root()});
    const Song song = player.views().songs().value(0);
    QSignalSpy spy(&player, &MusicPlayer::changed);

    // Spaces and a tab trim down to nothing, so the call succeeds without a notification and
    // without writing the key.
    ASSERT_TRUE(awaitVoid(player.renameTitle(song, QStringLiteral("   \t "))));
    EXPECT_EQ(spy.count(), 0);
    // Without a given title, the part of the file name after " - " is used.
    EXPECT_EQ(player.library().titleOf(song), QStringLiteral("Name"));
    EXPECT_TRUE(storedText(QStringLiteral("music.titleOverrides")).isEmpty());

    ASSERT_TRUE(awaitVoid(player.renameTitle(song, QStringLiteral("  New name "))));
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(player.library().titleOf(song), QStringLiteral("New name"));
    // A given title is kept in the library under the song's id and does not alter this Song, so
    // the title to show has to come from titleOf().
    EXPECT_EQ(song.title(), QStringLiteral("Name"));
    EXPECT_EQ(storedText(QStringLiteral("music.titleOverrides")),
              QStringLiteral(R"({"%1":"New name"})").arg(song.id()));
}

TEST_F(LibraryEdits, FilingAVideoAsASoundSurvivesARestart)
{
    const QString clip = touch(QStringLiteral("Clip.mp4"));
    MusicPlayer& player = loadedPlayer({root()});
    const Song song = player.views().songs().value(0);
    EXPECT_EQ(player.library().kindOf(song), MusicKind::video);
    QSignalSpy spy(&player, &MusicPlayer::changed);
    ASSERT_TRUE(awaitVoid(player.moveTo(song, MusicKind::sound)));
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(titles(player.views().sounds()), QStringList{QStringLiteral("Clip")});
    EXPECT_TRUE(player.views().videos().isEmpty());
    // The list holds ids, and the id of a file song is its path, which is what touch() returned.
    EXPECT_EQ(openStore().textList(QStringLiteral("music.soundIds")).value, QStringList{clip});

    // The second player has been told nothing about the filing, so the clip can be among the
    // sounds only through what was stored.
    MusicPlayer& restarted = newPlayer();
    ASSERT_TRUE(awaitVoid(restarted.load()));
    EXPECT_EQ(titles(restarted.views().sounds()), QStringList{QStringLiteral("Clip")});
    // The song was taken from the first player. It works here too because the two players agree on
    // its id.
    ASSERT_TRUE(awaitVoid(restarted.moveTo(song, MusicKind::video)));
    EXPECT_EQ(restarted.library().kindOf(song), MusicKind::video);
    EXPECT_TRUE(openStore().textList(QStringLiteral("music.soundIds")).value->isEmpty());
}

TEST_F(LibraryEdits, FavouritesToggle)
{
    touch(QStringLiteral("a.mp3"));
    MusicPlayer& player = loadedPlayer({root()});
    const Song song = player.views().songs().value(0);
    ASSERT_TRUE(awaitVoid(player.toggleFavourite(song)));
    EXPECT_TRUE(player.library().isFavourite(song));
    // The second toggle below must take this id out again and leave an empty list in the store.
    EXPECT_EQ(openStore().textList(QStringLiteral("music.favourites")).value, QStringList{song.id()});
    ASSERT_TRUE(awaitVoid(player.toggleFavourite(song)));
    EXPECT_FALSE(player.library().isFavourite(song));
    EXPECT_TRUE(openStore().textList(QStringLiteral("music.favourites")).value->isEmpty());
}

TEST_F(LibraryEdits, FavouritesKeepTheOrderTheyWereMarkedIn)
{
    const QString a = touch(QStringLiteral("a.mp3"));
    const QString b = touch(QStringLiteral("b.mp3"));
    const QString c = touch(QStringLiteral("c.mp3"));
    MusicPlayer& player = loadedPlayer({root()});
    // Looks the song up afresh on each call. The title has to be in the library, since the result
    // is dereferenced unchecked.
    const auto song = [&](const char* title) { return *byTitle(player.views().songs(), QString::fromLatin1(title)); };
    // The list grows as c, then c a, then c a b. The fourth toggle takes a out and leaves c b, and
    // the fifth appends it: c b a.
    for (const char* title : {"c", "a", "b", "a", "a"})
        ASSERT_TRUE(awaitVoid(player.toggleFavourite(song(title))));
    // a was marked, unmarked and marked again: it goes to the end.
    EXPECT_EQ(openStore().textList(QStringLiteral("music.favourites")).value, (QStringList{c, b, a}));

    MusicPlayer& restarted = newPlayer();
    ASSERT_TRUE(awaitVoid(restarted.load()));
    EXPECT_TRUE(restarted.library().isFavourite(*byTitle(restarted.views().songs(), QStringLiteral("b"))));
    // Unmarking b takes it from the middle of c, b, a and leaves c, a. Had the load sorted the
    // list, a would come first here.
    ASSERT_TRUE(awaitVoid(restarted.toggleFavourite(*byTitle(restarted.views().songs(), QStringLiteral("b")))));
    EXPECT_EQ(openStore().textList(QStringLiteral("music.favourites")).value, (QStringList{c, a}));
}

TEST_F(LibraryEdits, StoredFavouritesAreReadAsTheyStand)
{
    const QString a = touch(QStringLiteral("a.mp3"));
    const QString b = touch(QStringLiteral("b.mp3"));
    const QString c = touch(QStringLiteral("c.mp3"));
    // A list written by an earlier version (sorted), or by hand with a repeat.
    ASSERT_TRUE(openStore().setTextList(QStringLiteral("music.favourites"), {b, a, b}));
    // The player comes after the write to the store, so its load finds the prepared list.
    MusicPlayer& player = loadedPlayer({root()});
    EXPECT_TRUE(player.library().isFavourite(*byTitle(player.views().songs(), QStringLiteral("a"))));
    ASSERT_TRUE(awaitVoid(player.toggleFavourite(*byTitle(player.views().songs(), QStringLiteral("c")))));
    // The repeat is gone by this write and b keeps its first place: b, a, b becomes b, a, and c
    // goes to the end. Sorting would give a, b, c.
    EXPECT_EQ(openStore().textList(QStringLiteral("music.favourites")).value, (QStringList{b, a, c}));
}

TEST_F(LibraryEdits, DeletingAFileHidesItAndItStaysGone)
{
    const QString path = touch(QStringLiteral("Doomed.mp3"));
    touch(QStringLiteral("Kept.mp3"));
    MusicPlayer& player = loadedPlayer({root()});
    const Song doomed = *byTitle(player.views().songs(), QStringLiteral("Doomed"));
    ASSERT_TRUE(awaitVoid(player.addToPlaylist(QStringLiteral("P"), doomed)));

    EXPECT_EQ(await(player.deleteFromDevice(doomed)), true);
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(titles(player.views().songs()), QStringList{QStringLiteral("Kept")});
    // ids holds the raw entries of the playlist, while views().playlist() leaves out songs that
    // are not visible.
    EXPECT_EQ(player.library().playlists()[0].ids, QStringList{path}); // the playlist keeps the entry

    // A fresh load must neither bring the song back nor list it among the hidden ones.
    ASSERT_TRUE(awaitVoid(player.load()));
    EXPECT_EQ(titles(player.views().songs()), QStringList{QStringLiteral("Kept")});
    EXPECT_TRUE(player.views().hiddenSongs().isEmpty());
}

TEST_F(LibraryEdits, DeletingWhatCannotBeDeletedChangesNothing)
{
    const QString gone = touch(QStringLiteral("Gone.mp3"));
    MusicPlayer& player = loadedPlayer({root()});
    const Song song = player.views().songs().value(0);
    // The file goes after the load, so the library still lists a song that has nothing behind it
    // on disk.
    ASSERT_TRUE(QFile::remove(gone)); // deleted outside between the scan and the delete
    QSignalSpy spy(&player, &MusicPlayer::changed);

    EXPECT_EQ(await(player.deleteFromDevice(song)), false);
    EXPECT_EQ(await(player.deleteFromDevice(Song::fromFile(QStringLiteral("x.mp3"), std::nullopt,
                                                           QStringLiteral("content://x")))),
              false);
    // A folder with the name of a song. The folder inside keeps it from being empty, so removing
    // it would take a recursive delete, and the check below shows that none took place.
    QDir().mkpath(at(QStringLiteral("folder.mp3/inside")));
    EXPECT_EQ(await(player.deleteFromDevice(Song::fromFile(at(QStringLiteral("folder.mp3"))))), false);
    EXPECT_TRUE(QFileInfo(at(QStringLiteral("folder.mp3"))).isDir());
    // None of the three refusals notified, and the song whose file is gone stays listed until a
    // later scan.
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(player.views().songs().size(), 1);
    EXPECT_TRUE(player.views().hiddenSongs().isEmpty());
}
