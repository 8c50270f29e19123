// Playlist files through the music service: opened among other files, imported as new
// playlists, exported as M3U8 or XSPF text, and read back as the same songs.

#include "playlists/playlist_file.h"

#include "music_test_support.h"

#include <QRandomGenerator>
#include <QUrl>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace zedaz::test {
namespace {

// Runs playlist files through the player on real files in a test folder: a list is written, then
// opened or imported, and the result is read from the returned counts and the player's library.
// Export goes from a playlist to exact text on disk, and a round trip joins both ways. Song ids
// are compared directly with file paths. The last test calls the file writer alone, in child
// processes it kills.
class PlaylistFilesTest : public MusicTest {
protected:
    // The open is checked with EXPECT because gtest's ASSERT macros cannot be used in a function
    // that returns a value. The file is closed and flushed on return, so callers can use the path
    // at once.
    QString write(const QString& relative, const QByteArray& bytes)
    {
        const QString path = at(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        return path;
    }

    // A file that cannot be opened reads as empty, so only a comparison with text that is not
    // empty notices it.
    static QByteArray read(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

TEST_F(PlaylistFilesTest, OpenedPlaylistsGiveTheirSongsInPlaceAmongOtherFiles)
{
    const QString one = touch(QStringLiteral("Music/Someone - One.mp3"));
    const QString two = touch(QStringLiteral("Music/Two.ogg"));
    const QString outside = touch(QStringLiteral("elsewhere/Three.flac"));
    MusicPlayer& player = loadedPlayer({at(QStringLiteral("Music"))});
    // Relative lines start from lists/. The Windows path must find Someone - One.mp3 in spite of
    // its drive, backslashes and capitals. ../gone.mp3 has no file and the web address gives no
    // song, so 2 of the 5 are not found.
    const QString list = write(QStringLiteral("lists/road.m3u8"),
                               "#EXTM3U\n../Music/Two.ogg\nC:\\Music\\SOMEONE - ONE.MP3\n../gone.mp3\n"
                               "http://127.0.0.1/a.mp3\n../elsewhere/Three.flac\n");
    const qsizetype before = player.views().songs().size();

    const auto opened = await(player.openFiles({one, list, at(QStringLiteral("lists/none.pls"))}));
    ASSERT_TRUE(opened.has_value());
    // The list's songs take its place among the opened paths, and a repeated song stays: one by
    // itself, then two, one and outside from the list.
    EXPECT_EQ(idsOf(opened->songs), QStringList({one, two, one, outside}));
    ASSERT_EQ(opened->playlists.size(), 2);
    EXPECT_EQ(opened->playlists[0].name, QStringLiteral("road.m3u8"));
    EXPECT_EQ(opened->playlists[0].total, 5);
    EXPECT_EQ(opened->playlists[0].notFound(), 2);
    EXPECT_FALSE(opened->playlists[1].error.isEmpty());
    // Known songs are the library's own records; the one from elsewhere is added once.
    EXPECT_TRUE(opened->songs[0].isSameObject(opened->songs[2]));
    EXPECT_EQ(player.views().songs().size(), before + 1);
}

TEST_F(PlaylistFilesTest, ImportMakesANewUniquelyNamedPlaylistOfTheSongsFound)
{
    const QString one = touch(QStringLiteral("Music/One.mp3"));
    const QString two = touch(QStringLiteral("Music/Two.mp3"));
    MusicPlayer& player = loadedPlayer({at(QStringLiteral("Music"))});
    ASSERT_TRUE(awaitVoid(player.createPlaylist(QStringLiteral("road"))));
    ASSERT_TRUE(awaitVoid(player.addToPlaylist(QStringLiteral("road"), player.views().songs().constFirst())));
    const QList<Playlist> mine = player.library().playlists();
    const QString road = write(QStringLiteral("lists/road.m3u8"), "Two.mp3\nOne.mp3\nTwo.mp3\nGone.mp3\n");
    write(QStringLiteral("Music/Two.mp3.m3u8"), "");

    struct Case {
        const char* name;
        QString path;
        QString playlist; // empty: none made
        QStringList ids;
        qsizetype notFound;
    };
    const QString inMusic = at(QStringLiteral("Music/road.m3u8"));
    QFile::copy(road, inMusic);
    // Order matters: the first row takes road (2), so the same file next becomes road (3). Two.mp3
    // is listed twice but imported once, and only Gone.mp3 counts as not found. Read from lists/,
    // the same four names find nothing, so all 4 count, the repeat included.
    const QList<Case> cases{
        {"a name that is taken", inMusic, QStringLiteral("road (2)"), {two, one}, 1},
        {"taken twice", inMusic, QStringLiteral("road (3)"), {two, one}, 1},
        {"nothing found", road, QString(), {}, 4},
        {"empty", at(QStringLiteral("Music/Two.mp3.m3u8")), QString(), {}, 0},
        {"missing", at(QStringLiteral("lists/gone.xspf")), QString(), {}, 0},
        {"not a playlist", one, QString(), {}, 0},
    };
    // Grows with each playlist made, so every case also checks that the earlier playlists are
    // unchanged and nothing extra was added.
    QList<Playlist> expected = mine;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto imported = await(player.importPlaylist(c.path));
        ASSERT_TRUE(imported.has_value());
        EXPECT_EQ(imported->name, c.playlist);
        EXPECT_EQ(imported->intake.notFound(), c.notFound);
        if (!c.playlist.isEmpty())
            expected.append({c.playlist, c.ids});
        EXPECT_EQ(player.library().playlists(), expected);
    }
    // The user's own playlist kept its name and songs; the new ones survive a restart.
    EXPECT_EQ(player.library().playlists().constFirst(), mine.constFirst());
    EXPECT_EQ(loadedPlayer({at(QStringLiteral("Music"))}).library().playlists(), expected);
}

TEST_F(PlaylistFilesTest, ExportWritesM3u8AndXspfText)
{
    touch(QStringLiteral("Music/Someone - Road Song.mp3"));
    touch(QStringLiteral("Music/sub/Plain #1.ogg"));
    const QString away = touch(QStringLiteral("away/Other & <Song>.flac"));
    MusicPlayer& player = loadedPlayer({at(QStringLiteral("Music")), at(QStringLiteral("away"))});
    QList<Song> songs = player.views().arranged(player.views().songs(), SongOrder::folder, QString());
    ASSERT_EQ(songs.size(), 3);
    for (const QString& title : {QStringLiteral("Road Song"), QStringLiteral("Plain #1"), QStringLiteral("Other & <Song>")})
        ASSERT_TRUE(awaitVoid(player.addToPlaylist(QStringLiteral("road"), *byTitle(songs, title))));
    // The given title shows in both exports, while the path keeps the real file name.
    ASSERT_TRUE(awaitVoid(player.renameTitle(*byTitle(songs, QStringLiteral("Plain #1")), QStringLiteral("Given"))));

    const auto m3u8 = await(player.exportPlaylist(QStringLiteral("road"), at(QStringLiteral("Music/road.m3u8"))));
    ASSERT_TRUE(m3u8.has_value());
    EXPECT_TRUE(m3u8->error.isEmpty());
    EXPECT_EQ(m3u8->written, 3);
    EXPECT_EQ(m3u8->leftOut, 0);
    // Songs below the playlist's folder get relative paths, and the one in away/ its full path.
    // The -1 is the usual M3U mark for an unknown length. Without an artist, the title stands
    // alone.
    EXPECT_EQ(read(at(QStringLiteral("Music/road.m3u8"))).toStdString(),
              QStringLiteral("#EXTM3U\n"
                             "#EXTINF:-1,Someone - Road Song\n"
                             "Someone - Road Song.mp3\n"
                             "#EXTINF:-1,Given\n"
                             "sub/Plain #1.ogg\n"
                             "#EXTINF:-1,Other & <Song>\n")
                  .toStdString() + away.toStdString() + "\n");

    const auto xspf = await(player.exportPlaylist(QStringLiteral("road"), at(QStringLiteral("Music/road.xspf"))));
    ASSERT_TRUE(xspf.has_value());
    EXPECT_TRUE(xspf->error.isEmpty());
    // Locations are URLs, so # becomes %23; left bare, it would start a fragment and cut the path.
    // An ampersand survives the URL encoding and must then be escaped for XML. A song without an
    // artist gets no creator element.
    EXPECT_EQ(read(at(QStringLiteral("Music/road.xspf"))).toStdString(),
              (QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                             "<playlist version=\"1\" xmlns=\"http://xspf.org/ns/0/\">\n"
                             "  <title>road</title>\n"
                             "  <trackList>\n"
                             "    <track>\n"
                             "      <location>Someone%20-%20Road%20Song.mp3</location>\n"
                             "      <title>Road Song</title>\n"
                             "      <creator>Someone</creator>\n"
                             "    </track>\n"
                             "    <track>\n"
                             "      <location>sub/Plain%20%231.ogg</location>\n"
                             "      <title>Given</title>\n"
                             "    </track>\n"
                             "    <track>\n"
                             "      <location>")
                  + QString::fromLatin1(QUrl::fromLocalFile(away).toEncoded()).replace(u'&', QStringLiteral("&amp;"))
                  + QStringLiteral("</location>\n"
                                   "      <title>Other &amp; &lt;Song&gt;</title>\n"
                                   "    </track>\n"
                                   "  </trackList>\n"
                                   "</playlist>\n"))
                  .toStdString());

    // The missing folder is not created: the call still returns a result, which carries the error
    // and a count of 0.
    const auto failed = await(player.exportPlaylist(QStringLiteral("road"), at(QStringLiteral("no/such/folder/a.m3u8"))));
    ASSERT_TRUE(failed.has_value());
    EXPECT_FALSE(failed->error.isEmpty());
    EXPECT_EQ(failed->written, 0);
}

TEST_F(PlaylistFilesTest, ExportThenImportGivesTheSameSongsInTheSameOrder)
{
    // The literal %20 in the third name would turn into a space if a plain path were decoded, or
    // if the percent sign were left unescaped in a URL. The names are out of alphabetical order,
    // so sorting them would fail the test.
    const QStringList names{QStringLiteral("b/Zeta.mp3"), QStringLiteral("a/Alpha beta.flac"),
                            QStringLiteral("Caf\u00e9 %20 #.ogg"), QStringLiteral("c/d/e.wav")};
    for (const QString& name : names)
        touch(QStringLiteral("Music/") + name);
    MusicPlayer& player = loadedPlayer({at(QStringLiteral("Music"))});
    for (const QString& name : names)
        ASSERT_TRUE(awaitVoid(player.addToPlaylist(QStringLiteral("mix"), Song::fromFile(at(QStringLiteral("Music/") + name)))));
    const QStringList ids = player.library().playlists().constFirst().ids;
    ASSERT_EQ(idsOf(player.views().playlist(QStringLiteral("mix"))), ids);

    for (const QString& file : {QStringLiteral("Music/mix.m3u8"), QStringLiteral("lists/mix.xspf"),
                                QStringLiteral("Music/a/mix.m3u")}) {
        SCOPED_TRACE(file.toStdString());
        QDir().mkpath(QFileInfo(at(file)).absolutePath());
        const auto exported = await(player.exportPlaylist(QStringLiteral("mix"), at(file)));
        ASSERT_TRUE(exported.has_value());
        ASSERT_TRUE(exported->error.isEmpty()) << qPrintable(exported->error);
        const auto imported = await(player.importPlaylist(at(file)));
        ASSERT_TRUE(imported.has_value());
        // An empty name means that no playlist was made. The songs are looked up under the
        // returned name, because mix itself already exists.
        ASSERT_FALSE(imported->name.isEmpty());
        EXPECT_EQ(idsOf(player.views().playlist(imported->name)), ids);
        EXPECT_EQ(imported->intake.notFound(), 0);
    }
}

TEST_F(PlaylistFilesTest, AnExportCutShortLeavesTheOldFileWhole)
{
    QList<PlaylistItem> items;
    // Both %1 marks take the same number, so item 7 is artist 7/song 7.mp3. The many entries make
    // the save long enough for a kill to land inside it.
    for (int i = 0; i < 300'000; ++i)
        items.append({root() + QStringLiteral("/Music/artist %1/song %1.mp3").arg(i), QStringLiteral("Song %1").arg(i),
                      QStringLiteral("Artist"), std::chrono::milliseconds(1000 * i)});
    const QByteArray text = m3u8Text(items, root());
    const QByteArray old = "#EXTM3U\nold.mp3\n";
    const QString path = write(QStringLiteral("road.m3u8"), old);

    // The writer dies at some moment of its work: before, while or after it writes.
    int cutShort = 0;
    for (int run = 0; run < 12; ++run) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            savePlaylistFile(path, text);
            // Ends the child without running exit handlers or flushing output buffers inherited
            // from the test process.
            _exit(0);
        }
        // Waits between 0 and run * 4000 microseconds: nothing in run 0, up to 44 ms in run 11, so
        // the kills fall at different moments.
        usleep(useconds_t(QRandomGenerator::global()->bounded(run * 4000 + 1)));
        // SIGKILL cannot be caught, so the child gets no chance to clean up. A child that has
        // already finished keeps its process id until waitpid(), so the signal cannot reach
        // another process.
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        const QByteArray now = read(path);
        EXPECT_TRUE(now == old || now == text) << "run " << run << ": " << now.size() << " bytes";
        if (now == old)
            ++cutShort;
        else
            write(QStringLiteral("road.m3u8"), old);
    }
    // If every save had finished, the test would show nothing about interrupted ones.
    EXPECT_GT(cutShort, 0);
}

} // namespace
} // namespace zedaz::test
