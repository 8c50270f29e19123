// Song details from real files: every tag format the player reads, blank and broken tags,
// damaged and mutated real-world files (a small deterministic fuzz), the cache table in the
// settings file, and the pass that reads each file once.
#include "music_test_support.h"
#include "playback_harness.h"

#include "details/tag_cache.h"
#include "details/tag_pass.h"
#include "details/tag_reader.h"
#include "library/library_scan.h"
#include "library/song_data.h"

#include <QDirIterator>
#include <QRandomGenerator>
#include <QtEndian>

#include <sqlite3.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <taglib/fileref.h>
#include <taglib/tag.h>
#include <unistd.h>

using namespace zedaz;
using namespace zedaz::test;
using namespace std::chrono_literals;

namespace {

// The texts and numbers of a tag result stay within what the library keeps.
void expectSane(const SongTags& tags)
{
    for (const QString* text : {&tags.title, &tags.artist, &tags.album}) {
        if (text->isNull())
            continue;
        EXPECT_FALSE(text->trimmed().isEmpty());
        EXPECT_LE(text->size(), 512);
        EXPECT_EQ(*text, text->trimmed());
        for (QChar c : *text)
            EXPECT_GE(c.unicode(), 0x20u);
    }
    EXPECT_GE(tags.track, 0);
    EXPECT_LE(tags.track, 9999);
    EXPECT_GE(tags.year, 0);
    EXPECT_LE(tags.year, 9999);
    EXPECT_GE(tags.durationMs, 0);
}

QStringList filesIn(const QString& folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files);
    while (it.hasNext())
        files.append(it.next());
    files.sort();
    return files;
}

class SongTagsTest : public MusicTest {};

} // namespace

