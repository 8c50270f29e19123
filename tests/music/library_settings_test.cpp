// The stored music settings: defaults, the older repeat setting, lenient reading of levels and
// counts, damaged values under every kind of key, and a restart that reads back every write.
#include "music_test_support.h"

using namespace zedaz;
using namespace zedaz::test;

namespace {

// Adds nothing to MusicTest and serves as the suite name for the settings tests.
class LibrarySettings : public MusicTest {};

} // namespace

TEST_F(LibrarySettings, EmptyStoreGivesDefaults)
{
    // With no folders stored, the load looks in the Music folder below the home folder. HOME
    // therefore points at the test's root until the load has finished, and is put back straight
    // after.
    const QByteArray savedHome = qgetenv("HOME");
    qputenv("HOME", root().toUtf8());
    const QString song = touch(QStringLiteral("Music/a.mp3"));
    // Made directly over the store with nothing written first, so the load has to find its folder
    // by itself.
    MusicPlayer& player = *new MusicPlayer(openStore());
    ASSERT_TRUE(awaitVoid(player.load()));
    qputenv("HOME", savedHome);

    EXPECT_EQ(player.playback().mode(), PlayMode::inOrder);
    EXPECT_FALSE(player.sound().eqOn());
    EXPECT_TRUE(player.sound().eqLevels().isEmpty());
    EXPECT_EQ(player.sound().amplifyMb(), 0);
    EXPECT_TRUE(player.catalog().enabled());
    EXPECT_TRUE(player.sound().duckOnNotifications());
    EXPECT_FALSE(player.sound().silenceNotifications());
    // The default folder was scanned, as the song below shows, yet it is not entered in the list
    // of chosen folders.
    EXPECT_TRUE(player.library().folders().isEmpty());
    EXPECT_TRUE(player.library().playlists().isEmpty());
    ASSERT_EQ(player.views().songs().size(), 1);
    EXPECT_EQ(player.views().songs()[0].id(), song);
}

TEST_F(LibrarySettings, ModeFallsBackToTheOlderRepeatSetting)
{
    // An empty optional means that the key is not written at all. A known mode wins; if it is
    // missing or unknown, a repeat of "off" gives stopAtEnd and everything else gives inOrder. So
    // "shuffle" with "off" is treated like a missing mode and ends as stopAtEnd.
    const struct {
        const char* name;
        std::optional<QString> mode;
        std::optional<QString> repeat;
        PlayMode expected;
    } cases[] = {
        {"missing mode, repeat off", std::nullopt, QStringLiteral("off"), PlayMode::stopAtEnd},
        {"missing mode, repeat other", std::nullopt, QStringLiteral("all"), PlayMode::inOrder},
        {"nothing", std::nullopt, std::nullopt, PlayMode::inOrder},
        {"unknown mode, repeat off", QStringLiteral("shuffle"), QStringLiteral("off"), PlayMode::stopAtEnd},
        {"mode wins", QStringLiteral("random"), QStringLiteral("off"), PlayMode::random},
        {"stop at end", QStringLiteral("stopAtEnd"), std::nullopt, PlayMode::stopAtEnd},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a store of its own, because a key written by one case would otherwise
        // still be there for the next.
        QTemporaryDir folder;
        KeyValueStore& store = *new KeyValueStore(folder.filePath(QStringLiteral("s.sqlite")));
        // Turning the catalog off keeps a sync from starting, since it is on by default.
        store.setBoolean(QStringLiteral("music.getDevovEzezoSongs"), false);
        // Naming the test's root keeps the load away from the default music folder of whoever runs
        // the tests.
        store.setTextList(QStringLiteral("music.folders"), {root()});
        if (c.mode)
            store.setText(QStringLiteral("music.mode"), *c.mode);
        if (c.repeat)
            store.setText(QStringLiteral("music.repeat"), *c.repeat);
        MusicPlayer& player = *new MusicPlayer(store);
        ASSERT_TRUE(awaitVoid(player.load()));
        EXPECT_EQ(player.playback().mode(), c.expected);
    }
}

