// How loud songs are: ReplayGain and R128 values read from real files of every tag format,
// kept in the tag cache (rows of earlier layouts still load), and the loudness pass that
// measures the songs without values once, opens files only for reading, goes on past damaged
// files and measures a rewritten file again.
#include "music_test_support.h"
#include "noise_songs.h"

#include "details/tag_cache.h"
#include "details/tag_pass.h"
#include "details/tag_reader.h"
#include "library/library_scan.h"
#include "library/song_data.h"
#include "sound/loudness_pass.h"

#include <QFile>

#include <sys/inotify.h>
#include <taglib/apetag.h>
#include <taglib/mp4file.h>
#include <taglib/mp4tag.h>
#include <taglib/mpegfile.h>
#include <unistd.h>

using namespace zedaz;
using namespace zedaz::test;

namespace {

constexpr qint16 none = SongLoudness::none;

class LoudnessTest : public MusicTest {
protected:
    // The songs of a folder with their details read (through the cache in the store's file).
    QList<Song> scannedAndRead(const QString& folder)
    {
        QList<Song> songs = scanFolders({folder}, storePath()).songs;
        QHash<QString, Song> updated;
        for (const TagBatch& batch : runTagPass(songs, TagPassOptions{storePath()}))
            for (const Song& song : batch.songs)
                updated.insert(song.id(), song);
        for (Song& song : songs)
            song = updated.value(song.id(), song);
        return songs;
    }

    static const Song& named(const QList<Song>& songs, const QString& name)
    {
        static const Song missing;
        for (const Song& song : songs)
            if (song.id().endsWith(u'/' + name))
                return song;
        ADD_FAILURE() << "no song " << name.toStdString();
        return missing;
    }

    // The updates of all batches of a loudness pass.
    static QHash<QString, LoudnessUpdate> measured(const QList<Song>& songs, const LoudnessPassOptions& options)
    {
        QHash<QString, LoudnessUpdate> all;
        for (const LoudnessBatch& batch : runLoudnessPass(songs, options))
            all.insert(batch.updates);
        return all;
    }
};

// The loudness of a file as a row of levels, for tables of expected values.
std::array<qint16, 3> levelsOf(const SongLoudness& loudness)
{
    return {loudness.track, loudness.trackPeak, loudness.album};
}

} // namespace

TEST(ReplayGainTexts, GainsPeaksAndR128Values)
{
    const std::pair<const char*, std::optional<double>> gains[] = {
        {"-7.03 dB", -7.03}, {"+2,5 dB", 2.5},  {" 3.1 ", 3.1},   {"\u22121.5 dB", -1.5}, {"-4.00 DB", -4.0},
        {"dB", std::nullopt}, {"", std::nullopt}, {"nan", std::nullopt}, {"120 dB", std::nullopt}, {"loud", std::nullopt},
    };
    for (const auto& [text, expected] : gains) {
        SCOPED_TRACE(text);
        const std::optional<double> gain = replayGainDecibels(QString::fromUtf8(text));
        ASSERT_EQ(gain.has_value(), expected.has_value());
        if (expected) {
            EXPECT_NEAR(*gain, *expected, 1e-9);
        }
    }
    EXPECT_NEAR(*replayGainPeakDecibels(QStringLiteral("1.000000")), 0.0, 1e-9);
    EXPECT_NEAR(*replayGainPeakDecibels(QStringLiteral("0.5")), -6.0206, 1e-3);
    for (const char* bad : {"0", "-1", "abc", "inf"})
        EXPECT_FALSE(replayGainPeakDecibels(QString::fromLatin1(bad))) << bad;
    EXPECT_NEAR(*r128GainDecibels(QStringLiteral("-512")), -2.0, 1e-9);
    EXPECT_NEAR(*r128GainDecibels(QStringLiteral(" 256 ")), 1.0, 1e-9);
    for (const char* bad : {"1.5", "40000", "", "-3 dB"})
        EXPECT_FALSE(r128GainDecibels(QString::fromLatin1(bad))) << bad;
    EXPECT_EQ(SongLoudness::level(-1e9), SongLoudness::lowest);
    EXPECT_EQ(SongLoudness::level(std::nan("")), none);
}

