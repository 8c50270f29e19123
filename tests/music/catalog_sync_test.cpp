// The catalog sync of the music service against a real HTTPS catalog server on 127.0.0.1,
// with a real music folder, download folder and store file.
#include "catalog_sync_server.h"
#include "music_test_support.h"
#include "playback_harness.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>

using namespace zedaz;
using namespace zedaz::test;

namespace {

// Lower-case hex, the form in which the tests put digests into catalog entries.
QByteArray md5Hex(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex();
}

// Joins one test server with a music folder and a support folder. A test publishes a catalog,
// serves files that may or may not match it, runs sync() and then compares the return value, the
// library, the folder and the server's request list. The tests expect sync() to return the number
// of changes, 0 for nothing to do and -1 for a failure.
class CatalogSync : public MusicTest {
protected:
    QTemporaryDir support;
    TestCatalogServer server;

    QString music() const { return at(QStringLiteral("Music")); }
    // The player is given the support folder and makes this folder inside it, so the name here
    // must match the one the player uses.
    QString downloads() const { return QDir(support.path()).filePath(QStringLiteral("DevovEzezoMusic")); }
    QString downloaded(const QString& name) const { return QDir(downloads()).filePath(name); }

    // Creates the music folder when needed and replaces an earlier file of the same name. The
    // returned path lets a test open the file again.
    QString userFile(const QString& name, const QByteArray& bytes)
    {
        QDir().mkpath(music());
        QFile file(QDir(music()).filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }

    // A service over a new run of the store, loaded from the music folder with the sync off,
    // then pointed at the test server and switched on.
    MusicPlayer& syncingPlayer()
    {
        QDir().mkpath(music());
        MusicPlayer& player = loadedPlayer({music()});
        // The address is set before the switch goes on, so no request can go to another server.
        // Switching on asks for nothing by itself: switchedOffGivesZeroWithoutARequest expects an
        // empty request list after this function.
        player.setCatalog(server.base(), support.path());
        EXPECT_TRUE(awaitVoid(player.setGetDevovEzezoSongs(true)));
        return player;
    }

    // A later run of the program over the same store and folders. The sync that its load
    // starts is awaited, so nothing of it runs on after the test.
    MusicPlayer& laterPlayer()
    {
        MusicPlayer& player = newPlayer();
        // Must come before load(), which already starts a sync when the stored switch is on.
        player.setCatalog(server.base(), support.path());
        EXPECT_TRUE(awaitVoid(player.load()));
        sync(player);
        return player;
    }

    // -100 marks a sync that gave no result in 30 seconds, apart from the -1 of a failed one.
    static int sync(MusicPlayer& player) { return await(player.syncDevovEzezoSongs(), 30000).value_or(-100); }

    // One catalog entry: name and size, with an "md5" when given.
    static QByteArray entry(const QString& name, const QByteArray& bytes, std::optional<QByteArray> md5 = std::nullopt)
    {
        // Only the length of the bytes goes into the entry. What the server sends is set
        // separately with setFile(), so a test can announce one thing and serve another.
        QJsonObject object{{QStringLiteral("name"), name}, {QStringLiteral("size"), double(bytes.size())}};
        if (md5)
            object.insert(QStringLiteral("md5"), QString::fromLatin1(*md5));
        return QJsonDocument(object).toJson(QJsonDocument::Compact);
    }
    // The entries are joined as raw JSON text, so a test can slip a malformed one between good
    // ones.
    static QByteArray list(const QList<QByteArray>& entries) { return '[' + entries.join(',') + ']'; }

    QStringList downloadRequests() const
    {
        // Leaves out the catalog requests, so the size of the result is the number of downloads
        // asked for.
        QStringList found;
        for (const QString& path : server.requests()) {
            if (path.startsWith(QStringLiteral("/downloads/")))
                found.append(path);
        }
        return found;
    }

    static QByteArray contents(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    static QStringList paths(const QList<Song>& songs)
    {
        // A song without a path gives an empty string, which keeps the list as long as the songs
        // and in their order.
        QStringList list;
        for (const Song& song : songs)
            list.append(song.path().value_or(QString()));
        return list;
    }
};

TEST(SameSong, nameKeys)
{
    // The key drops the folder, the extension and one bracketed number at the end, folds case and
    // joins runs of white space. "C:\Music\My  Song (2).MP3" becomes "My  Song (2).MP3", then "My
    // Song (2)", then "my song". Only the last number goes, so "a (1) (2).mp3" keeps "(1)". A
    // leading dot starts no extension, but any later one does, so "Mr. Big" gives "mr". The key
    // can be empty, as "(3).mp3" shows.
    const std::pair<const char*, const char*> cases[] = {
        {"C:\\Music\\My  Song (2).MP3", "my song"},
        {"my song.mp3", "my song"},
        {"My Song", "my song"},
        {"/music/dir.v2/Song(12)", "song"},
        {"a (1) (2).mp3", "a (1)"},
        {"(3).mp3", ""},
        {".hidden", ".hidden"},
        {"Mr. Big", "mr"},
        {"  Tabs\tand \u00a0 spaces  .flac", "tabs and spaces"},
        {"song (x).mp3", "song (x)"},
    };
    for (const auto& [name, key] : cases) {
        SCOPED_TRACE(name);
        // The full name is needed: inside this namespace a plain CatalogSync means the test
        // fixture.
        EXPECT_EQ(zedaz::CatalogSync::sameSong(QString::fromUtf8(name)), QString::fromUtf8(key));
    }
}

TEST_F(CatalogSync, switchedOffGivesZeroWithoutARequest)
{
    MusicPlayer& player = syncingPlayer();
    ASSERT_TRUE(awaitVoid(player.setGetDevovEzezoSongs(false)));
    // The catalog offers a song, so the 0 below comes from the switch and not from an empty list.
    server.setCatalog(list({entry(QStringLiteral("a.mp3"), "aaa")}));
    EXPECT_EQ(sync(player), 0);
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_FALSE(laterPlayer().catalog().enabled()) << "the switch is stored";
}

TEST_F(CatalogSync, newSongIsDownloadedAddedNowAndKeptAcrossRuns)
{
    const QByteArray bytes = "new song bytes";
    server.setCatalog(list({entry(QStringLiteral("Artist - New Song.mp3"), bytes)}));
    server.setFile(QStringLiteral("Artist - New Song.mp3"), bytes);
    MusicPlayer& player = syncingPlayer();

    // The second of slack here and in the upper bound allows for a time that loses its fraction.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    EXPECT_EQ(sync(player), 1);
    const QString path = downloaded(QStringLiteral("Artist - New Song.mp3"));
    EXPECT_EQ(contents(path), bytes);
    ASSERT_EQ(player.library().catalogSongs().size(), 1);
    const Song song = player.library().catalogSongs().first();
    EXPECT_EQ(song.path(), QDir::toNativeSeparators(path));
    ASSERT_TRUE(song.added().has_value());
    EXPECT_GE(*song.added(), before);
    EXPECT_LE(*song.added(), QDateTime::currentDateTime().addSecs(1));
    // The song shows in the views right after the sync, without a reload. Its bytes carry no tags,
    // so the title comes from the file name, after the " - ".
    EXPECT_TRUE(byTitle(player.views().songs(), QStringLiteral("New Song")).has_value());

    // Unchanged catalog: nothing to do, also in a later run that reads what this one stored.
    EXPECT_EQ(sync(player), 0);
    MusicPlayer& later = laterPlayer();
    EXPECT_EQ(paths(later.library().catalogSongs()), QStringList{QDir::toNativeSeparators(path)});
    EXPECT_EQ(sync(later), 0);
    // One download over all the syncs of both runs: the later run knows the song from the store
    // and does not fetch it again.
    EXPECT_EQ(downloadRequests().size(), 1);
}

TEST_F(CatalogSync, biggerSizeIsDownloadedAgainAndReplacedInPlace)
{
    server.setCatalog(list({entry(QStringLiteral("a.mp3"), "aaa"), entry(QStringLiteral("b.mp3"), "bbb")}));
    server.setFile(QStringLiteral("a.mp3"), "aaa");
    server.setFile(QStringLiteral("b.mp3"), "bbb");
    MusicPlayer& player = syncingPlayer();
    ASSERT_EQ(sync(player), 2);
    const QStringList before = paths(player.library().catalogSongs());

    // The size of a.mp3 goes from 3 to 7 while b.mp3 stays at 3, so exactly one song is due.
    server.setCatalog(list({entry(QStringLiteral("a.mp3"), "aaaaaaa"), entry(QStringLiteral("b.mp3"), "bbb")}));
    server.setFile(QStringLiteral("a.mp3"), "aaaaaaa");
    EXPECT_EQ(sync(player), 1);
    EXPECT_EQ(contents(downloaded(QStringLiteral("a.mp3"))), "aaaaaaa");
    // The same paths in the same order: the new version takes the old one's place in the list and
    // is not appended as a second song.
    EXPECT_EQ(paths(player.library().catalogSongs()), before);
    EXPECT_EQ(player.library().catalogSongs().first().size(), 7);
}

TEST_F(CatalogSync, sameNameAsAUserFile)
{
    const QByteArray recording = "catalog recording";
    // This name and the catalog's "New Song.mp3" both have the key "new song", so the sync takes
    // them for the same song until a digest says otherwise.
    const QString own = userFile(QStringLiteral("new  SONG (2).MP3"), recording);
    server.setFile(QStringLiteral("New Song.mp3"), recording);
    MusicPlayer& player = syncingPlayer();
    // Publishes the same single entry with or without a digest and syncs, so the md5 is the one
    // thing that differs between the calls.
    auto syncWith = [&](std::optional<QByteArray> md5) {
        server.setCatalog(list({entry(QStringLiteral("New Song.mp3"), recording, md5)}));
        return sync(player);
    };

    EXPECT_EQ(syncWith(std::nullopt), 0) << "without an md5 the files cannot be told apart";
    EXPECT_EQ(syncWith(md5Hex(recording)), 0) << "the same digest is the user's own file";
    EXPECT_TRUE(downloadRequests().isEmpty());

    // The user's file changes at the same size: its cached digest must not be used again.
    QByteArray changed = recording;
    // Still 17 bytes long, so the size gives no hint of the change.
    changed[0] = 'C';
    userFile(QStringLiteral("new  SONG (2).MP3"), changed);
    QFile touched(own);
    // ReadWrite keeps the contents, where WriteOnly would empty the file. setFileTime() needs the
    // file open.
    ASSERT_TRUE(touched.open(QIODevice::ReadWrite));
    // With an equal size, the modification time is what can show the cached digest to be out of
    // date. A minute ahead, it differs from the earlier one even on a file system with coarse time
    // stamps.
    ASSERT_TRUE(touched.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime));
    touched.close();
    EXPECT_EQ(syncWith(md5Hex(recording)), 1) << "another digest is another recording";
    EXPECT_EQ(contents(downloaded(QStringLiteral("New Song.mp3"))), recording);
}

TEST_F(CatalogSync, earlierDownloadThatTheUserNowOwnsIsDeleted)
{
    const QByteArray bytes = "shared gift";
    server.setCatalog(list({entry(QStringLiteral("Gift.mp3"), bytes, md5Hex(bytes))}));
    server.setFile(QStringLiteral("Gift.mp3"), bytes);
    MusicPlayer& player = syncingPlayer();
    // The song has to be downloaded first, while the user has no copy, so that there is something
    // to delete later.
    ASSERT_EQ(sync(player), 1);

    // The reload runs with the switch off, so the sync that counts is the one below.
    userFile(QStringLiteral("gift (1).mp3"), bytes);
    ASSERT_TRUE(awaitVoid(player.setGetDevovEzezoSongs(false)));
    ASSERT_TRUE(awaitVoid(player.load()));
    ASSERT_TRUE(awaitVoid(player.setGetDevovEzezoSongs(true)));
    // A deletion counts as a change, like a download. "gift (1).mp3" and "Gift.mp3" share the key
    // "gift", and the digest confirms that the contents are equal.
    EXPECT_EQ(sync(player), 1);
    EXPECT_FALSE(QFile::exists(downloaded(QStringLiteral("Gift.mp3"))));
    EXPECT_TRUE(player.library().catalogSongs().isEmpty());
    EXPECT_EQ(downloadRequests().size(), 1) << "the user's copy is not downloaded again";

    // The deletion must also be in the store, or a later run would list a song whose file is gone.
    MusicPlayer& later = laterPlayer();
    EXPECT_TRUE(later.library().catalogSongs().isEmpty());
}

TEST_F(CatalogSync, unreachableServerFailsWithinTheLimit)
{
    // Listening briefly and closing again yields a port number that was free a moment ago, so the
    // connection meets no listener.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    MusicPlayer& player = syncingPlayer();
    player.setCatalog(QUrl(QStringLiteral("https://127.0.0.1:%1").arg(port)), support.path());
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(sync(player), -1);
    // Less than the 30 seconds that sync() waits, so the failure must come from the player itself.
    EXPECT_LT(clock.elapsed(), 20000);
}

TEST_F(CatalogSync, untrustedCertificateIsRefused)
{
    // The stranger offers a valid catalog and the matching file, which leaves its certificate as
    // the reason for the failure.
    TestCatalogServer stranger(testCertificate(QStringLiteral("untrusted")));
    stranger.setCatalog(list({entry(QStringLiteral("a.mp3"), "aaa")}));
    stranger.setFile(QStringLiteral("a.mp3"), "aaa");
    MusicPlayer& player = syncingPlayer();
    player.setCatalog(stranger.base(), support.path());
    EXPECT_EQ(sync(player), -1);
    EXPECT_FALSE(QFile::exists(downloaded(QStringLiteral("a.mp3"))));
}

TEST_F(CatalogSync, hostileCatalogAnswersFail)
{
    struct Case {
        const char* name;
        QByteArray body;
        int status;
    };
    // Each row must fail the whole sync. "[]" would be a valid empty catalog with status 200, so
    // the first row tests the status alone, and the last shows that a size given as text is not
    // converted.
    const Case cases[] = {
        {"statusNot200", "[]", 500},
        {"notJson", "<html>", 200},
        {"notAnArray", R"({"name": "a.mp3", "size": 3})", 200},
        {"elementNotAnObject", "[1]", 200},
        {"nameMissing", R"([{"size": 3}])", 200},
        {"nameNotText", R"([{"name": 7, "size": 3}])", 200},
        {"sizeMissing", R"([{"name": "a.mp3"}])", 200},
        {"sizeNotANumber", R"([{"name": "a.mp3", "size": "3"}])", 200},
    };
    // The file could be fetched, so the empty download list at the end shows that the sync stopped
    // at the catalog.
    server.setFile(QStringLiteral("a.mp3"), "aaa");
    MusicPlayer& player = syncingPlayer();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.setCatalog(c.body, "application/json", c.status);
        EXPECT_EQ(sync(player), -1);
    }
    EXPECT_TRUE(downloadRequests().isEmpty());
}

TEST_F(CatalogSync, failureKeepsEarlierChangesInMemoryOnly)
{
    // The second entry has no name. Entries are handled in order, so a.mp3 is already downloaded
    // and in the library when the sync fails there.
    server.setCatalog(list({entry(QStringLiteral("a.mp3"), "aaa"), R"({"size": 1})"}));
    server.setFile(QStringLiteral("a.mp3"), "aaa");
    MusicPlayer& player = syncingPlayer();
    EXPECT_EQ(sync(player), -1);
    EXPECT_EQ(player.library().catalogSongs().size(), 1);
    // The later run's own sync has to fail too, or it could add the song again. Its library then
    // shows just what the store held, which is nothing of the failed sync.
    server.setCatalog("[]", "application/json", 503);
    MusicPlayer& later = laterPlayer();
    EXPECT_TRUE(later.library().catalogSongs().isEmpty());
}

TEST_F(CatalogSync, missingDownloadIsSkipped)
{
    // gone.mp3 is announced but not served. Its 404 concerns that one song: the sync goes on to
    // the next entry and leaves it out of the count.
    server.setCatalog(list({entry(QStringLiteral("gone.mp3"), "ggg"), entry(QStringLiteral("here.mp3"), "hhh")}));
    server.setFile(QStringLiteral("here.mp3"), "hhh");
    MusicPlayer& player = syncingPlayer();
    EXPECT_EQ(sync(player), 1);
    EXPECT_FALSE(QFile::exists(downloaded(QStringLiteral("gone.mp3"))));
    EXPECT_EQ(contents(downloaded(QStringLiteral("here.mp3"))), "hhh");
}

TEST_F(CatalogSync, bodiesThatAreNotTheAnnouncedFileAreSkippedAndFetchedLater)
{
    const QByteArray good = "good song";
    const QByteArray fine = "fine song";
    // Every announced size is 9 bytes. long.mp3 arrives with 9 + 65536 bytes and short.mp3 with 4,
    // so the size gives them away; other.mp3 has the right size and needs its md5. fine.mp3 comes
    // last to show that refused songs do not stop the sync.
    server.setCatalog(list({entry(QStringLiteral("long.mp3"), good), entry(QStringLiteral("short.mp3"), good),
                            entry(QStringLiteral("other.mp3"), good, md5Hex(good)),
                            entry(QStringLiteral("fine.mp3"), fine, md5Hex(fine))}));
    server.setFile(QStringLiteral("long.mp3"), good + QByteArray(64 * 1024, 'x'));
    server.setFile(QStringLiteral("short.mp3"), good.left(4));
    server.setFile(QStringLiteral("other.mp3"), QByteArray(good.size(), 'o'));
    server.setFile(QStringLiteral("fine.mp3"), fine);
    MusicPlayer& player = syncingPlayer();
    {
        // Captures the log of this first sync alone; each refused song must be named there, since
        // the return value does not tell which were left out.
        LogCapture log;
        EXPECT_EQ(sync(player), 1);
        for (const char* name : {"long.mp3", "short.mp3", "other.mp3"}) {
            SCOPED_TRACE(name);
            EXPECT_TRUE(log.has(QStringLiteral("sync Devov Ezezo songs: ") + QString::fromLatin1(name) + u':'));
        }
    }
    EXPECT_EQ(paths(player.library().catalogSongs()), QStringList{QDir::toNativeSeparators(downloaded(QStringLiteral("fine.mp3")))});
    EXPECT_EQ(QDir(downloads()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("fine.mp3")});

    // Nothing was recorded for the refused songs, so the next sync asks for them again.
    for (const char* name : {"long.mp3", "short.mp3", "other.mp3"})
        server.setFile(QString::fromLatin1(name), good);
    EXPECT_EQ(sync(player), 3);
    EXPECT_EQ(contents(downloaded(QStringLiteral("other.mp3"))), good);
    // The three songs fetched now and fine.mp3 from the first sync.
    EXPECT_EQ(player.library().catalogSongs().size(), 4);
}

TEST_F(CatalogSync, namesThatLeaveTheFolderAreSkipped)
{
    QList<QByteArray> entries;
    for (const char* name : {"../evil.mp3", "..\\evil.mp3", "sub/evil.mp3", "C:evil.mp3", "..", ".", "CON.mp3"}) {
        entries.append(entry(QString::fromLatin1(name), "evil"));
        // The server is ready to serve the bad names as well, so a missing file below cannot be
        // put down to a 404.
        server.setFile(QString::fromLatin1(name), "evil");
    }
    entries.append(entry(QStringLiteral("fine.mp3"), "fine"));
    server.setFile(QStringLiteral("fine.mp3"), "fine");
    server.setCatalog(list(entries));
    MusicPlayer& player = syncingPlayer();
    EXPECT_EQ(sync(player), 1);
    // The bad names are dropped before any request, not after a download.
    EXPECT_EQ(downloadRequests(), QStringList{QStringLiteral("/downloads/music/fine.mp3")});
    // "../evil.mp3" would land here, next to the download folder. The check below lists folders
    // too, so a "sub" folder made for "sub/evil.mp3" would show.
    EXPECT_EQ(QDir(support.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("DevovEzezoMusic")});
    EXPECT_EQ(QDir(downloads()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{QStringLiteral("fine.mp3")});
}

TEST_F(CatalogSync, callsDuringASyncShareItsResult)
{
    server.setCatalog(list({entry(QStringLiteral("a.mp3"), "aaa")}));
    server.setFile(QStringLiteral("a.mp3"), "aaa");
    MusicPlayer& player = syncingPlayer();
    // Both calls are made before either is awaited, so the second finds the first still running
    // and joins it. Both then return 1 for the same single download, and the catalog is asked for
    // once.
    auto first = player.syncDevovEzezoSongs();
    auto second = player.syncDevovEzezoSongs();
    EXPECT_EQ(await(std::move(first), 30000), std::optional<int>(1));
    EXPECT_EQ(await(std::move(second), 30000), std::optional<int>(1));
    EXPECT_EQ(server.requests().count(QStringLiteral("/music-catalog")), 1);
    EXPECT_EQ(downloadRequests().size(), 1);
    // The next call runs a sync of its own.
    EXPECT_EQ(sync(player), 0);
    EXPECT_EQ(server.requests().count(QStringLiteral("/music-catalog")), 2);
}

} // namespace