TEST_F(LibrarySettings, LevelsAndCountsAreReadLeniently)
{
    const QString a = touch(QStringLiteral("a.mp3"));
    const QString b = touch(QStringLiteral("b.mp3"));
    KeyValueStore& store = openStore();
    // The unreadable "x" becomes 0 instead of being dropped, so -200 stays the third level and
    // does not slide into second place.
    store.setTextList(QStringLiteral("music.eqLevels"), {QStringLiteral("300"), QStringLiteral("x"), QStringLiteral("-200")});
    // The fraction 5.9 is cut to 5, the quoted "7" is not a number and counts as 0, and the entry
    // for a path without a file does no harm. Passing all three texts to one arg() call keeps a
    // percent sign in a path from being taken for a placeholder.
    store.setText(QStringLiteral("music.plays"),
                  QStringLiteral(R"({"%1":5.9,"%2":"7","%3":2})").arg(a, b, QStringLiteral("gone")));
    store.setInteger(QStringLiteral("music.amplify"), 4000);
    // The settings are written before this call because the player reads them during its load.
    MusicPlayer& player = loadedPlayer({root()});
    EXPECT_EQ(player.sound().eqLevels(), (QList<int>{300, 0, -200}));
    EXPECT_EQ(player.sound().amplifyMb(), 4000); // not clamped on reading
    // Play counts are looked up by the song's id, so a record freshly made from the path finds the
    // same count as the one in the library.
    EXPECT_EQ(player.library().timesPlayed(Song::fromFile(a)), 5);
    EXPECT_EQ(player.library().timesPlayed(Song::fromFile(b)), 0);
}