TEST(SongTags, EveryFormatFillsTheDetails)
{
    struct Case {
        const char* file;
        qint64 durationMs;
    };
    const Case cases[] = {
        {"tagged.mp3", 2038}, {"tagged.flac", 2000}, {"tagged.ogg", 2000}, {"tagged.opus", 2006},
        {"tagged.m4a", 2000}, {"tagged.wma", 2042},  {"tagged.wav", 500},  {"tagged.mp4", 2000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const auto tags = readTags(fixture(QStringLiteral("tags/") + QLatin1String(c.file)));
        ASSERT_TRUE(tags);
        EXPECT_EQ(tags->title, QStringLiteral("Tëst Sóng"));
        EXPECT_EQ(tags->artist, QStringLiteral("The Tägs"));
        EXPECT_EQ(tags->album, QStringLiteral("Fixture Álbum"));
        EXPECT_EQ(tags->track, 7);
        EXPECT_EQ(tags->year, 1999);
        EXPECT_NEAR(double(tags->durationMs), double(c.durationMs), 60.0);
    }
}

TEST(SongTags, RealWorldFilesOfTagLibraries)
{
    struct Case {
        const char* file;
        const char* title;
        const char* artist;
        const char* album;
        int track;
        int year;
    };
    const Case cases[] = {
        // ID3v2.3 with a date "2014-03-28" and a track "5/11".
        {"music-metadata-Solace.mp3", "Solace", "Amethystium", "Transience", 5, 2014},
        // ID3v2.2.
        {"mutagen-id3v22-test.mp3", "cosmic american", "Anais Mitchell", "Hymns for the Exiled", 3, 2004},
        // Vorbis comments in FLAC.
        {"tinytag-flac1sMono.flac", "track", "art", "alb", 23, 2014},
        // An ID3 chunk inside RIFF/WAVE.
        {"mutagen-silence-2s-PCM-16000-08-ID3v23.wav", "Silence", "piman / jzig", "Quod Libet Test Data", 2, 2004},
        // ID3v2 and ID3v1: the v2 values win.
        {"mutagen-silence-44-s.mp3", "Silence", "piman", "Quod Libet Test Data", 2, 2004},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const auto tags = readTags(fixture(QStringLiteral("media/") + QLatin1String(c.file)));
        ASSERT_TRUE(tags);
        EXPECT_EQ(tags->title, QString::fromUtf8(c.title));
        EXPECT_EQ(tags->artist, QString::fromUtf8(c.artist));
        EXPECT_EQ(tags->album, QString::fromUtf8(c.album));
        EXPECT_EQ(tags->track, c.track);
        EXPECT_EQ(tags->year, c.year);
        EXPECT_GT(tags->durationMs, 0);
    }
}

TEST(SongTags, BlankTagsAndFilesWithoutTagsGiveNoTexts)
{
    for (const QString& file : {QStringLiteral("tags/blank.mp3"), QStringLiteral("media/mutagen-no-tags.flac"),
                                QStringLiteral("audio/tone440-2s-44k-stereo.ogg")}) {
        SCOPED_TRACE(qPrintable(file));
        const auto tags = readTags(fixture(file));
        ASSERT_TRUE(tags);
        EXPECT_TRUE(tags->title.isNull());
        EXPECT_TRUE(tags->artist.isNull());
        EXPECT_TRUE(tags->album.isNull());
        EXPECT_GT(tags->durationMs, 0);
    }
}

TEST(SongTags, TextsAreCleanedAndCapped)
{
    EXPECT_TRUE(cleanTagText(QString()).isNull());
    EXPECT_TRUE(cleanTagText(QStringLiteral(" \t\r\n ")).isNull());
    EXPECT_EQ(cleanTagText(QString::fromUtf8("  Two\nLines\0x", 13)), QStringLiteral("Two Lines x"));
    EXPECT_EQ(cleanTagText(QString(2000, u'a')).size(), 512);
    // A surrogate pair cut by the cap is dropped whole.
    QString emoji = QString(511, u'a') + QString::fromUtf8("\xF0\x9F\x8E\xB5");
    EXPECT_EQ(cleanTagText(emoji), QString(511, u'a'));
}

// Texts come out of real tags as cleanTagText() makes them: control characters, blank texts,
// the cap, a character outside the basic plane that the cap would cut in half.
TEST_F(SongTagsTest, TagTextsFromFilesAreCleanedAndCapped)
{
    const QString copy = copyFixture(QStringLiteral("tags/tagged.flac"), QStringLiteral("t.flac"));
    const QString texts[] = {
        QStringLiteral("  Two\nLines\tand\u2028more\u00a0"),
        QStringLiteral(" \t "),
        QString(511, u'a') + QString::fromUtf8("\xF0\x9F\x8E\xB5"),
        QString(510, u'b') + QString::fromUtf8("\xF0\x9F\x8E\xB5 x"),
        QString(700, u'c'),
        QString::fromUtf8("\xF0\x9F\x8E\xB5 S\xC3\xB3ng \xE6\x9B\xB2"),
    };
    for (const QString& text : texts) {
        SCOPED_TRACE(qPrintable(text.left(20)));
        {
            TagLib::FileRef file(QFile::encodeName(copy).constData());
            ASSERT_FALSE(file.isNull());
            file.tag()->setTitle(TagLib::String(text.toUtf8().constData(), TagLib::String::UTF8));
            ASSERT_TRUE(file.save());
        }
        const auto tags = readTags(copy);
        ASSERT_TRUE(tags);
        EXPECT_EQ(tags->title, cleanTagText(text));
        EXPECT_EQ(tags->title.isNull(), cleanTagText(text).isNull());
        EXPECT_EQ(tags->album, QStringLiteral("Fixture Álbum"));
    }
}

// A file is opened for reading only: watchers see it closed without a write.
TEST_F(SongTagsTest, FilesAreOpenedForReadingOnly)
{
    const QString copy = copyFixture(QStringLiteral("tags/tagged.mp3"), QStringLiteral("w.mp3"));
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, QFile::encodeName(copy).constData(), IN_CLOSE_WRITE | IN_CLOSE_NOWRITE), 0);
    ASSERT_TRUE(readTags(copy));
    const quint32 seen = seenEvents(watch);
    EXPECT_TRUE(seen & IN_CLOSE_NOWRITE);
    EXPECT_FALSE(seen & IN_CLOSE_WRITE);
}

