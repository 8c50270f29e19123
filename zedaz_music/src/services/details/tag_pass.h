#pragma once
// The pass that completes songs with the details of their tags, on a background worker. Songs
// whose details were looked at already (a scan took them from the cache) are left as they
// are, and so are files of types TagLib does not read (never opened nor cached); for the
// others the tag cache comes first (a file whose size and modification time are
// unchanged is not opened),
// then every other file, read with TagLib and written back to the cache in transactions of
// many rows. The updated songs come back in batches, two or three a second, each with how far
// the pass has come, so the library can be updated in place a batch at a time.

#include "details/tag_reader.h"
#include "library/song.h"

#include <QFuture>
#include <QList>
#include <QString>
#include <QStringList>

class QThreadPool;

namespace zedaz {

struct TagBatch {
    QList<Song> songs; // new records of songs whose details changed (same ids)
    int read = 0;      // files read so far in this pass
    int toRead = 0;    // files this pass reads (the others came from the cache)
};

struct TagPassOptions {
    // The settings file that holds the cache; empty: no cache.
    QString cacheFile;
    // Drop the cache entries of files that are not among the songs, in every folder of the
    // cache (after a full scan that did not look at the cache).
    bool dropGone = false;
    // Time between two batches of songs read from their files: the rows on screen take their
    // details at least twice a second.
    int batchMs = 400;
    // When more files than this need reading, none is read: the pass gives what the cache
    // holds and a batch that says how many are left (read 0 of toRead). Negative: no limit.
    int readAtMost = -1;
    // Folders whose cache entries of files that are not among the songs are dropped (the
    // ones a scan with the cache found stale).
    QStringList staleFolders = {};
    // The first this many songs had their details looked at already (a scan with the cache
    // said so: ScanResult::detailsComplete); they are not checked again.
    qsizetype lookedAt = 0;
};

// Starts the pass on `workers` (the shared pool when none); cancelling the future stops it
// after the file being read.
QFuture<TagBatch> startTagPass(QList<Song> songs, TagPassOptions options, QThreadPool* workers = nullptr);

// The same pass run to its end on the calling thread; gives the batches in order.
QList<TagBatch> runTagPass(const QList<Song>& songs, const TagPassOptions& options);

// Whether the song already shows these details.
bool carriesTags(const Song& song, const SongTags& tags);

// One shared copy of each distinct album, artist and title text, so a library of 100,000
// songs keeps each album's name once. Any thread.
SongTags sharedTexts(SongTags tags);

} // namespace zedaz
