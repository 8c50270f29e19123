// The cover-picture reader on real files from other tag libraries and on crafted tags, and
// the cache: sharing of reads, least-recently-used eviction, songs without a file.
#include "details/music_art.h"
#include "test_support.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using zedaz::MusicArt;
using zedaz::test::await;
using zedaz::test::fixture;

namespace {

// Checks cover pictures at three depths: whole files against a manifest of sizes and digests,
// hand-built tag bodies passed straight to the frame walk, and lookups through the cache. The
// crafted tests build bytes from the inside out: picture data is wrapped in a picture frame, then
// in a frame header, and the frames are joined into one body. The cache is reached through static
// calls and outlives a single test, so the cache tests use their own file paths and compare the
// read counter with a value taken at their start.
QByteArray sha1(const QByteArray& bytes)
{
    // The digest is lowercase hex, so the manifest's last column and the literal digest further
    // down must be lowercase too.
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex();
}

TEST(MusicArtFiles, picturesMatchTheManifest)
{
    QFile table(fixture(QStringLiteral("media/expected.tsv")));
    ASSERT_TRUE(table.open(QIODevice::ReadOnly | QIODevice::Text));
    table.readLine(); // header
    int rows = 0;
    while (!table.atEnd()) {
        // Trimming drops the line end, but it would also drop a trailing tab. A row without a
        // picture therefore still needs something in its last cell, or it splits into seven cells
        // and stops the test; a blank line stops it as well.
        const QList<QByteArray> cells = table.readLine().trimmed().split('\t');
        ASSERT_EQ(cells.size(), 8);
        const QString name = QString::fromUtf8(cells[0]);
        SCOPED_TRACE(name.toStdString());
        const MusicArt::FileRead read = MusicArt::id3FromFile(fixture(QStringLiteral("media/") + name));
        // Checked before looking at the picture cell: a file without a picture must be read
        // without an error, so absence and failure stay distinct.
        EXPECT_TRUE(read.error.isEmpty()) << read.error.toStdString();
        if (cells[6] == "none") {
            EXPECT_FALSE(read.picture.has_value());
        } else {
            ASSERT_TRUE(read.picture.has_value());
            // Cell 6 holds the byte count or the word none, and cell 7 the digest. Comparing the
            // size first makes a cut or overlong picture easier to tell from one with wrong
            // content.
            EXPECT_EQ(read.picture->size(), cells[6].toLongLong());
            EXPECT_EQ(sha1(*read.picture), cells[7]);
        }
        ++rows;
    }
    // Guards against a table that was shortened or came out empty, for which the loop would
    // otherwise pass with nothing checked. Adding or removing a manifest row means changing this
    // number.
    EXPECT_EQ(rows, 58);
}

TEST(MusicArtFiles, missingFileReportsAnError)
{
    const MusicArt::FileRead read = MusicArt::id3FromFile(QStringLiteral("/nonexistent/zedaz/song.mp3"));
    EXPECT_FALSE(read.picture.has_value());
    EXPECT_FALSE(read.error.isEmpty());
}

// Crafted tag bodies for what the real-world corpus lacks.
QByteArray be32(quint32 v, bool syncsafe)
{
    // Syncsafe numbers carry seven bits per byte with the top bit clear, so each group of seven
    // moves up by one more place than the group below it. 200 (0xC8) becomes 00 00 01 48: the low
    // seven bits give 0x48 and the eighth moves into the next byte. Only 28 bits fit; higher ones
    // are dropped.
    if (syncsafe)
        v = ((v & 0x0FE00000) << 3) | ((v & 0x1FC000) << 2) | ((v & 0x3F80) << 1) | (v & 0x7F);
    const char bytes[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    return QByteArray(bytes, 4);
}

// Builds the ten-byte header (four for the id, four for the size, two for flags) and appends the
// data. The size counts the data alone and is syncsafe only for major 4. The format flags go into
// the second flag byte; the first stays zero.
QByteArray frame(const char* id, const QByteArray& data, int major, char formatFlags = 0)
{
    return QByteArray(id, 4) + be32(quint32(data.size()), major == 4) + QByteArray(1, '\0') + QByteArray(1, formatFlags)
        + data;
}

// Adds no terminator after the description, so callers pass it as part of the description: one
// zero byte for encodings 0 and 3, two for the UTF-16 encodings 1 and 2. Leaving it out is how the
// cases that run to the frame end are made.
QByteArray apicData(char encoding, char type, const QByteArray& description, const QByteArray& picture)
{
    return QByteArray(1, encoding) + QByteArrayLiteral("image/jpeg") + QByteArray(1, '\0') + QByteArray(1, type)
        + description + picture;
}

QByteArray apic(int major, char type, const QByteArray& picture, char formatFlags = 0)
{
    // The literal's explicit zero counts towards its length, so the description is two bytes, the
    // letter and its terminator.
    return frame("APIC", apicData(0, type, QByteArrayLiteral("d\0"), picture), major, formatFlags);
}

// These constants are built by the helpers above when the program starts, in the order written;
// the case table is only built once a test runs, so it finds them ready.
const QByteArray text = frame("TIT2", QByteArrayLiteral("\0Title"), 3);
const QByteArray other = QByteArrayLiteral("OTHER");
const QByteArray front = QByteArrayLiteral("FRONT");
const QByteArray second = QByteArrayLiteral("SECOND");
const QByteArray none;

struct CraftedCase {
    const char* name;
    QByteArray tag;
    int major;
    // The tag header's flags, not a frame's: the cases use 0x40 for an extended header and 0x80
    // for an unsynchronised tag.
    int flags;
    QByteArray expected; // empty: none
};

// Type 3 is the front cover: the first one wins wherever it stands, and the first picture of
// another type is used only if no front cover is found. A frame that cannot be walked ends the
// search but keeps the fallback found so far, as when a front cover cut by one byte still leaves
// the earlier picture.
std::vector<CraftedCase> craftedCases()
{
    // Sixteen zero bytes are longer than a frame header, so the walk meets a complete header with
    // an empty id instead of simply running out of bytes.
    const QByteArray pad(16, '\0');
    // In the odd UTF-16 case, ff fe 41 00 42 00 00 00, a bytewise search finds two zeros at offset
    // 5 and leaves a stray zero before the picture; stepping in pairs finds them at offset 6. The
    // 200-byte picture makes a frame of 215 bytes, stored as 01 57, which read as a plain number
    // is 343 and passes the end; below 128 both readings agree. A version 3 extended header's size
    // leaves out its own four bytes, so 6 spans ten; version 4 counts them, so 6 spans six.
    return {
        {"onlyOtherTypeIsTheFallback", text + apic(3, 0, other) + pad, 3, 0, other},
        {"laterFrontCoverWins", apic(3, 0, other) + apic(3, 3, front), 3, 0, front},
        {"firstOfTwoFrontCoversWins", apic(3, 3, front) + apic(3, 3, second), 3, 0, front},
        {"firstFallbackWins", apic(3, 4, other) + apic(3, 8, second), 3, 0, other},
        {"dataLengthIndicatorMovesThePicture",
         frame("APIC", be32(5, true) + apicData(0, 3, QByteArrayLiteral("\0"), front), 4, 0x01), 4, 0, front},
        {"dataLengthFlagIgnoredBeforeVersion4",
         frame("APIC", apicData(0, 3, QByteArrayLiteral("\0"), front), 3, 0x01), 3, 0, front},
        {"v4CompressedFrameSkipped", apic(4, 3, front, 0x08) + apic(4, 0, other), 4, 0, other},
        {"v4EncryptedFrameSkipped", apic(4, 3, front, 0x04), 4, 0, none},
        {"v3FormatFlagsIgnored", apic(3, 3, front, 0x0C), 3, 0, front},
        {"utf16OddDescriptionScannedInPairs",
         frame("APIC", apicData(1, 3, QByteArray::fromHex("fffe410042" "000000"), front), 3), 3, 0, front},
        {"utf16beDescription",
         frame("APIC", apicData(2, 3, QByteArray::fromHex("00410000"), front), 3), 3, 0, front},
        {"utf8Description", frame("APIC", apicData(3, 3, QByteArrayLiteral("\xc3\xa9\0"), front), 3), 3, 0, front},
        {"v3ExtendedHeaderOfSize6", be32(6, false) + QByteArray(6, '\0') + apic(3, 3, front), 3, 0x40, front},
        {"v4ExtendedHeaderCountsItself",
         be32(6, true) + QByteArray(2, '\0') + apic(4, 3, front), 4, 0x40, front},
        {"extendedHeaderInTinyBody", QByteArray(3, 'x'), 3, 0x40, none},
        {"extendedHeaderPastTheEnd", be32(0xFFFFFFFF, false) + apic(3, 3, front), 3, 0x40, none},
        {"unsynchronisedTagGivesNone", apic(3, 3, front), 3, 0x80, none},
        {"v4SizesAreSyncsafe", apic(4, 3, QByteArray(200, 'p')), 4, 0, QByteArray(200, 'p')},
        {"versionAbove4ReadLikeVersion3", apic(3, 3, front), 5, 0, front},
        {"paddingStopsTheWalk", pad + apic(3, 3, front), 3, 0, none},
        {"zeroSizeFrameStopsTheWalk", frame("TIT2", {}, 3) + apic(3, 3, front), 3, 0, none},
        {"truncatedFrameKeepsEarlierPicture", apic(3, 0, other) + apic(3, 3, front).chopped(1), 3, 0, other},
        {"frameHeaderCutShort", apic(3, 3, front) + QByteArrayLiteral("APIC\0\0"), 3, 0, front},
        {"mimeRunsToFrameEnd", frame("APIC", QByteArrayLiteral("\0image/png"), 3), 3, 0, none},
        {"descriptionRunsToFrameEnd", frame("APIC", apicData(0, 3, QByteArrayLiteral("desc"), {}), 3), 3, 0, none},
        {"utf16DescriptionRunsToFrameEnd",
         frame("APIC", apicData(1, 3, QByteArray::fromHex("fffe4100"), QByteArray::fromHex("00")), 3), 3, 0, none},
        {"emptyPictureSkipped", frame("APIC", apicData(0, 3, QByteArrayLiteral("\0"), {}), 3) + apic(3, 0, other), 3, 0,
         other},
        {"hugeFrameSizeStops", QByteArrayLiteral("APIC\xff\xff\xff\xff\0\0") + QByteArray(64, 'x'), 3, 0, none},
        {"emptyBody", {}, 3, 0, none},
    };
}

TEST(MusicArtCrafted, id3PictureFollowsTheFrameRules)
{
    for (const CraftedCase& c : craftedCases()) {
        SCOPED_TRACE(c.name);
        const MusicArt::Picture picture = MusicArt::id3Picture(c.tag, c.major, c.flags);
        // An empty expectation means no picture at all, so a reader that returned a present but
        // empty picture would fail here.
        if (c.expected.isEmpty()) {
            EXPECT_FALSE(picture.has_value()) << picture.value_or(QByteArray()).toHex().toStdString();
        } else {
            ASSERT_TRUE(picture.has_value());
            EXPECT_EQ(picture->toHex().toStdString(), c.expected.toHex().toStdString());
        }
    }
}

// A scratch folder with copies of a picture file under fresh names, so every test has its own keys.
class MusicArtCache : public ::testing::Test {
protected:
    QString copy(const QString& fixtureName, const QString& as)
    {
        const QString target = m_dir.filePath(as);
        // Copying does not overwrite an existing file, so each name can be used once per test. A
        // failed copy is reported, but the path is still returned and the test runs on.
        EXPECT_TRUE(QFile::copy(fixture(QStringLiteral("media/") + fixtureName), target));
        return target;
    }
    QString pictureFile(const QString& as) { return copy(QStringLiteral("tinytag-multiple_images.mp3"), as); }

    // Each test gets a new folder, deleted with its contents when the test ends.
    QTemporaryDir m_dir;
};

// A lookup that finished with no picture (distinct from one that did not finish in time).
const auto finishedEmpty = std::make_optional<MusicArt::Picture>(std::nullopt);

TEST_F(MusicArtCache, ofCachesPerSizeAndCountsAsAUse)
{
    const QString path = pictureFile(QStringLiteral("sizes.mp3"));
    const zedaz::Song song = zedaz::Song::fromFile(path);
    // Other tests in the same process may already have started reads, so only the difference from
    // this value means anything.
    const int reads = MusicArt::readsStarted();

    EXPECT_FALSE(MusicArt::cached(song, 256).has_value());
    const auto small = await(MusicArt::of(song, 256));
    // There are two layers to check: the outer one says the lookup finished in time, the inner one
    // that it found a picture.
    ASSERT_TRUE(small.has_value() && small->has_value());
    EXPECT_EQ(sha1(**small), "d47fb405aca86fc25bfeaa8aa16f2cfb660e8d91");
    // The entry was requested through the song and is found here by path, so both forms must lead
    // to the same key.
    EXPECT_EQ(MusicArt::cached(path, 256), *small);
    EXPECT_FALSE(MusicArt::cached(path, 640).has_value());

    const auto large = await(MusicArt::of(path, path, 640));
    ASSERT_TRUE(large.has_value());
    // The size separates cache entries but does not change the bytes: both lookups give the same
    // embedded picture.
    EXPECT_EQ(*large, *small);
    EXPECT_EQ(MusicArt::readsStarted(), reads + 2) << "two sizes are two entries and two reads";

    // Cached now: no further read, even after the file is gone, and answers leave the entry intact.
    QFile::remove(path);
    EXPECT_EQ(await(MusicArt::of(path, path, 256)), small);
    EXPECT_EQ(await(MusicArt::of(path, path, 256)), small);
    EXPECT_EQ(MusicArt::cached(path, 256), *small);
    EXPECT_EQ(MusicArt::readsStarted(), reads + 2);
}

TEST_F(MusicArtCache, concurrentRequestsShareOneRead)
{
    const QString path = pictureFile(QStringLiteral("shared.mp3"));
    const int reads = MusicArt::readsStarted();
    // All three requests are made before the first wait. Waiting in between would let the later
    // ones be answered from the finished entry, and sharing a read in progress would go untested.
    auto first = MusicArt::of(path, path, 256);
    auto second = MusicArt::of(path, path, 256);
    auto third = MusicArt::of(path, path, 256);
    const auto a = await(std::move(first));
    const auto b = await(std::move(second));
    const auto c = await(std::move(third));
    ASSERT_TRUE(a.has_value() && b.has_value() && c.has_value());
    // Without this, three lookups that all found nothing would count as equal and pass.
    ASSERT_TRUE(a->has_value());
    EXPECT_EQ(*a, *b);
    EXPECT_EQ(*a, *c);
    EXPECT_EQ(MusicArt::readsStarted(), reads + 1);
}

TEST_F(MusicArtCache, absenceAndFailuresAreCachedAsNone)
{
    const QString plainFile = copy(QStringLiteral("mutagen-no-tags.mp3"), QStringLiteral("plain.mp3"));
    const QString missing = m_dir.filePath(QStringLiteral("missing.mp3"));
    const int reads = MusicArt::readsStarted();
    for (const QString& path : {plainFile, missing}) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_EQ(await(MusicArt::of(path, path, 256)), finishedEmpty);
        EXPECT_EQ(await(MusicArt::of(path, path, 256)), finishedEmpty);
    }
    // One read per path although each was asked for twice: the missing file counts as a started
    // read too, and its failure is not tried again.
    EXPECT_EQ(MusicArt::readsStarted(), reads + 2);

    // A song known only by a content address has no file to read.
    const zedaz::Song addressed = zedaz::Song::fromFile(plainFile, std::nullopt, QStringLiteral("content://media/1"));
    EXPECT_EQ(await(MusicArt::of(addressed, 256)), finishedEmpty);
    EXPECT_EQ(MusicArt::readsStarted(), reads + 2);
}

TEST_F(MusicArtCache, leastRecentlyUsedEntryIsEvicted)
{
    // One file is enough, because each size makes its own entry.
    const QString path = pictureFile(QStringLiteral("lru.mp3"));
    // Sizes 1..150 fill the cache; a use of size 1 makes size 2 the oldest.
    for (int size = 1; size <= MusicArt::cacheLimit; ++size)
        ASSERT_TRUE(await(MusicArt::of(path, path, size)).has_value());
    // Filling the cache exactly to its limit must not evict anything yet, so the very first entry
    // is still there.
    ASSERT_TRUE(MusicArt::cached(path, 1).has_value());
    ASSERT_TRUE(await(MusicArt::of(path, path, 1)).has_value());

    // One entry over the limit pushes out exactly one. Size 2 goes because size 1 was just used
    // again; size 3, the next oldest, must stay.
    ASSERT_TRUE(await(MusicArt::of(path, path, MusicArt::cacheLimit + 1)).has_value());
    EXPECT_TRUE(MusicArt::cached(path, 1).has_value());
    EXPECT_FALSE(MusicArt::cached(path, 2).has_value());
    EXPECT_TRUE(MusicArt::cached(path, 3).has_value());
    EXPECT_TRUE(MusicArt::cached(path, MusicArt::cacheLimit + 1).has_value());
}

} // namespace