TEST_F(SongTagsTest, FilesThatCannotBeReadAreNotOpened)
{
    const quint64 before = tagFilesOpened();
    EXPECT_FALSE(readTags(at(QStringLiteral("missing.mp3"))));
    QDir().mkpath(at(QStringLiteral("folder.mp3")));
    EXPECT_FALSE(readTags(at(QStringLiteral("folder.mp3"))));
    ASSERT_EQ(mkfifo(at(QStringLiteral("pipe.mp3")).toUtf8().constData(), 0600), 0);
    EXPECT_FALSE(readTags(at(QStringLiteral("pipe.mp3"))));
    // Types that TagLib does not read give no details without being opened.
    const auto aac = readTags(fixture(QStringLiteral("audio/tone440-2s.aac")));
    ASSERT_TRUE(aac);
    EXPECT_TRUE(aac->isEmpty());
    EXPECT_EQ(tagFilesOpened(), before);
    EXPECT_TRUE(readTags(fixture(QStringLiteral("tags/tagged.mp3"))));
    EXPECT_EQ(tagFilesOpened(), before + 1);
}

// A video's length is its container's where TagLib cannot tell it: a format TagLib does not
// read, or an MP4 without sound. A damaged video has none, and says so in the log; a file that
// only poses as a video (a playlist with a video's name) is never followed elsewhere.
TEST_F(SongTagsTest, VideosTakeTheirLengthFromTheirContainer)
{
    struct Case {
        const char* name;
        const char* fixtureName;
        const char* as;
        qint64 durationMs;
    };
    const Case cases[] = {
        {"MP4 with sound (TagLib)", "audio/video-2s-320x180.mp4", "clip.mp4", 2000},
        {"WebM", "audio/video-2s-320x180.webm", "clip.webm", 2003},
        {"Matroska", "audio/video-2s-320x180.webm", "clip.mkv", 2003},
        {"MP4 without sound", "audio/video-3s-silent.mp4", "silent.mp4", 3000},
        {"damaged MP4", "audio/video-damaged.mp4", "damaged.mp4", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = copyFixture(QString::fromLatin1(c.fixtureName), QString::fromLatin1(c.as));
        LogCapture log;
        const auto tags = readTags(path);
        ASSERT_TRUE(tags);
        EXPECT_NEAR(double(tags->durationMs), double(c.durationMs), 30.0);
        EXPECT_EQ(log.has(QStringLiteral("music: no length of the video ") + path), c.durationMs == 0);
    }

    const QString posing = at(QStringLiteral("playlist.avi"));
    QFile file(posing);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:10,\nhttp://127.0.0.1:9/video.ts\n#EXT-X-ENDLIST\n");
    file.close();
    const auto tags = readTags(posing);
    ASSERT_TRUE(tags);
    EXPECT_EQ(tags->durationMs, 0);
}

// Every real-world and damaged file, then cut short and with bytes changed at random (from a
// fixed seed), under its own extension and with its type told by content: never a crash, and
// whatever comes back stays within what the library keeps.
TEST_F(SongTagsTest, DamagedAndMutatedFilesNeverBreakTheReader)
{
    QStringList files = filesIn(fixture(QStringLiteral("media"))) + filesIn(fixture(QStringLiteral("audio")))
        + filesIn(fixture(QStringLiteral("tags")));
    QRandomGenerator random(17);
    int variants = 0;
    for (const QString& file : files) {
        SCOPED_TRACE(qPrintable(file));
        QFile in(file);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        const QByteArray bytes = in.readAll();
        const QString extension = QFileInfo(file).suffix().toLower();
        if (const auto tags = readTags(file))
            expectSane(*tags);
        expectSane(tagsOfBytes(bytes));

        QList<QByteArray> mutated;
        for (int cut : {1, 4, 10, 64, 300, 2000})
            mutated.append(bytes.left(bytes.size() * cut / 2048 + cut));
        for (int round = 0; round < 6 && !bytes.isEmpty(); ++round) {
            QByteArray changed = bytes;
            // Changes near the start hit the tags, where the parsers are.
            const qsizetype span = std::min<qsizetype>(changed.size(), 4096);
            for (int i = 0; i < 8; ++i)
                changed[random.bounded(int(span))] = char(random.bounded(256));
            mutated.append(changed);
        }
        for (const QByteArray& variant : mutated) {
            const QString path = at(QStringLiteral("fuzz.") + (extension.isEmpty() ? QStringLiteral("bin") : extension));
            QFile out(path);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            out.write(variant);
            out.close();
            if (const auto tags = readTags(path))
                expectSane(*tags);
            expectSane(tagsOfBytes(variant));
            ++variants;
        }
    }
    EXPECT_GT(variants, 500);
}

TEST(SongTags, SongTakesTheDetailsAndKeepsTheFileNameWhereTagsAreBlank)
{
    const Song file = Song::fromFile(QStringLiteral("/m/Queen - Bohemian Rhapsody.mp3"), std::nullopt, 10);
    SongTags tags;
    tags.album = QStringLiteral("A Night at the Opera");
    tags.track = 11;
    tags.year = 1975;
    tags.durationMs = 354000;
    const Song song = file.withTags(tags);
    EXPECT_EQ(song.id(), file.id());
    EXPECT_EQ(song.title(), QStringLiteral("Bohemian Rhapsody"));
    EXPECT_EQ(song.artist(), QStringLiteral("Queen"));
    EXPECT_EQ(song.album(), tags.album);
    EXPECT_EQ(song.albumOrUnknown(), tags.album);
    EXPECT_EQ(song.track(), 11);
    EXPECT_EQ(song.year(), 1975);
    EXPECT_EQ(song.duration(), 354000ms);
    EXPECT_EQ(song.size(), 10);
    EXPECT_FALSE(file.album());
    EXPECT_TRUE(carriesTags(song, tags));
    EXPECT_FALSE(carriesTags(file, tags));

    tags.title = QStringLiteral("Bohemian Rhapsody (Remastered)");
    tags.artist = QStringLiteral("Queen & Friends");
    const Song retitled = file.withTags(tags);
    EXPECT_EQ(retitled.title(), tags.title);
    EXPECT_EQ(retitled.artistOrUnknown(), tags.artist);

    // A file without an artist in its name and a short length is a sound; an artist from the
    // tags makes it a song.
    const Song beep = Song::fromFile(QStringLiteral("/m/beep.mp3"), std::nullopt, 10);
    SongTags short_;
    short_.durationMs = 3000;
    EXPECT_TRUE(beep.withTags(short_).isSound());
    short_.artist = QStringLiteral("Someone");
    EXPECT_FALSE(beep.withTags(short_).isSound());
}

TEST_F(SongTagsTest, CacheKeepsEntriesInTheSettingsFileBesideTheSettings)
{
    KeyValueStore& store = openStore();
    ASSERT_TRUE(store.setText(QStringLiteral("music.x"), QStringLiteral("kept")));
    TagCache::Entry a{100, 1600000000000, {}};
    a.tags.title = QStringLiteral("Ünïcode 'quoted'; DROP TABLE song_tags;--");
    a.tags.album = QStringLiteral("Album");
    a.tags.track = 3;
    a.tags.year = 2001;
    a.tags.durationMs = 123456;
    const TagCache::Entry empty{5, 6, {}};
    // Numbers at their extremes: a file of 5 GB, a time before 1970, the longest length.
    TagCache::Entry extreme{5000000000, -1000, {}};
    extreme.tags.durationMs = std::numeric_limits<qint32>::max();
    extreme.tags.track = 9999;
    extreme.tags.year = 9999;
    extreme.tags.artist = a.tags.title;
    {
        TagCache cache(storePath());
        ASSERT_TRUE(cache.isOpen());
        ASSERT_TRUE(cache.put({{QStringLiteral("/m/a.mp3"), a}, {QStringLiteral("/m/b.mp3"), empty},
                               {QStringLiteral("/m/c.mp3"), extreme}}));
    }
    {
        TagCache cache(storePath());
        const auto entries = cache.readAll();
        ASSERT_EQ(entries.size(), 3);
        EXPECT_EQ(entries.value(QStringLiteral("/m/a.mp3")), a);
        EXPECT_EQ(entries.value(QStringLiteral("/m/b.mp3")), empty);
        EXPECT_EQ(entries.value(QStringLiteral("/m/c.mp3")), extreme);
        ASSERT_TRUE(cache.drop({QStringLiteral("/m/a.mp3"), QStringLiteral("/m/c.mp3")}));
        EXPECT_EQ(cache.readAll().keys(), QStringList{QStringLiteral("/m/b.mp3")});
    }
    // The settings are untouched, and a new run of the store reads them.
    EXPECT_EQ(openStore().text(QStringLiteral("music.x")).value, QStringLiteral("kept"));
    EXPECT_EQ(openStore().keys(), QStringList{QStringLiteral("music.x")});
}

TEST_F(SongTagsTest, OlderOrDamagedCacheRowsAreDroppedOrIgnored)
{
    openStore();
    const QString file = copyFixture(QStringLiteral("tags/tagged.flac"), QStringLiteral("m/x.flac"));
    {
        // The one-row-per-file table of earlier versions, and a damaged folder row.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(storePath()).constData(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE song_tags (path TEXT PRIMARY KEY, size INTEGER); "
                                   "INSERT INTO song_tags VALUES ('/m/a.mp3', 1)", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
    TagCache cache(storePath());
    ASSERT_TRUE(cache.isOpen());
    EXPECT_TRUE(cache.readAll().isEmpty());
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(storePath()).constData(), &db), SQLITE_OK);
        sqlite3_stmt* s = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT count(*) FROM sqlite_master WHERE name = 'song_tags'", -1, &s, nullptr), SQLITE_OK);
        ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
        EXPECT_EQ(sqlite3_column_int(s, 0), 0);
        sqlite3_finalize(s);
        const QByteArray folder = at(QStringLiteral("m")).toUtf8();
        // Too many texts; a file name cut short.
        for (const QByteArray& row : {QByteArray::fromHex("01ffffff7f"), QByteArray::fromHex("01000000000100000005007821666c")}) {
            ASSERT_EQ(sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO song_tag_folders VALUES (?, ?)", -1, &s, nullptr), SQLITE_OK);
            sqlite3_bind_text(s, 1, folder.constData(), int(folder.size()), SQLITE_TRANSIENT);
            sqlite3_bind_blob(s, 2, row.constData(), int(row.size()), SQLITE_TRANSIENT);
            EXPECT_EQ(sqlite3_step(s), SQLITE_DONE);
            sqlite3_finalize(s);
            // The damaged row gives nothing; the file is read, and its entry replaces the row.
            const ScanResult scanned = scanFolders({at(QStringLiteral("m"))}, storePath());
            ASSERT_EQ(scanned.songs.size(), 1);
            EXPECT_FALSE(scanned.songs[0].detailsRead());
            const quint64 opened = tagFilesOpened();
            EXPECT_EQ(runTagPass(scanned.songs, TagPassOptions{storePath()}).size(), 1);
            EXPECT_EQ(tagFilesOpened() - opened, 1u);
            EXPECT_TRUE(TagCache(storePath()).readAll().contains(file));
        }
        sqlite3_close(db);
    }
}