// A damaged JSON text, or a value of another store type, under a JSON key empties only that
// field; the load goes on.
TEST_F(LibrarySettings, DamagedJsonSettingsStartEmpty)
{
    const QString a = touch(QStringLiteral("a.mp3"));
    const QString good = QStringLiteral(R"({"%1":3})").arg(a);
    // The damage comes in several depths: text that does not parse, JSON with the wrong outermost
    // type, an entry with a wrong value inside, and a value stored as a boolean.
    const struct {
        const char* key;
        const char* damage; // nullptr: stored as a boolean instead of a text
    } cases[] = {
        {"music.plays", "{not json"},
        {"music.plays", "[1,2]"},
        {"music.plays", nullptr},
        {"music.lastPlayed", "\"text\""},
        {"music.songSound", R"({"x":5})"},
        {"music.songSound", R"({"x":{"on":true},"y":{"l":"bad"}})"},
        {"music.songSound", nullptr},
        {"music.playlists", R"({"Mix":"not a list"})"},
        {"music.playlists", "{"},
        {"music.playlists", nullptr},
        {"music.devovEzezoSizes", R"({"a.mp3":1.5})"},
        {"music.devovEzezoSizes", R"({"a.mp3":"10"})"},
        {"music.devovEzezoSizes", nullptr},
        {"music.titleOverrides", "[]"},
        {"music.titleOverrides", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = " + (c.damage ? c.damage : "(boolean)"));
        QTemporaryDir folder;
        KeyValueStore& store = *new KeyValueStore(folder.filePath(QStringLiteral("s.sqlite")));
        store.setBoolean(QStringLiteral("music.getDevovEzezoSongs"), false);
        store.setTextList(QStringLiteral("music.folders"), {root()});
        // Sound values go in under several keys first, and the damage then replaces at most one of
        // them. The checks can thus tell a field that was emptied from one that was never filled.
        store.setText(QStringLiteral("music.plays"), good);
        store.setText(QStringLiteral("music.titleOverrides"), QStringLiteral(R"({"%1":"Given"})").arg(a));
        store.setText(QStringLiteral("music.playlists"), QStringLiteral(R"({"Mix":["%1"]})").arg(a));
        store.setInteger(QStringLiteral("music.amplify"), 700);
        const QString key = QString::fromLatin1(c.key);
        // Both branches write to the key under test, replacing a good value if it had one. The
        // boolean case covers a value that cannot even be fetched as text.
        if (c.damage)
            store.setText(key, QString::fromUtf8(c.damage));
        else
            store.setBoolean(key, true);

        MusicPlayer& player = *new MusicPlayer(store);
        ASSERT_TRUE(awaitVoid(player.load()));
        EXPECT_TRUE(player.loaded());
        // The scan still runs after the damaged key, which shows that the load was not cut short.
        EXPECT_EQ(player.views().songs().size(), 1);
        EXPECT_EQ(player.sound().amplifyMb(), 700);
        const Song song = player.views().songs().value(0);
        // The good text holds 3 plays, so 0 may only appear when the play counts are the damaged
        // field. The next two checks follow the same pattern.
        EXPECT_EQ(player.library().timesPlayed(song), key == QStringLiteral("music.plays") ? 0 : 3);
        // Without its override the song goes back to the title from its file name, "a" for a.mp3.
        EXPECT_EQ(player.library().titleOf(song), key == QStringLiteral("music.titleOverrides") ? QStringLiteral("a") : QStringLiteral("Given"));
        EXPECT_EQ(player.library().playlists().size(), key == QStringLiteral("music.playlists") ? 0 : 1);
        // The damaged text stays until the field is next written.
        if (c.damage) {
            // Loading does not repair the store: the text is the same as before. The boolean cases
            // are left out, as there is no text to compare.
            EXPECT_EQ(store.text(key).value, QString::fromUtf8(c.damage));
        }
    }
}

// A value of another store type under any other key ends the reading there: earlier fields
// keep what they read, later ones their start values, and this load scans nothing. The
// settings are not read again; the next load scans.
TEST_F(LibrarySettings, WrongTypeElsewhereStopsTheReadingAtThatKey)
{
    const QString a = touch(QStringLiteral("music/a.mp3"));
    // The flags tell which of three fields are filled by the time the reading stops. They also
    // show its order: music.mode comes before the folders, music.hidden between folders and
    // levels, and music.amplify after the levels. Only music.devovEzezoPaths lies beyond the
    // catalog setting. A change in the reading order has to be matched here.
    const struct {
        const char* key;
        bool foldersRead;
        bool levelsRead;
        bool syncSettingRead;
    } cases[] = {
        {"music.mode", false, false, false},
        {"music.folders", false, false, false},
        {"music.hidden", true, false, false},
        {"music.eqOn", true, false, false},
        {"music.eqLevels", true, false, false},
        {"music.amplify", true, true, false},
        {"music.silenceNotifications", true, true, false},
        {"music.getDevovEzezoSongs", true, true, false},
        {"music.devovEzezoPaths", true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        QTemporaryDir folder;
        KeyValueStore& store = *new KeyValueStore(folder.filePath(QStringLiteral("s.sqlite")));
        // Good folders and levels are stored in each case, so an empty field afterwards means that
        // the reading never reached it or failed on it.
        store.setTextList(QStringLiteral("music.folders"), {at(QStringLiteral("music"))});
        store.setTextList(QStringLiteral("music.eqLevels"), {QStringLiteral("100")});
        const QString key = QString::fromLatin1(c.key);
        // The value must have a type the key does not expect. These four keys hold a number or a
        // boolean, so they get a text; the others hold a text or a list and get a number.
        if (key == QStringLiteral("music.amplify") || key == QStringLiteral("music.getDevovEzezoSongs")
            || key == QStringLiteral("music.silenceNotifications") || key == QStringLiteral("music.eqOn"))
            store.setText(key, QStringLiteral("true"));
        else
            store.setInteger(key, 1);
        // The catalog setting reads false when it is reached, so no sync starts.
        if (key != QStringLiteral("music.getDevovEzezoSongs"))
            store.setBoolean(QStringLiteral("music.getDevovEzezoSongs"), false);

        MusicPlayer& player = *new MusicPlayer(store);
        // The load completes even though the reading failed, but loaded() stays false and no songs
        // are listed.
        ASSERT_TRUE(awaitVoid(player.load()));
        EXPECT_FALSE(player.loaded());
        EXPECT_FALSE(player.loading());
        EXPECT_TRUE(player.views().songs().isEmpty());
        EXPECT_EQ(player.library().folders().size(), c.foldersRead ? 1 : 0);
        EXPECT_EQ(player.sound().eqLevels().size(), c.levelsRead ? 1 : 0);
        // The stored value is false and the start value is true, so a disabled catalog proves that
        // its setting was read.
        EXPECT_EQ(player.catalog().enabled(), !c.syncSettingRead);

        if (!c.syncSettingRead)
            continue; // the next load would start the catalog sync
        // The folders kept from the first reading are used now. The wrong value is still in the
        // store, so this load could not succeed if it read the settings again.
        ASSERT_TRUE(awaitVoid(player.load()));
        EXPECT_TRUE(player.loaded());
        EXPECT_EQ(player.views().songs().size(), 1);
    }
}

TEST_F(LibrarySettings, CatalogFilesDeletedOutsideAreGoneAtTheNextStart)
{
    const QString kept = touch(QStringLiteral("catalog/Kept.mp3"));
    const QString gone = touch(QStringLiteral("catalog/Gone.mp3"));
    openStore().setTextList(QStringLiteral("music.devovEzezoPaths"), {gone, kept});
    // The file goes before any player exists, so its path is still in the store when the load
    // reads it.
    ASSERT_TRUE(QFile::remove(gone));
    // This folder is never created, so the only song that can turn up is one from the stored
    // catalog paths.
    MusicPlayer& player = loadedPlayer({at(QStringLiteral("empty"))});
    ASSERT_EQ(player.views().songs().size(), 1);
    EXPECT_EQ(player.views().songs()[0].id(), kept);
    // A song that comes from the catalog paths carries no date.
    EXPECT_FALSE(player.views().songs()[0].added());
    // The lost path is only left out of the songs. The stored list keeps both entries in their old
    // order.
    EXPECT_EQ(openStore().textList(QStringLiteral("music.devovEzezoPaths")).value, (QStringList{gone, kept}));
}

TEST_F(LibrarySettings, RestartReadsBackEverythingWritten)
{
    const QString a = touch(QStringLiteral("music/Artist - A.mp3"));
    const QString b = touch(QStringLiteral("music/B.mp4"));
    const QString c = touch(QStringLiteral("music/sub/C.ogg"));
    // Quotes and non-ASCII letters in the name must survive being written into the stored settings
    // as part of a path and being read back.
    const QString d = touch(QStringLiteral("other/D \"quoted\" ünï.flac"));
    MusicPlayer& first = loadedPlayer({at(QStringLiteral("music"))});
    // Changing the folders also rescans, which is why the fourth song is there without a separate
    // load.
    ASSERT_TRUE(awaitVoid(first.setFolders({at(QStringLiteral("music")), at(QStringLiteral("other"))})));
    ASSERT_EQ(first.views().songs().size(), 4);
    // Looks only among the songs visible at the moment of the call and gives an empty Song if
    // there is no match. The edits below therefore hide d and exclude the folder of c last;
    // earlier, the later lookups would come back empty.
    const auto song = [&](const QString& path) {
        for (const Song& s : first.views().songs()) {
            if (s.id() == path)
                return s;
        }
        return Song();
    };
    // The names are not in alphabetical order, one holds quotes and one is empty, so the check
    // below covers order, escaping and the empty name.
    for (const char* name : {"Zed", "Alpha", "Mid \"x\"", ""})
        ASSERT_TRUE(awaitVoid(first.createPlaylist(QString::fromUtf8(name))));
    ASSERT_TRUE(awaitVoid(first.addToPlaylist(QStringLiteral("Alpha"), song(d))));
    ASSERT_TRUE(awaitVoid(first.addToPlaylist(QStringLiteral("Alpha"), song(a))));
    // No playlist "New" exists yet. Adding a song to it creates it, at the end of the list.
    ASSERT_TRUE(awaitVoid(first.addToPlaylist(QStringLiteral("New"), song(b))));
    ASSERT_TRUE(awaitVoid(first.toggleFavourite(song(a))));
    ASSERT_TRUE(awaitVoid(first.toggleFavourite(song(d))));
    ASSERT_TRUE(awaitVoid(first.renameTitle(song(c), QStringLiteral("  Given \u00e9  "))));
    // The first two moves go against the file's extension: the mp4 becomes a sound and the ogg a
    // video. Only stored filing can bring that back after a restart.
    ASSERT_TRUE(awaitVoid(first.moveTo(song(b), MusicKind::sound)));
    ASSERT_TRUE(awaitVoid(first.moveTo(song(c), MusicKind::video)));
    ASSERT_TRUE(awaitVoid(first.moveTo(song(a), MusicKind::song)));
    ASSERT_TRUE(awaitVoid(first.removeFromLibrary(song(d))));
    ASSERT_TRUE(awaitVoid(first.setExcluded({at(QStringLiteral("music/sub"))})));

    // The second player shares nothing with the first but the store, so whatever matches below
    // must have been written by the edits.
    MusicPlayer& second = newPlayer();
    ASSERT_TRUE(awaitVoid(second.load()));
    EXPECT_EQ(second.library().folders(), first.library().folders());
    EXPECT_EQ(second.library().excluded(), first.library().excluded());
    EXPECT_EQ(second.library().playlists(), first.library().playlists());
    QStringList names;
    for (const Playlist& playlist : second.library().playlists())
        names.append(playlist.name);
    // Playlists keep the order in which they were made and are not sorted by name.
    EXPECT_EQ(names, (QStringList{QStringLiteral("Zed"), QStringLiteral("Alpha"), QStringLiteral("Mid \"x\""),
                                  QString(), QStringLiteral("New")}));
    EXPECT_EQ(titles(second.views().favouriteSongs()), titles(first.views().favouriteSongs()));
    EXPECT_EQ(titles(second.views().songs()), titles(first.views().songs()));
    EXPECT_EQ(titles(second.views().sounds()), QStringList{QStringLiteral("B")});
    EXPECT_EQ(titles(second.views().hiddenSongs()), titles(first.views().hiddenSongs()));
    // Comparing the two players alone would also pass if both lists were empty, so the expected
    // title is spelled out as well.
    EXPECT_EQ(titles(second.views().hiddenSongs()), QStringList{QStringLiteral("D \"quoted\" ünï")});
    for (const Song& s : first.views().songs() + first.views().hiddenSongs()) {
        EXPECT_EQ(second.library().kindOf(s), first.library().kindOf(s));
        EXPECT_EQ(second.library().titleOf(s), first.library().titleOf(s));
        EXPECT_EQ(second.library().isFavourite(s), first.library().isFavourite(s));
    }
    // The excluded c is in neither list of the loop above, so its title is checked here through a
    // fresh record. The spaces around the given title were trimmed, those inside it kept.
    EXPECT_EQ(second.library().titleOf(Song::fromFile(c)), QStringLiteral("Given \u00e9"));
}
