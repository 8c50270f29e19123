// The library's records: what a file name says about a song, the kind rules that depend
// only on the song, the sound-folder rule against its defining expression, and the stored
// form of per-song sound settings.
#include "details/tag_reader.h"
#include "library/song.h"

#include "test_support.h"

#include <QJsonDocument>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

using namespace zedaz;

namespace {

// One row of the file-name table. The artist is optional, not just an empty string, because a name
// with no artist part must give no value at all.
struct NameCase {
    const char* name;
    QString path;
    QString title;
    std::optional<QString> artist;
    QString extension;
    bool isVideo;
};

} // namespace

TEST(Song, FromFileReadsTheFileName)
{
    // The rows fix the split rule: the base name is cut at the first " - " that has something
    // before it, so "A - B - C" gives artist "A" and title "B - C", while " - Intro" stays whole.
    // Neither half is trimmed. The extension is lower-cased, and a dot at the very start of the
    // name does not begin one. Both slash kinds end a folder, even when mixed in one path.
    const NameCase cases[] = {
        {"artist and title", QStringLiteral("C:\\Music\\Queen - Bohemian Rhapsody.mp3"),
         QStringLiteral("Bohemian Rhapsody"), QStringLiteral("Queen"), QStringLiteral("mp3"), false},
        {"separator first keeps the base", QStringLiteral("/m/ - Intro.mp3"), QStringLiteral(" - Intro"),
         std::nullopt, QStringLiteral("mp3"), false},
        {"leading dot only", QStringLiteral("/m/.hidden"), QStringLiteral(".hidden"), std::nullopt, QString(), false},
        {"no dot", QStringLiteral("/m/README"), QStringLiteral("README"), std::nullopt, QString(), false},
        {"first separator splits", QStringLiteral("/m/A - B - C.flac"), QStringLiteral("B - C"),
         QStringLiteral("A"), QStringLiteral("flac"), false},
        {"not trimmed", QStringLiteral("/m/ A  -  B .ogg"), QStringLiteral(" B "), QStringLiteral(" A "),
         QStringLiteral("ogg"), false},
        {"upper-case video", QStringLiteral("/m/Clip.MP4"), QStringLiteral("Clip"), std::nullopt,
         QStringLiteral("mp4"), true},
        {"mixed separators", QStringLiteral("C:/a\\b/Ärger - Ünïcode.Wav"), QStringLiteral("Ünïcode"),
         QStringLiteral("Ärger"), QStringLiteral("wav"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Song song = Song::fromFile(c.path);
        EXPECT_EQ(song.title(), c.title);
        EXPECT_EQ(song.artist(), c.artist);
        EXPECT_EQ(song.extension(), c.extension);
        EXPECT_EQ(song.isVideo(), c.isVideo);
        // With no URI given, the path doubles as the id.
        EXPECT_EQ(song.id(), c.path);
        EXPECT_EQ(song.path(), c.path);
        EXPECT_FALSE(song.uri());
        EXPECT_FALSE(song.album());
        EXPECT_EQ(song.duration().count(), 0);
        EXPECT_EQ(song.track(), 0);
        EXPECT_EQ(song.year(), 0);
        EXPECT_FALSE(song.added());
    }
}

TEST(Song, SizeComesFromTheFileAndZeroWhenMissing)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.mp3"));
    // The file is closed before it is measured, since QFile buffers writes and the 1234 bytes
    // might not yet be on disk.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(1234, 'x'));
    file.close();
    EXPECT_EQ(Song::fromFile(path).size(), 1234);
    EXPECT_EQ(Song::fromFile(dir.filePath(QStringLiteral("missing.mp3"))).size(), 0);
}

TEST(Song, UriSongHasNoPathAndTakesTheUriAsId)
{
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(1700000000000);
    // The path given beside a URI serves only for its file name: the title is still read from it,
    // but neither path nor folder is kept.
    const Song song = Song::fromFile(QStringLiteral("/x/Artist - Name.mp3"), when, QStringLiteral("content://1"));
    EXPECT_EQ(song.id(), QStringLiteral("content://1"));
    EXPECT_FALSE(song.path());
    EXPECT_EQ(song.uri(), QStringLiteral("content://1"));
    EXPECT_FALSE(song.folder());
    EXPECT_EQ(song.title(), QStringLiteral("Name"));
    EXPECT_EQ(song.added(), when);
    EXPECT_EQ(song.size(), 0);
}

TEST(Song, FolderAndUnknownNames)
{
    EXPECT_EQ(Song::fromFile(QStringLiteral("C:\\Music\\a.mp3")).folder(), QStringLiteral("C:\\Music"));
    // A separator at the very start leaves nothing before it, so the song has no folder, just as
    // when there is no separator. "x/a.mp3" has one character before it and gives "x".
    EXPECT_EQ(Song::fromFile(QStringLiteral("/a.mp3")).folder(), std::nullopt);
    EXPECT_EQ(Song::fromFile(QStringLiteral("a.mp3")).folder(), std::nullopt);
    EXPECT_EQ(Song::fromFile(QStringLiteral("x/a.mp3")).folder(), QStringLiteral("x"));
    EXPECT_EQ(Song::fromFile(QStringLiteral("/m/a.mp3")).artistOrUnknown(), QStringLiteral("Unknown artist"));
    // Three spaces precede the dash, so the separator is found at index 2 and the artist is two
    // spaces. A blank artist counts as unknown, not only a missing one.
    EXPECT_EQ(Song::fromFile(QStringLiteral("/m/   - a.mp3")).artistOrUnknown(), QStringLiteral("Unknown artist"));
    EXPECT_EQ(Song::fromFile(QStringLiteral("/m/Me - a.mp3")).artistOrUnknown(), QStringLiteral("Me"));
    EXPECT_EQ(Song::fromFile(QStringLiteral("/m/a.mp3")).albumOrUnknown(), QStringLiteral("Unknown album"));
}

TEST(Song, SoundFolders)
{
    // A sound folder must be a whole path component with a separator on both sides. So
    // "Ringtones/x.mp3" fails for want of a leading one, "/sd/Alarms" for want of a trailing one,
    // and "My Ringtones" because the match cannot start mid-name.
    const struct {
        const char* path;
        bool sound;
    } cases[] = {
        {"C:\\Users\\Me\\Call Recordings\\x.mp3", true},
        {"/home/me/Recordings.mp3", false},
        {"/home/me/Music/Recordings.mp3", false},
        {"/home/me/RECORDING/x.mp3", true},
        {"/sd/WhatsApp/Media/WhatsApp Audio/x.opus", true},
        {"/sd/whatsapp business audio/x.opus", true},
        {"/sd/Voice/x.m4a", true},
        {"/sd/Voice /x.m4a", true},
        {"/sd/VoiceMemos/x.m4a", true},
        {"/sd/Voice  Memos/x.m4a", false},
        {"/sd/Ringtones/x.mp3", true},
        {"/sd/My Ringtones/x.mp3", false},
        {"Ringtones/x.mp3", false},
        {"/sd/Telegram Audio/x.ogg", true},
        {"/sd/Alarms", false},
        {"/sd/podcasts\\a.mp3", true},
        {"/sd/Aud\u0131obooks/x.mp3", false},
        {"/sd/\u212Alarms/x.mp3", false},
        {"/sd/Notifications//x.mp3", true},
    };
    // In "voice ?(...)?" the space and the second word are optional independently, so "Voice",
    // "Voice " and "VoiceMemos" all match, but two spaces do not. The WhatsApp part may span any
    // characters except a separator, which keeps the match inside one folder name.
    const QRegularExpression rule(
        QStringLiteral(R"([\\/](recordings?|voice ?(recorder|memos?|notes?)?|sound ?recorder|call ?recordings?|whatsapp[^\\/]*audio|ringtones?|notifications?|alarms?|podcasts?|audiobooks?|telegram audio)[\\/])"),
        QRegularExpression::CaseInsensitiveOption);
    for (const auto& c : cases) {
        const QString path = QString::fromUtf8(c.path);
        SCOPED_TRACE(c.path);
        // The first check ties the function to the expression; the second ties the song to the
        // table, so an error shared by function and expression would still show.
        EXPECT_EQ(inSoundFolder(path), rule.match(path).hasMatch());
        EXPECT_EQ(Song::fromFile(path).isSound(), c.sound);
    }
}

// The details of songs live in pooled blocks: songs made on several threads at once, copied,
// and let go on others keep their own details, and blocks given back serve the next songs.
TEST(Song, DetailsMadeAndLetGoOnManyThreadsAtOnce)
{
    constexpr int threads = 4;
    constexpr int songs = 20000;
    // Sized up front and never resized, so each thread can work on its own element without a lock.
    std::vector<QList<Song>> made(threads);
    std::vector<std::thread> makers;
    for (int t = 0; t < threads; ++t) {
        // The index is captured by value because the loop changes it while the threads run.
        makers.emplace_back([&made, t] {
            SongTags tags;
            tags.album = QStringLiteral("Album %1").arg(t);
            for (int i = 0; i < songs; ++i) {
                tags.track = i % 100 + 1;
                made[t].append(Song::fromFile(QStringLiteral("/m/%1/%2.mp3").arg(t).arg(i), std::nullopt, 0).withTags(tags));
            }
        });
    }
    // Every maker must finish before the lists are handed over; the joins also make their writes
    // visible to the next threads.
    for (std::thread& maker : makers)
        maker.join();
    makers.clear();
    // Each list is checked and let go on another thread while new songs are made.
    std::vector<int> wrong(threads, 0);
    for (int t = 0; t < threads; ++t) {
        makers.emplace_back([&made, &wrong, t] {
            // The shift by one gives each list exactly one new owner, never its maker: with 4
            // threads, thread 0 takes list 1 and thread 3 takes list 0.
            QList<Song> mine = std::move(made[(t + 1) % threads]);
            const int owner = (t + 1) % threads;
            for (int i = 0; i < songs; ++i) {
                const Song& song = mine[i];
                if (song.album() != QStringLiteral("Album %1").arg(owner) || song.track() != i % 100 + 1)
                    ++wrong[t];
            }
            // Letting the songs go here, before making new ones, gives the next loop the chance to
            // receive used blocks.
            mine.clear();
            SongTags tags;
            tags.year = 1990 + t;
            for (int i = 0; i < songs / 4; ++i) {
                const Song again = Song::fromFile(QStringLiteral("/n/%1.mp3").arg(i), std::nullopt, 0).withTags(tags);
                // These songs were given a year but no album, so an album here would be left over
                // from an earlier song.
                if (again.year() != 1990 + t || again.album().has_value())
                    ++wrong[t];
            }
        });
    }
    for (std::thread& maker : makers)
        maker.join();
    // Each thread counts its mismatches in its own slot, so the test passes only when all four
    // slots are still zero.
    EXPECT_EQ(std::count(wrong.begin(), wrong.end(), 0), threads);
}

TEST(SongSound, JsonRoundTripAndLenientNumbers)
{
    const SongSound sound{true, {100, -50, 0}, 300};
    const auto back = SongSound::fromJson(sound.toJson());
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, sound);
    // QJsonObject keeps its keys sorted, hence "a", "l", "on" whatever the order of insertion.
    EXPECT_EQ(QJsonDocument(sound.toJson()).toJson(QJsonDocument::Compact), QByteArray(R"({"a":300,"l":[100,-50,0],"on":true})"));

    // An "on" that is not a JSON boolean reads as false without failing the whole record, and
    // fractions are cut off, not rounded: 100.7 becomes 100 and 200.9 becomes 200.
    const auto lenient = SongSound::fromJson(
        QJsonDocument::fromJson(R"({"on":"true","l":[100.7,-50],"a":200.9})").object());
    ASSERT_TRUE(lenient);
    EXPECT_FALSE(lenient->on);
    EXPECT_EQ(lenient->levels, (QList<int>{100, -50}));
    EXPECT_EQ(lenient->amplifyMb, 200);

    // Missing keys take their defaults, so an empty object is a valid record.
    const auto empty = SongSound::fromJson(QJsonObject());
    ASSERT_TRUE(empty);
    EXPECT_EQ(*empty, SongSound());

    // A key that is present with the wrong type rejects the record, and a single non-number among
    // the levels is enough.
    for (const char* bad : {R"({"l":"x"})", R"({"l":[1,"2"]})", R"({"a":"5"})", R"({"a":[]})"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(SongSound::fromJson(QJsonDocument::fromJson(bad).object()));
    }
    // A number too large for int is held at the maximum; a plain cast from such a double would be
    // undefined.
    EXPECT_EQ(SongSound::fromJson(QJsonDocument::fromJson(R"({"a":1e300})").object())->amplifyMb,
              std::numeric_limits<int>::max());
}

TEST(SongSound, CopyWithReplacesOnlyWhatIsGiven)
{
    // The arguments of copyWith run opposite to the braces: amplification, levels, then on. A
    // nullopt keeps the old value, which lets false be passed as a real replacement.
    const SongSound sound{true, {1, 2}, 300};
    EXPECT_EQ(sound.copyWith(500), (SongSound{true, {1, 2}, 500}));
    EXPECT_EQ(sound.copyWith(std::nullopt, QList<int>{7}), (SongSound{true, {7}, 300}));
    EXPECT_EQ(sound.copyWith(std::nullopt, std::nullopt, false), (SongSound{false, {1, 2}, 300}));
}

TEST(Enumerations, TextsAndNames)
{
    EXPECT_EQ(label(PlayMode::random), QStringLiteral("Random song, never stop"));
    EXPECT_EQ(shortLabel(PlayMode::stopAtEnd), QStringLiteral("Stop at end"));
    // Each mode must survive the trip through its name and back, so two modes cannot share a name.
    // An unknown name gives no mode instead of a default.
    for (PlayMode mode : allPlayModes)
        EXPECT_EQ(playModeNamed(name(mode)), mode);
    EXPECT_FALSE(playModeNamed(QStringLiteral("repeat")));
    EXPECT_EQ(plainWord(SongOrder::title), QStringLiteral("A \u2192 Z"));
    EXPECT_EQ(reversedWord(SongOrder::lastPlayed), QStringLiteral("Oldest"));
    EXPECT_EQ(label(SongOrder::added), QStringLiteral("Download date"));
}