namespace {

// Sets one folder's packed row as it is stored.
void setFolderRow(const QString& store, const QString& folder, const QByteArray& row)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(store).constData(), &db), SQLITE_OK);
    sqlite3_stmt* s = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO song_tag_folders VALUES (?, ?)", -1, &s, nullptr), SQLITE_OK);
    const QByteArray key = folder.toUtf8();
    sqlite3_bind_text(s, 1, key.constData(), int(key.size()), SQLITE_TRANSIENT);
    sqlite3_bind_blob(s, 2, row.constData(), int(row.size()), SQLITE_TRANSIENT);
    EXPECT_EQ(sqlite3_step(s), SQLITE_DONE);
    sqlite3_finalize(s);
    sqlite3_close(db);
}

QByteArray folderRow(const QString& store, const QString& folder)
{
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(QFile::encodeName(store).constData(), &db), SQLITE_OK);
    sqlite3_stmt* s = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, "SELECT files FROM song_tag_folders WHERE folder = ?", -1, &s, nullptr), SQLITE_OK);
    const QByteArray key = folder.toUtf8();
    sqlite3_bind_text(s, 1, key.constData(), int(key.size()), SQLITE_TRANSIENT);
    QByteArray row;
    if (sqlite3_step(s) == SQLITE_ROW)
        row = QByteArray(static_cast<const char*>(sqlite3_column_blob(s, 0)), sqlite3_column_bytes(s, 0));
    sqlite3_finalize(s);
    sqlite3_close(db);
    return row;
}

} // namespace

