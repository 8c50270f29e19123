// Cover pictures of 2,000 files, side by side in the same run: our reader against TagLib
// reading the same APIC frames (first front cover, else the first picture). Goal: 3 x faster.
#include "details/music_art.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <taglib/attachedpictureframe.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int fileCount = 2000;
constexpr int rounds = 7;

// The fixtures that hold a picture, the way a real library mostly does.
const char* const sources[] = {
    "tinytag-multiple_images.mp3", "tinytag-image-text-encoding.mp3", "tinytag-title_after_image.mp3",
    "music-metadata-issue-471.mp3", "music-metadata-APEv2+Lyrics3v2.mp3", "music-metadata-herbal-tea-GRP1.mp3",
    "music-metadata-Solace.mp3", "music-metadata-null-separator.id3v2.3.mp3", "taglib-005411.id3",
    "tinytag-id3v22_with_image.mp3", "music-metadata-empty-picture-tag.mp3", "mutagen-silence-44-s.mp3",
};

// Gives the picture's size in bytes, or -1 without one. pass() counts only sizes above 0, so an
// empty picture and a missing one both count as not found.
qsizetype zedazPicture(const QString& path)
{
    const auto read = zedaz::MusicArt::id3FromFile(path);
    return read.picture ? read.picture->size() : -1;
}

qsizetype taglibPicture(const QString& path)
{
    // The false skips reading the audio properties, so TagLib is not timed for work the comparison
    // does not need.
    TagLib::MPEG::File file(QFile::encodeName(path).constData(), false);
    TagLib::ID3v2::Tag* tag = file.ID3v2Tag();
    if (!tag)
        return -1;
    // Without APIC frames this list is empty, chosen stays null and the result is -1.
    const TagLib::ID3v2::FrameList& frames = tag->frameListMap()["APIC"];
    const TagLib::ID3v2::AttachedPictureFrame* chosen = nullptr;
    for (const TagLib::ID3v2::Frame* frame : frames) {
        const auto* picture = dynamic_cast<const TagLib::ID3v2::AttachedPictureFrame*>(frame);
        if (!picture)
            continue;
        // A front cover ends the search at once; the first picture is only kept as a fallback.
        // Back cover then front cover gives the front cover; back cover then artist picture gives
        // the back cover.
        if (picture->type() == TagLib::ID3v2::AttachedPictureFrame::FrontCover) {
            chosen = picture;
            break;
        }
        if (!chosen)
            chosen = picture;
    }
    if (!chosen)
        return -1;
    const TagLib::ByteVector bytes = chosen->picture();
    return qsizetype(bytes.size());
}

// Milliseconds for one pass over all files, and how many pictures it found.
std::pair<double, int> pass(const QStringList& files, const std::function<qsizetype(const QString&)>& read)
{
    QElapsedTimer clock;
    clock.start();
    int found = 0;
    for (const QString& file : files)
        found += read(file) > 0 ? 1 : 0;
    return {clock.nsecsElapsed() / 1e6, found};
}

// Sorts its own copy and takes the middle: index 3 of the 7 rounds. The vector must not be empty.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QDir media(QStringLiteral(ZEDAZ_BENCH_MEDIA));
    QTemporaryDir dir;
    QStringList files;
    for (int i = 0; i < fileCount; ++i) {
        // Cycles through the 12 fixtures: 2,000 = 166 x 12 + 8, so the first eight are copied 167
        // times and the other four 166 times.
        const QString source = media.filePath(QString::fromLatin1(sources[i % std::size(sources)]));
        // The index keeps each target name unique, which matters because QFile::copy does not
        // overwrite an existing file. Every copy ends in .mp3, even the one made from the .id3
        // fixture.
        const QString target = dir.filePath(QStringLiteral("song%1.mp3").arg(i));
        if (!QFile::copy(source, target)) {
            std::fprintf(stderr, "cannot copy %s\n", qPrintable(source));
            return 1;
        }
        files << target;
    }

    std::vector<double> ours, theirs;
    int oursFound = 0, theirsFound = 0;
    pass(files, zedazPicture); // warm the page cache
    pass(files, taglibPicture);
    for (int round = 0; round < rounds; ++round) {
        // The two readers take turns within each round, so a slow spell of the machine tends to
        // touch both rather than one side only.
        const auto [ms, found] = pass(files, zedazPicture);
        ours.push_back(ms);
        // Overwritten each round, so the report shows the counts of the last one.
        oursFound = found;
        const auto [tms, tfound] = pass(files, taglibPicture);
        theirs.push_back(tms);
        theirsFound = tfound;
    }
    const double a = median(ours), b = median(theirs);
    std::printf("cover pictures of %d files (median of %d rounds)\n", fileCount, rounds);
    std::printf("  zedaz MusicArt: %8.1f ms, %d pictures\n", a, oursFound);
    std::printf("  TagLib 1.13:    %8.1f ms, %d pictures\n", b, theirsFound);
    // Theirs divided by ours, as these are times: 90 ms against 30 ms gives 3.0 x and meets the
    // goal. The exit code is 0 either way, and differing picture counts are only visible in the
    // printed lines.
    std::printf("  speed-up: %.1f x (goal: at least 3.0 x) %s\n", b / a, b / a >= 3.0 ? "MET" : "NOT MET");
    return 0;
}
