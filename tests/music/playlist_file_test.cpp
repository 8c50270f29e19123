// Reading playlist files: each form an entry takes in each format is found or skipped, and
// files that are no playlist at all end in counts, never in a hang or a crash.

#include "playlists/playlist_file.h"
#include "playlists/playlist_intake.h"

#include "music_test_support.h"

#include <QUrl>

#include <sys/stat.h>
#include <unistd.h>

namespace zedaz::test {
namespace {

class PlaylistFileTest : public MusicTest {
protected:
    void SetUp() override
    {
        touch(QStringLiteral("Music/Rock/Song One.mp3"));
        touch(QStringLiteral("Music/Café.flac"));
        touch(QStringLiteral("lists/here.ogg"));
        QDir().mkpath(at(QStringLiteral("Music/folder.mp3")));
        ASSERT_EQ(mkfifo(QFile::encodeName(at(QStringLiteral("Music/pipe.mp3"))).constData(), 0600), 0);
        ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), at(QStringLiteral("Music/zero.mp3"))));
        ASSERT_TRUE(QFile::link(at(QStringLiteral("Music/loop.mp3")), at(QStringLiteral("Music/loop.mp3"))));
        touch(QStringLiteral("lists/other.m3u"));
    }

    // Writes `bytes` as lists/<name> and reads it back; the tree's root stands for %ROOT%.
    PlaylistIntake read(const QString& name, QByteArray bytes)
    {
        bytes.replace("%ROOT%", QFile::encodeName(root()));
        bytes.replace("%ROOTURI%", QUrl::fromLocalFile(root()).toEncoded());
        const QString path = at(QStringLiteral("lists/") + name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        file.close();
        return readPlaylistFile(path, {at(QStringLiteral("Music"))});
    }

    QStringList relative(const QStringList& files) const
    {
        QStringList list;
        for (const QString& file : files)
            list.append(QDir(root()).relativeFilePath(file));
        return list;
    }
};

struct EntryCase {
    const char* name;
    const char* file;
    QByteArray bytes;
    QStringList found; // relative to the tree, in order
    qsizetype total;
};

TEST_F(PlaylistFileTest, EntryFormsAreFoundOrSkipped)
{
    const QString one = QStringLiteral("Music/Rock/Song One.mp3");
    const QString cafe = QStringLiteral("Music/Café.flac");
    const QList<EntryCase> cases{
        {"relative", "a.m3u8", "#EXTM3U\n#EXTINF:12,Someone - Not this title\n../Music/Rock/Song One.mp3\n", {one}, 1},
        {"same folder", "a.m3u8", "here.ogg\n", {QStringLiteral("lists/here.ogg")}, 1},
        {"absolute", "a.m3u8", "%ROOT%/Music/Rock/Song One.mp3\n", {one}, 1},
        {"file uri", "a.m3u8", "%ROOTURI%/Music/Rock/Song%20One.mp3\n%ROOTURI%/Music/Caf%C3%A9.flac\n", {one, cafe}, 2},
        {"backslashes, other case", "a.m3u", "..\\music\\ROCK\\song one.MP3\n", {one}, 1},
        {"windows drive below the music folder", "a.m3u8",
         "C:\\Users\\Someone\\Music\\rock\\SONG ONE.mp3\r\nD:\\caf\xc3\xa9.FLAC\r\n", {one, cafe}, 2},
        {"windows drive address", "a.m3u8", "file:///C:/Users/Someone/Music/Rock/Song%20One.mp3\n", {one}, 1},
        {"byte order mark and CR LF", "a.m3u8", "\xef\xbb\xbf#EXTM3U\r\n../Music/Caf\xc3\xa9.flac\r\n\r\n", {cafe}, 1},
        {"8-bit .m3u", "a.m3u", "#EXTINF:1,Caf\xe9\n../Music/Caf\xe9.flac\n", {cafe}, 1},
        {"comments and blank lines", "a.m3u", "# a comment\n\n   \n#EXTINF:-1,x\n  ../Music/Rock/Song One.mp3  \n", {one}, 1},
        {"missing", "a.m3u8", "../Music/Gone.mp3\n../Music/Rock/Song One.mp3\n", {one}, 2},
        {"http", "a.m3u8", "http://127.0.0.1/song.mp3\nhttps://example.org/a.ogg\n", {}, 2},
        {"pls in number order", "a.pls",
         "[playlist]\r\nFile2=../Music/Caf\xc3\xa9.flac\r\nTitle2=x\r\nfile1=../Music/Rock/Song One.mp3\r\n"
         "File3=http://127.0.0.1/a.mp3\r\nNumberOfEntries=3\r\nVersion=2\r\n",
         {one, cafe}, 3},
        {"pls 8-bit", "a.pls", "[playlist]\nFile1=../Music/Caf\xe9.flac\n", {cafe}, 1},
        {"xspf", "a.xspf",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<playlist version=\"1\" xmlns=\"http://xspf.org/ns/0/\">"
         "<trackList><track><location>../Music/Rock/Song%20One.mp3</location><title>t</title></track>"
         "<track><location>%ROOTURI%/Music/Caf%C3%A9.flac</location></track>"
         "<track><location>http://127.0.0.1/a.mp3</location></track>"
         "<track><location>../Music/Gone.mp3</location></track></trackList></playlist>",
         {one, cafe}, 4},
        {"not followed: folders, pipes, devices, loops, playlists", "self.m3u8",
         "../Music/folder.mp3\n../Music/pipe.mp3\n../Music/zero.mp3\n/dev/null\n../Music/loop.mp3\n"
         "../Music\nself.m3u8\nother.m3u\n../Music/Rock/Song One.mp3\n",
         {one}, 9},
        {"repeats kept", "a.m3u8", "../Music/Rock/Song One.mp3\n../Music/Rock/Song One.mp3\n", {one, one}, 2},
    };
    for (const EntryCase& c : cases) {
        SCOPED_TRACE(c.name);
        const PlaylistIntake intake = read(QString::fromUtf8(c.file), c.bytes);
        EXPECT_TRUE(intake.error.isEmpty()) << qPrintable(intake.error);
        EXPECT_EQ(relative(intake.files), c.found);
        EXPECT_EQ(intake.total, c.total);
        EXPECT_EQ(intake.notFound(), c.total - c.found.size());
        EXPECT_EQ(intake.skippedCount, intake.notFound());
    }
}