// ID3v2 TXXX frames (MP3), Vorbis comments (FLAC, Ogg) and OpusTags R128 gains as ffmpeg
// writes them; MP4 freeform atoms and an MP3's APE tag as TagLib writes them.
TEST_F(LoudnessTest, ReplayGainIsReadFromEveryTagFormat)
{
    const QString m4a = copyFixture(QStringLiteral("audio/tone440-2s.m4a"), QStringLiteral("rg.m4a"));
    {
        TagLib::MP4::File file(QFile::encodeName(m4a).constData());
        ASSERT_TRUE(file.isValid());
        file.tag()->setItem("----:com.apple.iTunes:replaygain_track_gain", TagLib::StringList("-3.50 dB"));
        file.tag()->setItem("----:com.apple.iTunes:replaygain_track_peak", TagLib::StringList("0.500000"));
        ASSERT_TRUE(file.save());
    }
    const QString ape = copyFixture(QStringLiteral("audio/tone440-2s-44k-stereo.mp3"), QStringLiteral("ape.mp3"));
    {
        TagLib::MPEG::File file(QFile::encodeName(ape).constData());
        ASSERT_TRUE(file.isValid());
        file.APETag(true)->addValue("REPLAYGAIN_TRACK_GAIN", "+2,00 dB");
        file.APETag(true)->addValue("REPLAYGAIN_ALBUM_GAIN", "+1.00 dB");
        ASSERT_TRUE(file.save(TagLib::MPEG::File::APE, TagLib::File::StripOthers));
    }
    struct Case {
        QString path;
        std::array<qint16, 3> levels; // track, track peak, album
    };
    // ReplayGain is relative to -18 LUFS, R128 gains to -23 LUFS.
    const std::array<qint16, 3> replayGain{-1450, -602, -1600};
    const Case cases[] = {
        {fixture(QStringLiteral("loudness/replaygain.mp3")), replayGain},
        {fixture(QStringLiteral("loudness/replaygain.flac")), replayGain},
        {fixture(QStringLiteral("loudness/replaygain.ogg")), replayGain},
        {fixture(QStringLiteral("loudness/r128.opus")), {-1950, none, -2100}},
        {m4a, {-1450, -602, none}},
        {ape, {-2000, none, -1900}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const std::optional<SongTags> tags = readTags(c.path);
        ASSERT_TRUE(tags);
        EXPECT_EQ(tags->loudness.source, SongLoudness::Source::tags);
        EXPECT_EQ(levelsOf(tags->loudness), c.levels);
    }
    // Files without values were looked at all the same.
    const std::optional<SongTags> plain = readTags(fixture(QStringLiteral("tags/tagged.flac")));
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->loudness.source, SongLoudness::Source::untagged);
    EXPECT_FALSE(plain->loudness.known());
}

