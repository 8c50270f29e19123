#pragma once
// Song details read from a media file's tags (ID3v1/v2, Vorbis comments, FLAC, MP4, ASF,
// RIFF INFO, Opus, APE) and its audio properties, through TagLib, with the ReplayGain values
// (or an Opus file's R128 gains) where the tags hold them; a video's length comes from its
// container (FFmpeg) where TagLib finds none. Files are only ever opened for
// reading. Broken or hostile tags give whatever could be read, never a crash: texts are
// cleaned and capped, numbers kept within sane ranges. Any thread; blocking.

#include "sound/song_loudness.h"

#include <QByteArray>
#include <QString>

#include <optional>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

namespace zedaz {

struct SongTags {
    QString title;  // null when the tags hold no title with more than white space
    QString artist; // likewise
    QString album;  // likewise
    int track = 0;  // 0 when unknown
    int year = 0;   // 0 when unknown
    qint64 durationMs = 0;
    // ReplayGain or R128 values of the tags: source `tags` when they hold a song's gain,
    // `untagged` when they were looked at and hold none.
    SongLoudness loudness;

    // Whether the tags hold none of the details shown (loudness aside).
    bool isEmpty() const
    {
        return title.isNull() && artist.isNull() && album.isNull() && track == 0 && year == 0 && durationMs == 0;
    }
    bool operator==(const SongTags&) const = default;
};

// A file's size and modification time as it was read.
struct FileStamp {
    qint64 size = 0;
    qint64 modifiedMs = 0;
};

#ifndef Q_OS_WIN
// The stamp that a stat of a file tells, its time to the millisecond as the cache keeps it.
inline FileStamp fileStampOf(const struct stat& st)
{
    return {static_cast<qint64>(st.st_size),
            static_cast<qint64>(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000};
}
#endif

// The details of the file at `path`; `stamp` gets its size and modification time. None when the file cannot be read at all (missing, not a
// regular file, no permission), so that a later attempt may succeed; empty tags when it can be
// read but holds none that TagLib understands (or its type is one TagLib does not read).
std::optional<SongTags> readTags(const QString& path, FileStamp* stamp = nullptr);

// Whether the file at `path` is of a type whose details are read (by its extension): one
// TagLib reads, or a video; files of other types hold no details the player reads, and are
// never opened.
bool tagsReadable(QStringView path);
// The same for an extension (without its dot, any case).
bool tagsReadableExtension(QStringView extension);

// The details of a file held in memory, its type told by its content. For the fuzzer.
SongTags tagsOfBytes(const QByteArray& bytes);

// How many files readTags() has opened and read in this process, for tests and benchmarks that prove
// that a cached file is not opened again.
quint64 tagFilesOpened();

// Tag texts as the library keeps them: control characters become spaces, white space is
// trimmed, at most 512 characters are kept; a text of only white space gives a null text.
QString cleanTagText(const QString& text);

} // namespace zedaz
