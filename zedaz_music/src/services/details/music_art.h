#pragma once
// Cover pictures by song and size: the picture of a file's leading ID3v2 tag, read on a
// background worker, kept in a 150-entry least-recently-used cache, with concurrent requests
// for the same key sharing one read. The static state is touched on the UI thread only.

#include "library/song.h"

#include <QByteArray>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace zedaz {

class MusicArt {
public:
    using Picture = std::optional<QByteArray>;

    static constexpr int cacheLimit = 150;

    MusicArt() = delete;

    // The song's picture for tiles of `size` (part of the cache key only). Never fails:
    // errors give none, and none is cached like a picture.
    static QCoro::Task<Picture> of(const Song& song, int size) { return of(song.id(), song.path(), size); }
    // The same for a song known by `id`, read from `path` (none for a song without a file).
    static QCoro::Task<Picture> of(QString id, std::optional<QString> path, int size);

    // The picture already cached under the key, without counting as a use.
    static Picture cached(const Song& song, int size) { return cached(song.id(), size); }
    static Picture cached(const QString& id, int size);

    // The chosen picture of a tag body (the bytes after the 10-byte header).
    static Picture id3Picture(const QByteArray& tag, int major, int flags);

    // Outcome of reading one file: the picture or none, and an error text when the file could
    // not be opened.
    struct FileRead {
        Picture picture;
        QString error;
    };

    // Reads the picture of the tag at the very start of the file; blocking, so it runs on a
    // worker (public for the benchmarks).
    static FileRead id3FromFile(const QString& path);

    // Number of file reads started so far; lets tests see that requests share a read.
    static int readsStarted();

private:
    static QCoro::Task<Picture> load(std::optional<QString> path);
    static void remember(const QString& key, const Picture& picture);
};

} // namespace zedaz
