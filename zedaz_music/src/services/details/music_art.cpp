/*
 * Answers a request for a picture from the cache, from a lookup already under way or from a new
 * read on the shared thread pool, in that order. A new lookup puts its future into loading()
 * before it suspends, so that later requests for the key can wait for it. Its result goes into the
 * cache, then the pending entry is removed and the promise passes the picture on.
 */
#include "details/music_art.h"

#include "details/id3_picture.h"

#include <QDebug>
#include <QFile>
#include <QFuture>
#include <QHash>
#include <QPromise>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include <exception>
#include <list>
#include <utility>

namespace zedaz {

namespace {

// Finished lookups, oldest use first; `index` finds an entry without a walk.
struct ArtCache {
    // A list keeps its iterators valid when other entries come, go or move, so the index can hold
    // on to them.
    std::list<std::pair<QString, MusicArt::Picture>> order;
    QHash<QString, std::list<std::pair<QString, MusicArt::Picture>>::iterator> index;
};

ArtCache& artCache()
{
    static ArtCache cache;
    return cache;
}

QHash<QString, QFuture<MusicArt::Picture>>& loading()
{
    static QHash<QString, QFuture<MusicArt::Picture>> pending;
    return pending;
}

int readCount = 0;

QString keyOf(const QString& id, int size)
{
    // Song "abc" at size 64 has the key "abc@64", so each size has an entry of its own.
    return id + u'@' + QString::number(size);
}

id3::Bytes bytesOf(const QByteArray& data)
{
    return {reinterpret_cast<const unsigned char*>(data.constData()), std::size_t(data.size())};
}

void logArt(const QString& error)
{
    qDebug().noquote() << QStringLiteral("music art: ") + error;
}

} // namespace

QCoro::Task<MusicArt::Picture> MusicArt::of(QString id, std::optional<QString> path, int size)
{
    const QString key = keyOf(id, size);
    ArtCache& cache = artCache();
    if (const auto hit = cache.index.constFind(key); hit != cache.index.constEnd()) {
        // Moves the entry to the most recently used end; the iterator in the index stays valid.
        cache.order.splice(cache.order.end(), cache.order, hit.value());
        // A copy: QCoro moves from a non-const lvalue given to co_return.
        const Picture picture = hit.value()->second;
        co_return picture;
    }
    if (const auto pending = loading().constFind(key); pending != loading().constEnd()) {
        // A copy of the future, because the pending entry is removed before this request resumes.
        const QFuture<Picture> shared = pending.value();
        co_return co_await shared;
    }
    QPromise<Picture> promise;
    promise.start();
    loading().insert(key, promise.future());
    // load turns a failed read into an empty result, so the steps below still run and the key does
    // not stay pending.
    const Picture picture = co_await load(std::move(path));
    remember(key, picture);
    loading().remove(key);
    promise.addResult(picture);
    promise.finish();
    co_return picture;
}

MusicArt::Picture MusicArt::cached(const QString& id, int size)
{
    const ArtCache& cache = artCache();
    const auto hit = cache.index.constFind(keyOf(id, size));
    // An empty result can mean that nothing is cached or that the song is known to have no
    // picture.
    return hit == cache.index.constEnd() ? std::nullopt : hit.value()->second;
}

void MusicArt::remember(const QString& key, const Picture& picture)
{
    ArtCache& cache = artCache();
    // An old entry left in the list would, when its turn to be dropped came, take the new entry's
    // index with it.
    if (const auto old = cache.index.constFind(key); old != cache.index.constEnd()) {
        cache.order.erase(old.value());
        cache.index.erase(old);
    }
    cache.order.emplace_back(key, picture);
    cache.index.insert(key, std::prev(cache.order.end()));
    while (cache.order.size() > std::size_t(cacheLimit)) {
        // The index goes first, as the key is read from the list entry that the next line
        // destroys.
        cache.index.remove(cache.order.front().first);
        cache.order.pop_front();
    }
}

QCoro::Task<MusicArt::Picture> MusicArt::load(std::optional<QString> path)
{
    if (!path)
        co_return std::nullopt;
    // Counted before the read starts, so failed reads count too; songs without a path do not.
    ++readCount;
    try {
        const FileRead read = co_await QtConcurrent::run(&MusicArt::id3FromFile, *path);
        if (!read.error.isEmpty()) {
            logArt(read.error);
            co_return std::nullopt;
        }
        co_return read.picture;
    } catch (const std::exception& error) {
        logArt(QString::fromLocal8Bit(error.what()));
    } catch (...) {
        logArt(QStringLiteral("reading %1 failed").arg(*path));
    }
    co_return std::nullopt;
}

MusicArt::FileRead MusicArt::id3FromFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return {std::nullopt, QStringLiteral("%1: %2").arg(path, file.errorString())};
    const QByteArray head = file.read(id3::headerSize);
    // A file without a tag is no error: the error text stays empty and nothing is logged.
    const auto header = id3::tagHeader(bytesOf(head));
    if (!header)
        return {};
    // Never allocate more than the file can give: tag sizes in headers are often wrong.
    qint64 wanted = header->size;
    // In a file of 5000 bytes whose header claims 100000, 4990 are asked for.
    if (const qint64 rest = file.size() - qint64(id3::headerSize); rest > 0)
        wanted = std::min(wanted, rest);
    const QByteArray body = file.read(wanted);
    return {id3Picture(body, header->major, header->flags), {}};
}

MusicArt::Picture MusicArt::id3Picture(const QByteArray& tag, int major, int flags)
{
    const auto span = id3::pictureSpan(bytesOf(tag), major, flags);
    if (!span)
        return std::nullopt;
    // sliced copies the bytes, so a cached picture does not keep the whole tag in memory.
    return tag.sliced(qsizetype(span->offset), qsizetype(span->length));
}

int MusicArt::readsStarted()
{
    return readCount;
}

} // namespace zedaz