TEST_F(PlaylistFileTest, FilesThatAreNoPlaylistGiveCountsOrAReason)
{
    QByteArray garbage(200'000, '\0');
    for (qsizetype i = 0; i < garbage.size(); ++i)
        garbage[i] = char((i * 7919 + 13) % 256);
    QByteArray many = "#EXTM3U\n";
    for (int i = 0; i < 100'000; ++i)
        many += "../Music/Rock/Song One.mp3\n";
    QByteArray longLines = QByteArray(100'000, 'a') + "\n../Music/Rock/Song One.mp3\n" + QByteArray(100'000, '\\') + "\n";
    struct Case {
        const char* name;
        const char* file;
        QByteArray bytes;
        qsizetype found;
        qsizetype total; // -1: some
    };
    const QList<Case> cases{
        {"binary garbage", "g.m3u", garbage, 0, -1},
        {"binary garbage as xspf", "g.xspf", garbage, 0, 0},
        {"empty", "e.m3u8", "", 0, 0},
        {"only a header", "h.m3u8", "#EXTM3U\r\n", 0, 0},
        {"100,000 entries", "many.m3u8", many, 100'000, 100'000},
        {"lines of 100,000 characters", "long.m3u8", longLines, 1, 3},
        {"xspf cut short", "cut.xspf", "<playlist><trackList><track><location>../Music/Rock/Song%20One.mp3</location>"
                                        "</track><track><location>../Mu", 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PlaylistIntake intake = read(QString::fromUtf8(c.file), c.bytes);
        EXPECT_TRUE(intake.error.isEmpty()) << qPrintable(intake.error);
        EXPECT_EQ(intake.files.size(), c.found);
        if (c.total >= 0)
            EXPECT_EQ(intake.total, c.total);
        else
            EXPECT_GT(intake.total, 0);
        EXPECT_LE(intake.skipped.size(), 20);
    }
}

TEST_F(PlaylistFileTest, APlaylistThatCannotBeReadSaysWhy)
{
    QDir().mkpath(at(QStringLiteral("lists/folder.m3u")));
    ASSERT_EQ(mkfifo(QFile::encodeName(at(QStringLiteral("lists/pipe.m3u8"))).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), at(QStringLiteral("lists/zero.pls"))));
    ASSERT_TRUE(QFile::link(at(QStringLiteral("lists/loop.xspf")), at(QStringLiteral("lists/loop.xspf"))));
    {
        // 50 MB: read and counted whole, as lines too long to be songs.
        QFile big(at(QStringLiteral("lists/big.m3u8")));
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        const QByteArray line = QByteArray(999, 'z') + '\n';
        for (int i = 0; i < 50 * 1024; ++i)
            big.write(line);
    }
    {
        QFile huge(at(QStringLiteral("lists/huge.m3u")));
        ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
        ASSERT_TRUE(huge.resize(maxPlaylistFileBytes + 1));
    }
    struct Case {
        const char* file;
        bool readable;
    };
    for (const Case& c : {Case{"folder.m3u", false}, Case{"pipe.m3u8", false}, Case{"zero.pls", false},
                          Case{"loop.xspf", false}, Case{"missing.m3u", false}, Case{"huge.m3u", false},
                          Case{"big.m3u8", true}}) {
        SCOPED_TRACE(c.file);
        const PlaylistIntake intake = readPlaylistFile(at(QStringLiteral("lists/") + QString::fromUtf8(c.file)), {});
        EXPECT_EQ(intake.error.isEmpty(), c.readable) << qPrintable(intake.error);
        EXPECT_TRUE(intake.files.isEmpty());
        EXPECT_EQ(intake.name, QString::fromUtf8(c.file));
        if (c.readable) {
            EXPECT_EQ(intake.total, 50 * 1024);
        }
    }
}

TEST(PlaylistEntries, TooManyEntriesAreCountedNotKept)
{
    QByteArray bytes;
    bytes.reserve((maxPlaylistEntries + 5) * 2);
    for (qsizetype i = 0; i < maxPlaylistEntries + 5; ++i)
        bytes += "a\n";
    const PlaylistEntries read = readPlaylistEntries(bytes, PlaylistFormat::m3u8);
    EXPECT_EQ(read.entries.size(), maxPlaylistEntries);
    EXPECT_EQ(read.dropped, 5);
}

} // namespace
} // namespace zedaz::test
