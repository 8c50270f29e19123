#include "details/tag_pass.h"
#include "details/tag_cache.h"
#include "library/song_data.h"

#include <QElapsedTimer>
#include <QFile>
#include <QMutex>
#include <QPromise>
#include <QSet>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <functional>
#include <limits>
#include <vector>

namespace zedaz {

namespace {

// Drops the cache entries of files in these folders that are not among the songs.
void tidy(TagCache& cache, const QStringList& folders, const QList<Song>& songs)
{
    if (folders.isEmpty() || !cache.isOpen())
        return;
    QHash<QString, QSet<QByteArray>> present;
    for (const QString& folder : folders)
        present.insert(folder, {});
    for (const Song& song : songs) {
        if (const auto path = song.path()) {
            auto [folder, name] = TagCache::splitPath(*path);
            const auto names = present.find(folder);
            if (names != present.end())
                names->insert(std::move(name));
        }
    }
    QStringList gone;
    for (auto folder = present.cbegin(); folder != present.cend(); ++folder) {
        for (const auto& [name, entry] : cache.folder(folder.key())) {
            if (!folder->contains(name))
                gone.append(folder.key() + u'/' + QFile::decodeName(name));
        }
    }
    cache.drop(gone);
}

// Runs the pass; `deliver` takes each batch and says whether to go on, `cancelled` says whether
// to stop before the next file.
void pass(const QList<Song>& songs, const TagPassOptions& options, const std::function<bool(TagBatch)>& deliver,
          const std::function<bool()>& cancelled)
{
    // Songs whose details are still to be looked at: files of types TagLib reads (the others
    // hold none the player reads, so they are neither opened nor cached).
    const auto needsDetails = [](const Song& song) {
        if (song.detailsRead())
            return false;
        const SongData& d = *song.data();
        return d.extensionStart >= 0 && tagsReadableExtension(QStringView(d.text).mid(d.extensionStart))
            && song.path();
    };
    // A start whose scan took every song's details from the cache has nothing to do here.
    const qsizetype first = std::clamp<qsizetype>(options.lookedAt, 0, songs.size());
    const bool anyToRead = std::any_of(songs.cbegin() + first, songs.cend(), needsDetails);
    if (!anyToRead && !options.dropGone && options.staleFolders.isEmpty())
        return;
    TagCache cache(options.cacheFile);

    // Songs whose details were not looked at yet: from the cache where it holds their files
    // unchanged, else from the files. Folder by folder, as the cache keeps them.
    TagBatch cached;
    QList<qsizetype> toRead;
    {
        QHash<QString, QList<qsizetype>> byFolder;
        QStringList folders;
        for (qsizetype i = first; i < songs.size(); ++i) {
            const Song& song = songs[i];
            if (!needsDetails(song))
                continue;
            if (!cache.isOpen()) {
                toRead.append(i);
                continue;
            }
            const QString& path = song.id();
            const QString folder = path.left(std::max<qsizetype>(path.lastIndexOf(u'/'), 0));
            auto found = byFolder.find(folder);
            if (found == byFolder.end()) {
                found = byFolder.insert(folder, {});
                folders.append(folder);
            }
            found->append(i);
        }
        FolderDetails::Texts texts;
        if (cache.isEmpty()) { // a first start: nothing to look up
            for (const QString& folder : folders)
                toRead.append(byFolder[folder]);
            folders.clear();
        }
        for (const QString& folder : folders) {
            const QList<qsizetype>& members = byFolder[folder];
            const QByteArray row = cache.folderRow(folder);
            if (row.isEmpty()) {
                toRead.append(members);
                continue;
            }
            FolderDetails details(row, texts);
            for (const qsizetype i : members) {
                const Song& song = songs[i];
                const QByteArray name = TagCache::splitPath(song.id()).second;
                const SongDetails* known = details.find(name, song.size(), song.addedMs());
                if (!known)
                    toRead.append(i);
                else if (!known->holdsNothing() || song.hasTags() || song.loudness() != SongLoudness{})
                    cached.songs.append(song.withDetails(*known));
            }
        }
        std::sort(toRead.begin(), toRead.end());
    }
    tidy(cache, options.dropGone && cache.isOpen() ? cache.folderRows().keys() : options.staleFolders, songs);
    cached.toRead = int(toRead.size());
    const bool skipReading = options.readAtMost >= 0 && toRead.size() > options.readAtMost;
    if ((!cached.songs.isEmpty() || skipReading) && !deliver(std::move(cached)))
        return;
    if (skipReading)
        return;

    TagBatch batch;
    batch.toRead = int(toRead.size());
    // What was read, kept small while files are read (shared texts, no strings of its own):
    // the new song records and cache rows are made together when a batch is handed out, so
    // they do not end up scattered among the parser's short-lived allocations.
    struct Read {
        qsizetype song;
        qint64 size;
        qint64 modifiedMs;
        SongDetails details;
        bool changed; // the song does not show these details yet
    };
    std::vector<Read> reads;
    // The shared copy of each text of the file before: the files of a folder mostly share
    // their album and artist, found so without the lock and look-up of the shared texts.
    std::pair<QString, const QString*> lastShared[3];
    const auto share = [&lastShared](const QString& text, int slot) -> const QString* {
        if (text.isNull())
            return nullptr;
        auto& [held, shared] = lastShared[slot];
        if (!shared || held != text) {
            held = text;
            shared = sharedText(text);
        }
        return shared;
    };
    const auto textOf = [](const QString* shared) { return shared ? *shared : QString(); };
    // Writes what was read to the cache; with `out`, also makes the batch's new records.
    const auto keep = [&](TagBatch* out) {
        QList<std::pair<QString, TagCache::Entry>> rows;
        const bool caching = cache.isOpen();
        rows.reserve(caching ? qsizetype(reads.size()) : 0);
        for (const Read& read : reads) {
            const Song& song = songs[read.song];
            if (out && read.changed)
                out->songs.append(song.withDetails(read.details));
            if (!caching)
                continue;
            TagCache::Entry entry{read.size, read.modifiedMs, {}};
            entry.tags.title = textOf(read.details.title);
            entry.tags.artist = textOf(read.details.artist);
            entry.tags.album = textOf(read.details.album);
            entry.tags.durationMs = read.details.durationMs;
            entry.tags.track = read.details.track;
            entry.tags.year = read.details.year;
            entry.tags.loudness = read.details.loudness;
            rows.append({song.id(), std::move(entry)});
        }
        reads.clear();
        if (caching)
            cache.put(rows);
    };
    QElapsedTimer clock;
    clock.start();
    const auto flush = [&] {
        TagBatch out = std::move(batch);
        keep(&out);
        batch = TagBatch{};
        batch.read = out.read;
        batch.toRead = out.toRead;
        clock.restart();
        return deliver(std::move(out));
    };
    for (const qsizetype i : toRead) {
        if (cancelled()) {
            keep(nullptr); // what was read is kept
            return;
        }
        const Song& song = songs[i];
        FileStamp stamp;
        const std::optional<SongTags> tags = readTags(song.id(), &stamp);
        ++batch.read;
        if (tags) {
            reads.push_back(Read{i, stamp.size, stamp.modifiedMs, detailsOf(*tags, share), !carriesTags(song, *tags)});
        }
        if (clock.elapsed() >= options.batchMs && batch.read < batch.toRead && !flush())
            return;
    }
    if (!toRead.isEmpty())
        flush();
}

} // namespace

SongTags sharedTexts(SongTags tags)
{
    for (QString* text : {&tags.album, &tags.artist, &tags.title}) {
        if (const QString* shared = sharedText(*text))
            *text = *shared;
    }
    return tags;
}

bool carriesTags(const Song& song, const SongTags& tags)
{
    const SongData& d = *song.data();
    const auto same = [](const QString* held, const QString& text) {
        return held ? !text.isNull() && *held == text : text.isNull();
    };
    const QStringView fileTitle = QStringView(d.text).mid(d.titleStart(), d.baseEnd() - d.titleStart());
    const QStringView title = tags.title.isNull() ? fileTitle : QStringView(tags.title);
    const QStringView shownTitle = d.tagTitle() ? QStringView(*d.tagTitle()) : fileTitle;
    return same(d.tagAlbum(), tags.album) && same(d.tagArtist(), tags.artist) && title == shownTitle
        && d.track() == tags.track && d.year() == tags.year && d.durationMs() == tags.durationMs
        && (d.loudness() == tags.loudness || (!d.loudness().worthKeeping() && !tags.loudness.worthKeeping()));
}

QFuture<TagBatch> startTagPass(QList<Song> songs, TagPassOptions options, QThreadPool* workers)
{
    return QtConcurrent::run(workers ? workers : QThreadPool::globalInstance(), [songs = std::move(songs), options = std::move(options)](QPromise<TagBatch>& promise) {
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