// Rows of the earlier fixed-size layout are still read, and rewritten densely when their
// folder changes; a dense row damaged in any way gives nothing, and its files are read again.
TEST_F(SongTagsTest, OlderLayoutRowsAreReadAndDamagedDenseRowsIgnored)
{
    openStore();
    const QString file = copyFixture(QStringLiteral("tags/tagged.flac"), QStringLiteral("m/x.flac"));
    const QString folder = at(QStringLiteral("m"));
    const QFileInfo info(file);
    QByteArray older;
    const auto put = [&older](auto value) {
        const auto little = qToLittleEndian(value);
        older.append(reinterpret_cast<const char*>(&little), sizeof little);
    };
    put(quint8(1));
    put(quint32(1)); // one text
    put(quint32(10));
    for (QChar c : QStringLiteral("Old Layout"))
        put(quint16(c.unicode()));
    put(quint32(1)); // one file
    put(quint16(6));
    older.append("x.flac");
    put(qint64(info.size()));
    put(qint64(info.lastModified().toMSecsSinceEpoch()));
    for (qint32 text : {0, -1, -1})
        put(text);
    put(qint32(1234));
    put(qint16(3));
    put(qint16(2001));
    { TagCache makesTheTable(storePath()); }
    setFolderRow(storePath(), folder, older);

    quint64 opened = tagFilesOpened();
    ScanResult scanned = scanFolders({folder}, storePath());
    ASSERT_EQ(scanned.songs.size(), 1);
    EXPECT_TRUE(scanned.songs[0].detailsRead());
    EXPECT_EQ(scanned.songs[0].title(), QStringLiteral("Old Layout"));
    EXPECT_EQ(scanned.songs[0].duration(), 1234ms);
    EXPECT_EQ(scanned.songs[0].track(), 3);
    EXPECT_EQ(scanned.songs[0].year(), 2001);
    EXPECT_EQ(tagFilesOpened(), opened);

    // A change in the folder rewrites its row densely, with the older entry kept.
    TagCache::Entry other{7, 1700000000123, {}};
    other.tags.album = QStringLiteral("Other");
    ASSERT_TRUE(TagCache(storePath()).put({{at(QStringLiteral("m/y.mp3")), other}}));
    const QByteArray dense = folderRow(storePath(), folder);
    ASSERT_FALSE(dense.isEmpty());
    EXPECT_EQ(dense[0], char(3));
    EXPECT_LT(dense.size(), older.size() + 60);
    const auto entries = TagCache(storePath()).readAll();
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[file].tags.title, QStringLiteral("Old Layout"));
    EXPECT_EQ(entries[file].size, info.size());
    EXPECT_EQ(entries[file].modifiedMs, info.lastModified().toMSecsSinceEpoch());
    EXPECT_EQ(entries[at(QStringLiteral("m/y.mp3"))], other);

    // Cut short, a byte too many, a varint that never ends, a text number past the texts,
    // a year past 9999 (the last file's year, before its loudness flags, made larger).
    QByteArray hugeYear = dense;
    hugeYear.chop(2);
    hugeYear.append("\xff\x7f\x00", 3);
    const QByteArray damaged[] = {
        dense.chopped(1),
        dense + QByteArray(1, '\0'),
        QByteArray::fromHex("02ffffffffffffffffffffff01"),
        QByteArray::fromHex("02000106782e666c61630100050000000000"),
        hugeYear,
    };
    for (const QByteArray& row : damaged) {
        SCOPED_TRACE(row.toHex().toStdString());
        setFolderRow(storePath(), folder, row);
        scanned = scanFolders({folder}, storePath());
        ASSERT_EQ(scanned.songs.size(), 1);
        EXPECT_FALSE(scanned.songs[0].detailsRead());
        EXPECT_TRUE(TagCache(storePath()).readAll().isEmpty());
        opened = tagFilesOpened();
        EXPECT_EQ(runTagPass(scanned.songs, TagPassOptions{storePath()}).size(), 1);
        EXPECT_EQ(tagFilesOpened() - opened, 1u);
        EXPECT_EQ(TagCache(storePath()).readAll().value(file).tags.title, QStringLiteral("Tëst Sóng"));
    }
}