TEST_F(LoudnessTest, TheCacheKeepsLoudnessAndStillReadsRowsWithoutIt)
{
    openStore();
    TagCache::Entry entry{100, 1700000000000, {}};
    entry.tags.title = QStringLiteral("Loud");
    entry.tags.loudness = SongLoudness{-1234, -56, -1500, SongLoudness::Source::measured};
    TagCache::Entry failed{200, 1700000000500, {}};
    failed.tags.loudness.source = SongLoudness::Source::failed;
    const QString a = at(QStringLiteral("m/a.flac")), b = at(QStringLiteral("m/b.mp3"));
    ASSERT_TRUE(TagCache(storePath()).put({{a, entry}, {b, failed}}));
    const QByteArray row = TagCache(storePath()).folderRow(at(QStringLiteral("m")));
    ASSERT_FALSE(row.isEmpty());
    EXPECT_EQ(row[0], char(3));
    const QHash<QString, TagCache::Entry> all = TagCache(storePath()).readAll();
    EXPECT_EQ(all.value(a), entry);
    EXPECT_EQ(all.value(b), failed);

    // The fuzzer's seeds: one of this layout, one of the layout before, which loads with its
    // loudness unknown.
    QFile seed(fixture(QStringLiteral("cache_rows/loudness.row")));
    ASSERT_TRUE(seed.open(QIODevice::ReadOnly));
    const auto seeded = TagCache::entriesOf(seed.readAll());
    ASSERT_EQ(seeded.size(), 2);
    EXPECT_EQ(seeded[0].second.tags.loudness, (SongLoudness{-1234, -56, -1500, SongLoudness::Source::measured}));
    EXPECT_EQ(seeded[1].second.tags.loudness.source, SongLoudness::Source::failed);
    QFile older(fixture(QStringLiteral("cache_rows/dense.row")));
    ASSERT_TRUE(older.open(QIODevice::ReadOnly));
    const QByteArray olderRow = older.readAll();
    ASSERT_EQ(olderRow[0], char(2));
    const auto entries = TagCache::entriesOf(olderRow);
    ASSERT_FALSE(entries.isEmpty());
    for (const auto& [name, held] : entries)
        EXPECT_EQ(held.tags.loudness, SongLoudness{}) << name.toStdString();

    // Loudness alone: an entry held for the same file takes it and keeps its details; one held
    // for another size is left alone; a file the cache lacks is added.
    TagCache::Entry louder = entry;
    louder.tags.title = QStringLiteral("Other title");
    louder.tags.loudness.track = -900;
    TagCache::Entry changedFile = failed;
    changedFile.size = 201;
    changedFile.tags.loudness.source = SongLoudness::Source::measured;
    TagCache::Entry fresh{300, 1700000001000, {}};
    fresh.tags.loudness = SongLoudness{-2000, -300, none, SongLoudness::Source::measured};
    const QString c = at(QStringLiteral("m/c.wav"));
    ASSERT_TRUE(TagCache(storePath()).putLoudness({{a, louder}, {b, changedFile}, {c, fresh}}));
    const QHash<QString, TagCache::Entry> after = TagCache(storePath()).readAll();
    EXPECT_EQ(after.value(a).tags.title, QStringLiteral("Loud"));
    EXPECT_EQ(after.value(a).tags.loudness.track, -900);
    EXPECT_EQ(after.value(b), failed);
    EXPECT_EQ(after.value(c), fresh);

    // A level beyond the bounds kept makes the row damaged: nothing of it is taken.
    QByteArray damaged = TagCache(storePath()).folderRow(at(QStringLiteral("m")));
    const qsizetype flags = damaged.lastIndexOf(char(quint8(SongLoudness::Source::measured) | 8 | 16));
    ASSERT_GT(flags, 0);
    damaged = damaged.left(flags + 1) + QByteArray::fromHex("ffff03") + damaged.mid(flags + 3);
    EXPECT_TRUE(TagCache::entriesOf(damaged).isEmpty());
}

// The tags' values win: a tagged song is not measured, and a song of an older cache row has
// its tags read before anything is measured.
TEST_F(LoudnessTest, TagValuesWinOverMeasuringAndOnlyUntaggedSongsAreMeasured)
{
    openStore();
    copyFixture(QStringLiteral("loudness/replaygain.flac"), QStringLiteral("m/tagged.flac"));
    ASSERT_TRUE(writeNoiseSong(at(QStringLiteral("m/noise.flac")), -30.0, 3.0));
    QList<Song> songs = scannedAndRead(at(QStringLiteral("m")));
    ASSERT_EQ(songs.size(), 2);
    EXPECT_EQ(named(songs, QStringLiteral("tagged.flac")).loudness().track, -1450);
    EXPECT_FALSE(needsLoudness(named(songs, QStringLiteral("tagged.flac"))));
    ASSERT_TRUE(needsLoudness(named(songs, QStringLiteral("noise.flac"))));

    QHash<QString, LoudnessUpdate> found = measured(songs, LoudnessPassOptions{storePath()});
    ASSERT_EQ(found.size(), 1);
    const SongLoudness noise = found.value(at(QStringLiteral("m/noise.flac"))).loudness;
    EXPECT_EQ(noise.source, SongLoudness::Source::measured);
    EXPECT_NEAR(noise.track / 100.0, -30.0, 1.0);
    EXPECT_LT(noise.trackPeak / 100.0, -14.0);

    // A record whose loudness was never looked at (a cache of an earlier version): the tags.
    const Song older = named(songs, QStringLiteral("tagged.flac")).withLoudness(SongLoudness{});
    found = measured({older}, LoudnessPassOptions{});
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found.begin()->loudness.source, SongLoudness::Source::tags);
    EXPECT_EQ(found.begin()->loudness.track, -1450);
}

