/*
 * Keeps a folder of catalog songs in step with the server without duplicating files the user
 * already has. readSettings() restores the known sizes and downloaded paths; sync() then lets one
 * run() work at a time and shares its result with callers that arrive meanwhile. A run first
 * removes downloads that match the user's own files, then fetches new or changed entries, and at
 * its end ranks, notifies and stores when something changed. Names only pick candidates through
 * sameSong(), and MD5 digests decide where the catalog gives them. State is read and changed
 * between awaits, so lists that are walked across an await are copies.
 */
#include "catalog/catalog_sync.h"

#include "catalog/catalog_client.h"
#include "catalog/file_digest.h"
#include "library/excluded_folders.h"
#include "library/library.h"
#include "library/setting_codecs.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPromise>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

namespace zedaz {

namespace {

const Setting<bool> enabledSetting{QStringLiteral("music.getDevovEzezoSongs"), true};
const Setting<QHash<QString, qint64>, SizesCodec> sizesSetting{QStringLiteral("music.devovEzezoSizes")};
const Setting<QStringList> pathsSetting{QStringLiteral("music.devovEzezoPaths")};

const QString downloadFolderName = QStringLiteral("DevovEzezoMusic");

void logSync(const QString& error)
{
    qDebug().noquote() << QStringLiteral("sync Devov Ezezo songs: ") + error;
}

// Accepts both kinds of separator on every platform. Without one, lastIndexOf() gives -1 and the
// whole text is returned.
QString lastPiece(const QString& path)
{
    const qsizetype separator = std::max(path.lastIndexOf(u'\\'), path.lastIndexOf(u'/'));
    return path.mid(separator + 1);
}

void appendNew(QStringList& list, const QStringList& more)
{
    for (const QString& item : more) {
        if (!list.contains(item))
            list.append(item);
    }
}

} // namespace

CatalogSync::CatalogSync(KeyValueStore& store, Library& library, std::function<QCoro::Task<void>()> ranked,
                         std::function<void()> changed)
    : m_store(store), m_library(library), m_ranked(std::move(ranked)), m_changed(std::move(changed))
{
}

CatalogSync::~CatalogSync() = default;

// Returns a message when a stored value has the wrong type, and nothing on success. A wrong type
// stops the reading at that point, so the library's catalog songs are not set in that case.
std::optional<QString> CatalogSync::readSettings()
{
    const StoreRead<bool> enabled = enabledSetting.read(m_store);
    if (enabled.wrongType)
        return wrongTypeAt(enabledSetting.key());
    if (enabled.value)
        m_enabled = *enabled.value;
    m_sizes = sizesSetting.value(m_store);
    const StoreRead<QStringList> paths = pathsSetting.read(m_store);
    if (paths.wrongType)
        return wrongTypeAt(pathsSetting.key());
    // Downloads deleted outside the player are gone from the library at the next start.
    QList<Song> downloads;
    for (const QString& path : paths.valueOr({})) {
        if (QFileInfo::exists(path))
            downloads.append(Song::fromFile(path));
    }
    m_library.setCatalogSongs(downloads);
    return std::nullopt;
}

QString CatalogSync::sameSong(const QString& name)
{
    static const QRegularExpression copyNumber(QStringLiteral("\\s*\\(\\d+\\)\\z"));
    QString key = lastPiece(name);
    // A dot at the very start is part of the name, not the start of an extension, so ".mp3" stays
    // whole.
    if (const qsizetype dot = key.lastIndexOf(u'.'); dot >= 1)
        key.truncate(dot);
    // Only a number at the end is removed: "My  Song (2).mp3" becomes "my song", while "Song (1)
    // (2)" keeps its "(1)".
    key.remove(copyNumber);
    // simplified() trims and turns every run of white space into one space.
    return key.simplified().toLower();
}

// An empty support folder selects the platform's application data folder, as supportFolder()
// shows.
void CatalogSync::setCatalog(const QUrl& base, const QString& supportFolder)
{
    m_client = std::make_shared<CatalogClient>(base);
    m_supportFolder = supportFolder;
}

CatalogClient& CatalogSync::client()
{
    if (!m_client)
        m_client = std::make_shared<CatalogClient>(QUrl(QStringLiteral(ZEDAZ_CATALOG_URL)));
    return *m_client;
}

QUrl CatalogSync::catalogBase() const
{
    // Answers from the default address without creating a client.
    return m_client ? m_client->base() : QUrl(QStringLiteral(ZEDAZ_CATALOG_URL));
}

QString CatalogSync::supportFolder() const
{
    return m_supportFolder.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
                                     : m_supportFolder;
}

QString CatalogSync::downloadFolder() const
{
    return QDir::toNativeSeparators(QDir(supportFolder()).filePath(downloadFolderName));
}

// Switching off does not stop a run in progress, because only sync() looks at the flag, before it
// starts or joins one.
void CatalogSync::setEnabled(bool enabled)
{
    m_enabled = enabled;
    m_changed();
    enabledSetting.write(m_store, enabled);
}

// Indexes the user's scanned and added files, not the catalog's downloads, which would otherwise
// be found as duplicates of themselves. A file is listed under both its title and its file name:
// "01.mp3" with the title "Blue" is found as "01" and as "blue". Songs without a path are left
// out.
QHash<QString, QStringList> CatalogSync::filesByName() const
{
    QHash<QString, QStringList> byName;
    for (const QList<Song>* songs : {&m_library.scanned(), &m_library.added()}) {
        for (const Song& song : *songs) {
            const std::optional<QString> path = song.path();
            if (!path)
                continue;
            const QString byTitle = sameSong(song.title());
            const QString byPath = sameSong(*path);
            byName[byTitle].append(*path);
            if (byPath != byTitle)
                byName[byPath].append(*path);
        }
    }
    return byName;
}

QCoro::Task<std::optional<QString>> CatalogSync::md5Of(QString path)
{
    const QFileInfo info(path);
    // Size and modification time are part of the key, so a file that has been changed gets a new
    // digest instead of the cached one. A missing file has the key ending "|-1|0".
    const QString key = QStringLiteral("%1|%2|%3")
                            .arg(path)
                            .arg(info.exists() ? info.size() : -1)
                            .arg(info.exists() ? info.lastModified().toMSecsSinceEpoch() : 0);
    if (const auto cached = m_md5Cache.constFind(key); cached != m_md5Cache.constEnd()) {
        const QString digest = cached.value();
        co_return digest;
    }
    FileDigest digest;
    try {
        // Hashing runs on a worker thread, so a large file does not block the thread that awaits
        // it.
        digest = co_await QtConcurrent::run(&md5File, path);
    } catch (const std::exception& error) {
        digest.error = QString::fromLocal8Bit(error.what());
    }
    // A failure is not cached, so the file is tried again the next time it is asked for.
    if (digest.hex.isEmpty()) {
        qDebug().noquote() << QStringLiteral("music: md5 %1: %2").arg(path, digest.error);
        co_return std::nullopt;
    }
    QHash<QString, QString> cache = m_md5Cache;
    cache.insert(key, digest.hex);
    m_md5Cache = cache;
    co_return digest.hex;
}

QCoro::Task<bool> CatalogSync::anyIs(QStringList paths, QString md5)
{
    // Stops at the first match, which spares hashing the remaining files. A file that cannot be
    // read has no digest and so equals nothing.
    for (const QString& path : paths) {
        if (co_await md5Of(path) == md5)
            co_return true;
    }
    co_return false;
}

QCoro::Task<int> CatalogSync::sync()
{
    if (!m_enabled)
        co_return 0;
    if (m_running) {
        // Copies the future because m_running is reset while this caller is still waiting.
        const QFuture<int> running = *m_running;
        const int shared = co_await running;
        co_return shared;
    }
    QPromise<int> promise;
    promise.start();
    m_running = promise.future();
    const int result = co_await run();
    // Cleared before the promise is finished, so that a waiting caller that wakes and calls sync()
    // again starts a new run instead of joining the finished one.
    m_running.reset();
    promise.addResult(result);
    promise.finish();
    co_return result;
}

// Returns the number of changes, or -1 on failure. All removed duplicates count as one change: two
// duplicates removed and three songs fetched give 4.
QCoro::Task<int> CatalogSync::run()
{
    try {
        CatalogClient& client = this->client();
        const CatalogClient::Listing listing = co_await client.catalog();
        if (listing.status != 200)
            co_return -1;

        const QString support = supportFolder();
        const QString folder = downloadFolder();
        if (!QDir().mkpath(folder))
            throw CatalogError(QStringLiteral("cannot create %1").arg(folder));

        const QHash<QString, QStringList> byName = filesByName();

        // First pass: earlier downloads that duplicate one of the user's own files.
        QList<Song> duplicates;
        // Walks a copy, since the library's list may change while a digest is awaited.
        for (const Song& song : QList<Song>(m_library.catalogSongs())) {
            const std::optional<QString> path = song.path();
            // Only files under the support folder may be deleted below, so a catalog song stored
            // elsewhere is left alone.
            if (!path || !isUnder(*path, support))
                continue;
            QStringList candidates;
            appendNew(candidates, byName.value(sameSong(*path)));
            appendNew(candidates, byName.value(sameSong(song.title())));
            if (candidates.isEmpty())
                continue;
            const std::optional<QString> own = co_await md5Of(*path);
            if (!own)
                continue;
            if (co_await anyIs(candidates, *own))
                duplicates.append(song);
        }
        int changes = 0;
        if (!duplicates.isEmpty()) {
            QHash<QString, qint64> sizes = m_sizes;
            for (const Song& duplicate : duplicates) {
                const QString path = *duplicate.path();
                QFile file(path);
                // A file that cannot be deleted is only logged; its song and its size entry are
                // dropped all the same.
                if (!file.remove())
                    qDebug().noquote() << QStringLiteral("music: duplicate %1: %2").arg(path, file.errorString());
                // Without its size entry the name is looked at again in the second pass, where the
                // user's own file normally keeps it from being fetched.
                sizes.remove(lastPiece(path));
            }
            m_sizes = sizes;
            QList<Song> kept;
            for (const Song& song : m_library.catalogSongs()) {
                // Compares object identity, so another song with equal data is not dropped by
                // mistake.
                const bool duplicate = std::any_of(duplicates.begin(), duplicates.end(),
                                                   [&](const Song& d) { return d.isSameObject(song); });
                if (!duplicate)
                    kept.append(song);
            }
            m_library.setCatalogSongs(kept);
            changes = 1;
        }

        // Second pass: catalog songs that are new or changed.
        for (const QJsonValue& entry : listing.songs) {
            const QJsonValue nameValue = entry.toObject().value(QStringLiteral("name"));
            const QJsonValue sizeValue = entry.toObject().value(QStringLiteral("size"));
            if (!entry.isObject() || !nameValue.isString())
                throw CatalogError(QStringLiteral("catalog entry without a text \"name\""));
            if (!sizeValue.isDouble())
                throw CatalogError(QStringLiteral("catalog entry %1 without a numeric \"size\"").arg(nameValue.toString()));
            const QString name = nameValue.toString();
            const double sizeNumber = sizeValue.toDouble();
            if (!CatalogClient::isPlainFileName(name)) {
                logSync(QStringLiteral("skipped a name that is not a plain file name: %1").arg(name));
                continue;
            }
            // Clamped before the conversion because a double outside the range of qint64 has no
            // defined result; 9.0e18 lies just inside it. Fractions are cut off, so 1234.7 becomes
            // 1234.
            const qint64 size = qint64(std::trunc(std::clamp(sizeNumber, -9.0e18, 9.0e18)));
            // The size alone tells whether a known song has changed. A download that was deleted
            // by hand keeps its entry, so it is not fetched again until the catalog announces
            // another size.
            if (const auto known = m_sizes.constFind(name); known != m_sizes.constEnd() && known.value() == size)
                continue;
            const QJsonValue md5Value = entry.toObject().value(QStringLiteral("md5"));
            const QString md5 = md5Value.isString() ? md5Value.toString() : QString();
            // When the user has a file of the same name key, a catalog entry without an MD5 is
            // skipped on the name alone. With an MD5 it is skipped only if one of those files has
            // that digest; otherwise the two are different recordings and the download goes ahead.
            if (const auto own = byName.constFind(sameSong(name)); own != byName.constEnd()) {
                if (md5.isEmpty() || co_await anyIs(own.value(), md5))
                    continue;
            }
            const QString path = QDir::toNativeSeparators(QDir(folder).filePath(name));
            // A body that is not the announced file is skipped like a missing one; keeping it
            // would record it as the catalog's version and never fetch the real one.
            auto download = client.download(name, path, size, md5);
            const CatalogClient::Download fetched = co_await download;
            // One unavailable file does not end the run. Its size is not recorded, so the next
            // sync tries it again.
            if (fetched.status != 200)
                continue;
            if (!fetched.refused.isEmpty()) {
                logSync(QStringLiteral("%1: %2").arg(name, fetched.refused));
                continue;
            }
            QHash<QString, qint64> sizes = m_sizes;
            sizes.insert(name, size);
            m_sizes = sizes;
            const Song song = Song::fromFile(path, QDateTime::currentDateTime());
            QList<Song> catalog = m_library.catalogSongs();
            // A changed song is downloaded to the same path, so its entry is replaced in place and
            // keeps its position instead of appearing twice.
            const auto same = std::find_if(catalog.begin(), catalog.end(), [&](const Song& s) { return s.path() == path; });
            if (same != catalog.end())
                *same = song;
            else
                catalog.append(song);
            m_library.setCatalogSongs(catalog);
            ++changes;
        }

        if (changes > 0) {
            // Ranking is awaited before m_changed() is called, so whoever is notified finds it
            // finished.
            QCoro::Task<void> ranking = m_ranked(); // named first: GCC 12 destroys co_await temporaries twice
            co_await std::move(ranking);
            m_changed();
            QStringList paths;
            for (const Song& song : m_library.catalogSongs())
                paths.append(song.path().value_or(song.id()));
            // The sizes tell which files are already here; they and the paths go together.
            KeyValueStore::Transaction transaction(m_store);
            sizesSetting.write(m_store, m_sizes);
            pathsSetting.write(m_store, paths);
            transaction.commit();
        }
        co_return changes;
    } catch (const CatalogError& error) {
        logSync(error.text());
    } catch (const std::exception& error) {
        logSync(QString::fromLocal8Bit(error.what()));
    }
    co_return -1;
}

} // namespace zedaz