TEST_F(SongTagsTest, CacheOverADamagedFileKeepsNothing)
{
    const QString damaged = touch(QStringLiteral("damaged.sqlite"), 4096);
    TagCache cache(damaged);
    EXPECT_FALSE(cache.isOpen());
    EXPECT_TRUE(cache.readAll().isEmpty());
    EXPECT_FALSE(cache.put({{QStringLiteral("/m/a.mp3"), TagCache::Entry{}}}));
    TagCache none{QString()};
    EXPECT_FALSE(none.isOpen());
}

TEST_F(SongTagsTest, PassReadsEachFileOnceAndAgainWhenItChanged)
{
    openStore(); // the settings file exists, as in the program
    const QString tagged = copyFixture(QStringLiteral("tags/tagged.flac"), QStringLiteral("m/x - y.flac"));
    const QString blank = copyFixture(QStringLiteral("tags/blank.mp3"), QStringLiteral("m/Band - Name.mp3"));
    const QString plain = copyFixture(QStringLiteral("audio/tone440-2s.aac"), QStringLiteral("m/plain.aac"));
    const QString gone = copyFixture(QStringLiteral("tags/tagged.ogg"), QStringLiteral("m/gone.ogg"));
    const TagPassOptions options{storePath(), true, 1000};

    QList<Song> songs = scanFolders({at(QStringLiteral("m"))}).songs;
    ASSERT_EQ(songs.size(), 4);
    quint64 opened = tagFilesOpened();
    QList<TagBatch> batches = runTagPass(songs, options);
    // The aac file is of a type TagLib does not read: the pass leaves it alone.
    EXPECT_EQ(tagFilesOpened() - opened, 3u);
    ASSERT_EQ(batches.size(), 1);
    EXPECT_EQ(batches[0].read, 3);
    EXPECT_EQ(batches[0].toRead, 3);
    QHash<QString, Song> updated;
    for (const Song& song : batches[0].songs)
        updated.insert(song.id(), song);
    // The blank tags leave the file name's title and artist, but bring the length.
    ASSERT_TRUE(updated.contains(blank));
    EXPECT_EQ(updated[blank].title(), QStringLiteral("Name"));
    EXPECT_EQ(updated[blank].artist(), QStringLiteral("Band"));
    EXPECT_GT(updated[blank].duration(), 0ms);
    EXPECT_EQ(updated[tagged].title(), QStringLiteral("Tëst Sóng"));
    EXPECT_EQ(updated[tagged].album(), QStringLiteral("Fixture Álbum"));
    EXPECT_FALSE(updated.contains(plain)); // nothing to show

    // A second run (a new start): no file is opened, the details come from the cache.
    QFile::remove(gone);
    songs = scanFolders({at(QStringLiteral("m"))}).songs;
    opened = tagFilesOpened();
    batches = runTagPass(songs, options);
    EXPECT_EQ(tagFilesOpened(), opened);
    ASSERT_EQ(batches.size(), 1);
    EXPECT_EQ(batches[0].toRead, 0);
    EXPECT_EQ(batches[0].songs.size(), 2);
    // The entry of the file that is gone was dropped.
    EXPECT_FALSE(TagCache(storePath()).readAll().contains(gone));

    // A start lists the songs with the details of unchanged files from the cache: no file is
    // opened, and the pass after it has nothing to read. A folder whose cached files are
    // not all found is named for tidying.
    copyFixture(QStringLiteral("tags/tagged.ogg"), QStringLiteral("m/gone.ogg"));
    runTagPass(scanFolders({at(QStringLiteral("m"))}).songs, options);
    QFile::remove(gone);
    opened = tagFilesOpened();
    const ScanResult started = scanFolders({at(QStringLiteral("m"))}, storePath());
    EXPECT_EQ(tagFilesOpened(), opened);
    ASSERT_EQ(started.songs.size(), 3);
    for (const Song& song : started.songs) {
        EXPECT_EQ(song.detailsRead(), song.id() != plain) << qPrintable(song.id());
        EXPECT_EQ(song.title(), updated.value(song.id(), song).title());
        EXPECT_EQ(song.album(), updated.value(song.id(), song).album());
        EXPECT_EQ(song.duration(), updated.value(song.id(), song).duration());
    }
    EXPECT_EQ(started.staleDetailFolders, QStringList{at(QStringLiteral("m"))});
    // Every song of a type TagLib reads came with its details (the aac file has none to read).
    EXPECT_TRUE(started.detailsComplete);
    EXPECT_FALSE(scanFolders({at(QStringLiteral("m"))}).detailsComplete); // no cache
    TagPassOptions afterStart{storePath()};
    afterStart.staleFolders = started.staleDetailFolders;
    EXPECT_TRUE(runTagPass(started.songs, afterStart).isEmpty());
    EXPECT_EQ(tagFilesOpened(), opened);
    EXPECT_FALSE(TagCache(storePath()).readAll().contains(gone));
    EXPECT_EQ(TagCache(storePath()).readAll().size(), 2);
    EXPECT_TRUE(scanFolders({at(QStringLiteral("m"))}, storePath()).staleDetailFolders.isEmpty());

    // Songs that already show their details give nothing new.
    QList<Song> shown;
    for (const Song& song : songs)
        shown.append(updated.value(song.id(), song));
    opened = tagFilesOpened();
    EXPECT_TRUE(runTagPass(shown, options).isEmpty());
    EXPECT_EQ(tagFilesOpened(), opened);
    // Songs that a scan said came complete are not looked at again.
    TagPassOptions completed{storePath()};
    completed.lookedAt = songs.size();
    EXPECT_TRUE(runTagPass(songs, completed).isEmpty());
    EXPECT_EQ(tagFilesOpened(), opened);

    // A rewritten file is read again.
    copyFixture(QStringLiteral("tags/tagged.mp3"), QStringLiteral("m/Band - Name.mp3"));
    EXPECT_FALSE(scanFolders({at(QStringLiteral("m"))}, storePath()).detailsComplete);
    songs = scanFolders({at(QStringLiteral("m"))}).songs;
    opened = tagFilesOpened();
    batches = runTagPass(songs, options);
    EXPECT_EQ(tagFilesOpened() - opened, 1u);
    bool found = false;
    for (const TagBatch& batch : batches) {
        for (const Song& song : batch.songs) {
            if (song.id() == blank) {
                found = true;
                EXPECT_EQ(song.title(), QStringLiteral("Tëst Sóng"));
            }
        }
    }
    EXPECT_TRUE(found);
}

TEST(SongTags, EqualTextsAreSharedAcrossSongs)
{
    SongTags a;
    a.album = QStringLiteral("Shared Album");
    a.artist = QStringLiteral("Shared Artist");
    SongTags b;
    b.album = QString(QStringLiteral("Shared Album")); // a copy of its own
    b.artist = QStringLiteral("Shared ") + QStringLiteral("Artist");
    const SongTags x = sharedTexts(a);
    const SongTags y = sharedTexts(b);
    EXPECT_EQ(x.album.constData(), y.album.constData());
    EXPECT_EQ(x.artist.constData(), y.artist.constData());
}
