/*
 * Brings the tags of a list of songs up to date in two stages. Songs whose size and time match the
 * cache are answered from it in one first batch; the other files are then opened one by one and
 * delivered in timed batches. Both entry points run the same pass: startTagPass delivers into the
 * promise of a worker and can be cancelled, runTagPass collects the batches on the calling thread
 * and always goes to the end. New rows reach the cache before the batch that carries them is
 * delivered.
 */
#include "tag_pass.h"
#include "song_data.h"
#include "tag_cache.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QPromise>
#include <QSet>
#include <QtConcurrent/QtConcurrentRun>

#include <functional>

namespace zedaz {

namespace {

QString shared(QSet<QString>& strings, const QString& text)
{
    // Null means "no such tag" and must stay null, but a null and an empty QString compare equal,
    // so a lookup could swap one for the other.
    if (text.isNull())
        return text;
    const auto found = strings.constFind(text);
    if (found != strings.cend())
        return *found;
    strings.insert(text);
    return text;
}

// Runs the pass; `deliver` takes each batch and says whether to go on, `cancelled` says whether
// to stop before the next file.
void pass(const QList<Song>& songs, const TagPassOptions& options, const std::function<bool(TagBatch)>& deliver,
          const std::function<bool()>& cancelled)
{
    TagCache cache(options.cacheFile);
    QHash<QString, TagCache::Entry> known = cache.readAll();

    TagBatch cached;
    QList<qsizetype> toRead;
    for (qsizetype i = 0; i < songs.size(); ++i) {
        const Song& song = songs[i];
        const auto path = song.path();
        if (!path)
            continue;
        const auto entry = known.constFind(*path);
        // Any difference counts, not just a later time, so a file replaced by an older one is read
        // again.
        if (entry == known.cend() || entry->size != song.size() || entry->modifiedMs != song.addedMs()) {
            toRead.append(i);
            continue;
        }
        if (!carriesTags(song, entry->tags))
            cached.songs.append(song.withTags(sharedTexts(entry->tags)));
    }
    if (options.dropGone && cache.isOpen()) {
        for (const Song& song : songs) {
            if (const auto path = song.path())
                known.remove(*path);
        }
        // What is left belongs to no song of the list: with a, b and c cached and songs a and c,
        // only b is dropped.
        cache.drop(known.keys());
    }
    known.clear();
    cached.toRead = int(toRead.size());
    // The limit is all or nothing: with 5 files to read and a limit of 3 none is read, and the
    // batch goes out even without songs to report the 5. A negative limit means no limit.
    const bool skipReading = options.readAtMost >= 0 && toRead.size() > options.readAtMost;
    if ((!cached.songs.isEmpty() || skipReading) && !deliver(std::move(cached)))
        return;
    if (skipReading)
        return;

    TagBatch batch;
    batch.toRead = int(toRead.size());
    QList<std::pair<QString, TagCache::Entry>> rows;
    QElapsedTimer clock;
    clock.start();
    const auto flush = [&] {
        cache.put(rows);
        rows.clear();
        TagBatch out = std::move(batch);
        batch = TagBatch{};
        // The counts carry over, so each batch reports the running total, not its own share.
        batch.read = out.read;
        batch.toRead = out.toRead;
        clock.restart();
        return deliver(std::move(out));
    };
    for (const qsizetype i : toRead) {
        if (cancelled()) {
            cache.put(rows); // what was read is kept
            return;
        }
        const Song& song = songs[i];
        const QString path = *song.path();
        const std::optional<SongTags> tags = readTags(path);
        ++batch.read;
        // An unreadable file gets no row and is tried again by the next pass; one without tags
        // gets an empty row and is not.
        if (tags) {
            rows.append({path, TagCache::Entry{song.size(), song.addedMs(), *tags}});
            if (!carriesTags(song, *tags))
                batch.songs.append(song.withTags(sharedTexts(*tags)));
        }
        // The last file never flushes here, so the final batch is sent once, below.
        if (clock.elapsed() >= options.batchMs && batch.read < batch.toRead && !flush())
            return;
    }
    if (!toRead.isEmpty())
        flush();
}

} // namespace

SongTags sharedTexts(SongTags tags)
{
    static QMutex mutex;
    static QSet<QString> strings; // lives as long as the process, like the library
    QMutexLocker lock(&mutex);
    tags.album = shared(strings, tags.album);
    tags.artist = shared(strings, tags.artist);
    tags.title = shared(strings, tags.title);
    return tags;
}

bool carriesTags(const Song& song, const SongTags& tags)
{
    const SongData& d = *song.data();
    const SongRareFields empty;
    const SongRareFields& rare = d.rare ? *d.rare : empty;
    const QStringView fileTitle = QStringView(d.text).mid(d.titleStart(), d.baseEnd() - d.titleStart());
    const QStringView title = tags.title.isNull() ? fileTitle : QStringView(tags.title);
    const QStringView shownTitle = rare.title.isNull() ? fileTitle : QStringView(rare.title);
    // The null checks are needed because Qt's == takes null and empty as equal.
    return rare.album == tags.album && rare.artist == tags.artist && rare.album.isNull() == tags.album.isNull()
        && rare.artist.isNull() == tags.artist.isNull() && title == shownTitle && rare.track == tags.track
        && rare.year == tags.year && rare.durationMs == tags.durationMs;
}

QFuture<TagBatch> startTagPass(QList<Song> songs, TagPassOptions options)
{
    return QtConcurrent::run([songs = std::move(songs), options = std::move(options)](QPromise<TagBatch>& promise) {
        pass(songs, options, [&promise](TagBatch batch) {
            promise.addResult(std::move(batch));
            return !promise.isCanceled();
        }, [&promise] { return promise.isCanceled(); });
    });
}

QList<TagBatch> runTagPass(const QList<Song>& songs, const TagPassOptions& options)
{
    QList<TagBatch> batches;
    pass(songs, options, [&batches](TagBatch batch) {
        batches.append(std::move(batch));
        return true;
    }, [] { return false; });
    return batches;
}

} // namespace zedaz
