// How loud songs are: ReplayGain and R128 values read from real files of every tag format,
// kept in the tag cache (rows of earlier layouts still load).
#include "music_test_support.h"

#include "song_data.h"
#include "tag_cache.h"
#include "tag_reader.h"

#include <QFile>

#include <taglib/apetag.h>
#include <taglib/mp4file.h>
#include <taglib/mp4tag.h>
#include <taglib/mpegfile.h>

using namespace zedaz;
using namespace zedaz::test;

namespace {

constexpr qint16 none = SongLoudness::none;

class LoudnessTest : public MusicTest {};

// The loudness of a file as a row of levels, for tables of expected values.
std::array<qint16, 4> levelsOf(const SongLoudness& loudness)
{
    return {loudness.track, loudness.trackPeak, loudness.album, loudness.albumPeak};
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
        std::array<qint16, 4> levels; // track, track peak, album, album peak
    };
    // ReplayGain is relative to -18 LUFS, R128 gains to -23 LUFS.
    const std::array<qint16, 4> replayGain{-1450, -602, -1600, -250};
    const Case cases[] = {
        {fixture(QStringLiteral("loudness/replaygain.mp3")), replayGain},
        {fixture(QStringLiteral("loudness/replaygain.flac")), replayGain},
        {fixture(QStringLiteral("loudness/replaygain.ogg")), replayGain},
        {fixture(QStringLiteral("loudness/r128.opus")), {-1950, none, -2100, none}},
        {m4a, {-1450, -602, none, none}},
        {ape, {-2000, none, -1900, none}},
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
    entry.tags.loudness = SongLoudness{-1234, -56, -1500, 0, SongLoudness::Source::measured};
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
    EXPECT_EQ(seeded[0].second.tags.loudness, (SongLoudness{-1234, -56, -1500, 0, SongLoudness::Source::measured}));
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
    fresh.tags.loudness = SongLoudness{-2000, -300, none, none, SongLoudness::Source::measured};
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