// Measured once: a later run takes the loudness from the cache with the details; a rewritten
// file is measured again.
TEST_F(LoudnessTest, TheCacheSurvivesARestartAndARewrittenFileIsMeasuredAgain)
{
    openStore();
    const QString path = at(QStringLiteral("m/noise.flac"));
    ASSERT_TRUE(QDir().mkpath(at(QStringLiteral("m"))));
    ASSERT_TRUE(writeNoiseSong(path, -30.0, 3.0));
    QList<Song> songs = scannedAndRead(at(QStringLiteral("m")));
    ASSERT_EQ(measured(songs, LoudnessPassOptions{storePath()}).size(), 1);

    // The next run: the scan brings the measured loudness with the details.
    songs = scanFolders({at(QStringLiteral("m"))}, storePath()).songs;
    ASSERT_EQ(songs.size(), 1);
    EXPECT_EQ(songs[0].loudness().source, SongLoudness::Source::measured);
    EXPECT_NEAR(songs[0].loudness().track / 100.0, -30.0, 1.0);
    EXPECT_FALSE(needsLoudness(songs[0]));
    EXPECT_TRUE(runLoudnessPass(songs, LoudnessPassOptions{storePath()}).isEmpty());

    // Rewritten louder: read and measured again, and kept so.
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(writeNoiseSong(path, -12.0, 4.0, 2));
    songs = scannedAndRead(at(QStringLiteral("m")));
    ASSERT_EQ(songs.size(), 1);
    ASSERT_TRUE(needsLoudness(songs[0]));
    const QHash<QString, LoudnessUpdate> again = measured(songs, LoudnessPassOptions{storePath()});
    EXPECT_NEAR(again.value(path).loudness.track / 100.0, -12.0, 1.0);
    songs = scanFolders({at(QStringLiteral("m"))}, storePath()).songs;
    EXPECT_NEAR(songs[0].loudness().track / 100.0, -12.0, 1.0);
}

TEST_F(LoudnessTest, TheAnalysisOpensFilesOnlyForReading)
{
    const QString path = at(QStringLiteral("m/noise.flac"));
    QDir().mkpath(at(QStringLiteral("m")));
    ASSERT_TRUE(writeNoiseSong(path, -20.0, 2.0));
    ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    const QByteArray before = [&] {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    const QDateTime modified = QFileInfo(path).lastModified();
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, QFile::encodeName(path).constData(), IN_CLOSE_WRITE | IN_CLOSE_NOWRITE | IN_MODIFY),
              0);
    // Its tags first (as for a song of an older cache), then the measurement.
    const SongLoudness found = findLoudness(path, SongLoudness{}, true);
    const quint32 seen = seenEvents(watch);
    EXPECT_EQ(found.source, SongLoudness::Source::measured);
    EXPECT_TRUE(seen & IN_CLOSE_NOWRITE);
    EXPECT_FALSE(seen & (IN_CLOSE_WRITE | IN_MODIFY));
    QFile after(path);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), before);
    EXPECT_EQ(QFileInfo(path).lastModified(), modified);
}

// Damaged, empty and too short files are logged and kept as not measurable (so a later run
// does not try them again), and the pass goes on to the files after them.
TEST_F(LoudnessTest, DamagedFilesAreNotMeasuredAndNothingStops)
{
    openStore();
    copyFixture(QStringLiteral("audio/random-bytes.mp3"), QStringLiteral("m/a random.mp3"));
    copyFixture(QStringLiteral("audio/empty.flac"), QStringLiteral("m/b empty.flac"));
    copyFixture(QStringLiteral("audio/truncated.mp3"), QStringLiteral("m/c truncated.mp3"));
    ASSERT_TRUE(writeNoiseSong(at(QStringLiteral("m/d noise.flac")), -25.0, 2.0));
    const QList<Song> songs = scannedAndRead(at(QStringLiteral("m")));
    ASSERT_EQ(songs.size(), 4);
    const QHash<QString, LoudnessUpdate> found = measured(songs, LoudnessPassOptions{storePath()});
    ASSERT_EQ(found.size(), 4);
    for (const char* name : {"a random.mp3", "b empty.flac", "c truncated.mp3"})
        EXPECT_EQ(found.value(at(QStringLiteral("m/") + QLatin1String(name))).loudness.source,
                  SongLoudness::Source::failed)
            << name;
    EXPECT_EQ(found.value(at(QStringLiteral("m/d noise.flac"))).loudness.source, SongLoudness::Source::measured);
    const QList<Song> later = scanFolders({at(QStringLiteral("m"))}, storePath()).songs;
    for (const Song& song : later)
        EXPECT_FALSE(needsLoudness(song)) << song.id().toStdString();
}
