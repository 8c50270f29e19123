#include "library/library_scan.h"
#include "details/tag_cache.h"
#include "details/tag_reader.h"
#include "playlists/playlist_file.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#ifdef Q_OS_WIN
#include <QDirIterator>
#else
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace zedaz {

namespace {

bool isMediaExtension(QStringView lowerExtension)
{
    return isAudioExtension(lowerExtension) || isVideoExtension(lowerExtension);
}

#ifndef Q_OS_WIN

// One scan: the result, the paths seen when several folders may overlap, and the cached
// details by folder (each row taken when its folder is listed).
struct Walk {
    QList<Song>& songs;
    QSet<QString>* seen;
    QHash<QString, QByteArray>* details = nullptr;
    QStringList* stale = nullptr;
    FolderDetails::Texts& texts;
    qsizetype detailsLeft = 0; // songs of types whose tags are read that came without details
    std::mutex* detailsLock = nullptr; // when threads share `details`
};

// The media extension of a file name in the file system's encoding, lower-cased; empty
// when the name has no dot or the extension is not a media one.
QString mediaExtension(const char* name, size_t length)
{
    const char* dot = static_cast<const char*>(memrchr(name, '.', length));
    if (!dot)
        return {};
    const size_t extensionLength = length - static_cast<size_t>(dot + 1 - name);
    if (extensionLength == 0 || extensionLength > 8)
        return {};
    char lower[8];
    QString extension;
    for (size_t i = 0; i < extensionLength; ++i) {
        const unsigned char c = static_cast<unsigned char>(dot[1 + i]);
        if (c >= 0x80) {
            // Letters outside ASCII can lower-case to ASCII ones; let Unicode decide.
            extension = QFile::decodeName(QByteArray(dot + 1, static_cast<qsizetype>(extensionLength))).toLower();
            break;
        }
        lower[i] = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    }
    if (extension.isNull())
        extension = QString::fromLatin1(lower, static_cast<qsizetype>(extensionLength));
    return isMediaExtension(extension) ? extension : QString();
}

void addFile(Walk& walk, int dirFd, const char* name, const QString& prefix, FolderDetails* details)
{
    const size_t length = std::strlen(name);
    const QString extension = mediaExtension(name, length);
    if (extension.isEmpty())
        return;
    // Allocated at its exact size: the library keeps 100,000 of these.
    const QString decoded = QFile::decodeName(QByteArray::fromRawData(name, static_cast<qsizetype>(length)));
    QString path(prefix.size() + decoded.size(), Qt::Uninitialized);
    std::copy(prefix.cbegin(), prefix.cend(), path.begin());
    std::copy(decoded.cbegin(), decoded.cend(), path.begin() + prefix.size());
    if (walk.seen) {
        if (walk.seen->contains(path))
            return;
        walk.seen->insert(path);
    }
    struct stat st;
    if (fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
        const auto [size, modified] = fileStampOf(st);
        const SongDetails* known = details ? details->find(QByteArrayView(name, qsizetype(length)), size, modified)
                                           : nullptr;
        if (known) {
            walk.songs.append(Song::fromFile(path, modified, size, *known));
            return;
        }
        walk.songs.append(Song::fromFile(path, modified, size));
    } else {
        walk.songs.append(Song::fromFile(path, std::nullopt, 0));
    }
    if (walk.details && tagsReadableExtension(extension))
        ++walk.detailsLeft;
}

// The stored details of the folder, taken out of the scan's rows (under the lock when threads
// share them).
std::optional<FolderDetails> takeDetails(Walk& walk, const QString& prefix)
{
    if (!walk.details)
        return std::nullopt;
    std::optional<QByteArray> found;
    {
        std::unique_lock<std::mutex> lock;
        if (walk.detailsLock)
            lock = std::unique_lock(*walk.detailsLock);
        auto row = walk.details->find(prefix.chopped(1));
        if (row != walk.details->end()) {
            found = std::move(*row);
            walk.details->erase(row);
        }
    }
    if (!found)
        return std::nullopt;
    return std::optional<FolderDetails>(std::in_place, std::move(*found), walk.texts);
}

// Calls `visit(name, type)` for every entry of the folder but "." and "..", with its type
// (DT_REG, DT_DIR, or DT_LNK for anything else), looked at when the listing does not say it.
template<typename Visit>
void listEntries(DIR* dir, Visit visit)
{
    while (const dirent* entry = readdir(dir)) {
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
            continue;
        unsigned char type = entry->d_type;
        if (type == DT_UNKNOWN) {
            struct stat st;
            if (fstatat(dirfd(dir), name, &st, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_LNK;
        }
        visit(name, type);
    }
}

// The folder `name` below `dirFd` opened for listing, not through a link; -1 (logged) when it
// cannot be.
int openFolder(int dirFd, const char* name, const QString& folder)
{
    const int child = openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (child < 0)
        qDebug().noquote() << QStringLiteral("music: cannot list %1: %2")
                                  .arg(folder, QString::fromLocal8Bit(std::strerror(errno)));
    return child;
}

// Lists one folder and everything below it without following links. A sub-folder that
// cannot be read is skipped (and logged); the rest of the tree is still listed.
void walkFolder(Walk& walk, int dirFd, const QString& prefix)
{
    DIR* dir = fdopendir(dirFd);
    if (!dir) {
        close(dirFd);
        return;
    }
    std::optional<FolderDetails> details = takeDetails(walk, prefix);
    listEntries(dir, [&](const char* name, unsigned char type) {
        if (type == DT_REG) {
            addFile(walk, dirfd(dir), name, prefix, details ? &*details : nullptr);
        } else if (type == DT_DIR) {
            const QString folder = prefix + QFile::decodeName(name);
            const int child = openFolder(dirfd(dir), name, folder);
            if (child >= 0)
                walkFolder(walk, child, folder + u'/');
        }
    });
    closedir(dir);
    if (details && details->namesUnasked() && walk.stale)
        walk.stale->append(prefix.chopped(1));
}

// walkFolder() with the folders right below the top one walked by several threads at once:
// the top folder is listed first, each folder in it is then walked whole by one thread, and
// what they found is joined in the order of the listing, so the songs come out as one
// thread would give them.
void walkInParallel(Walk& walk, int dirFd, const QString& prefix, int threads)
{
    struct Part {
        QByteArray name; // a folder to walk; none: files of the top folder, listed already
        QList<Song> songs;
        QStringList stale;
        qsizetype detailsLeft = 0;
    };
    std::vector<Part> parts(1);
    std::vector<size_t> folders;
    DIR* dir = fdopendir(dirFd);
    if (!dir) {
        close(dirFd);
        return;
    }
    // The top folder's files, as walkFolder() takes them.
    std::optional<FolderDetails> details = takeDetails(walk, prefix);
    listEntries(dir, [&](const char* name, unsigned char type) {
        if (type == DT_REG) {
            Walk files{parts.back().songs, nullptr, walk.details, walk.stale, walk.texts};
            addFile(files, dirfd(dir), name, prefix, details ? &*details : nullptr);
            parts.back().detailsLeft += files.detailsLeft;
        } else if (type == DT_DIR) {
            folders.push_back(parts.size());
            parts.push_back(Part{QByteArray(name), {}, {}, 0});
            parts.emplace_back();
        }
    });

    std::mutex detailsLock;
    std::atomic<size_t> next{0};
    const auto work = [&] {
        FolderDetails::Texts texts;
        for (size_t i = next++; i < folders.size(); i = next++) {
            Part& part = parts[folders[i]];
            const QString folder = prefix + QFile::decodeName(part.name);
            const int child = openFolder(dirfd(dir), part.name.constData(), folder);
            if (child < 0)
                continue;
            Walk below{part.songs, nullptr, walk.details, &part.stale, texts, 0, &detailsLock};
            walkFolder(below, child, folder + u'/');
            part.detailsLeft = below.detailsLeft;
        }
    };
    std::vector<std::thread> helpers;
    for (int t = 1; t < threads && size_t(t) < folders.size(); ++t)
        helpers.emplace_back(work);
    work();
    for (std::thread& helper : helpers)
        helper.join();
    closedir(dir);

    qsizetype total = 0;
    for (const Part& part : parts)
        total += part.songs.size();
    walk.songs.reserve(walk.songs.size() + total);
    for (Part& part : parts) {
        walk.songs.append(std::move(part.songs));
        if (walk.stale)
            walk.stale->append(part.stale);
        walk.detailsLeft += part.detailsLeft;
    }
    if (details && details->namesUnasked() && walk.stale)
        walk.stale->append(prefix.chopped(1));
}

#endif

} // namespace

QString defaultMusicFolder()
{
    QString home = qEnvironmentVariable("USERPROFILE");
    if (home.isNull())
        home = qEnvironmentVariable("HOME");
    return home + QDir::separator() + QStringLiteral("Music");
}

ScanResult scanFolders(const QStringList& folders)
{
    return scanFolders(folders, QString());
}

ScanResult scanFolders(const QStringList& folders, const QString& tagCacheFile)
{
    ScanResult result;
    QSet<QString> seen;
    QHash<QString, QByteArray> details;
    if (!tagCacheFile.isEmpty()) {
        TagCache cache(tagCacheFile);
        details = cache.folderRows();
    }
#ifdef Q_OS_WIN
    for (const QString& folder : folders) {
        if (!QFileInfo(folder).isDir())
            continue;
        QDirIterator it(folder, QDir::Files | QDir::NoSymLinks | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QFileInfo info = it.fileInfo();
            if (info.isSymLink() || info.isJunction())
                continue;
            const qsizetype dot = path.lastIndexOf(u'.');
            if (dot < 0 || !isMediaExtension(QStringView(path).mid(dot + 1).toString().toLower()))
                continue;
            if (seen.contains(path))
                continue;
            seen.insert(path);
            const QDateTime modified = info.lastModified();
            result.songs.append(Song::fromFile(path, modified.isValid() ? std::optional(modified.toMSecsSinceEpoch())
                                                                         : std::nullopt,
                                               info.size()));
        }
    }
#else
    FolderDetails::Texts texts;
    Walk walk{result.songs, folders.size() > 1 ? &seen : nullptr, details.isEmpty() ? nullptr : &details,
              &result.staleDetailFolders, texts};
    // Listing and looking at files waits on the file system more than on the processor: the
    // folders of one top folder are walked on as many threads as there are cores (up to four).
    // Folders that may overlap are walked by one thread, which sees each path once.
    const int threads = folders.size() == 1 ? std::clamp(QThread::idealThreadCount(), 1, 4) : 1;
    for (const QString& folder : folders) {
        const QByteArray native = QFile::encodeName(folder);
        struct stat st;
        if (::stat(native.constData(), &st) != 0) {
            if (errno == ENOENT || errno == ENOTDIR)
                continue;
            const int error = errno;
            result.error = QStringLiteral("cannot look at %1: %2").arg(folder, QString::fromLocal8Bit(std::strerror(error)));
            result.refused = error == EACCES || error == EPERM;
            result.songs.clear();
            return result;
        }
        if (!S_ISDIR(st.st_mode))
            continue;
        const int fd = open(native.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            continue;
        QString prefix = folder;
        while (prefix.size() > 1 && prefix.endsWith(u'/'))
            prefix.chop(1);
        if (prefix != QStringLiteral("/"))
            prefix += u'/';
        if (threads > 1)
            walkInParallel(walk, fd, prefix, threads);
        else
            walkFolder(walk, fd, prefix);
    }
    result.detailsComplete = walk.details && walk.detailsLeft == 0;
#endif
    // Rows of folders the scan did not list name no file of the library (unless picked ones).
    for (auto row = details.cbegin(); row != details.cend(); ++row)
        result.staleDetailFolders.append(row.key());
    return result;
}

std::optional<QString> whyNotTakenIn(const QString& path, bool playlists)
{
    const QFileInfo info(path);
    if (!info.exists())
        return QStringLiteral("no such file");
    if (info.isDir())
        return std::nullopt;
    if (!info.isFile())
        return QStringLiteral("not a file");
    const QString name = info.fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    if ((dot < 0 || !isMediaExtension(name.mid(dot + 1).toLower())) && !(playlists && playlistFormatOf(name)))
        return QStringLiteral("not a media file");
    return std::nullopt;
}

HandedOver findHandedOver(const QStringList& paths)
{
    HandedOver found;
    for (const QString& path : paths) {
        const QFileInfo info(path);
        if (info.isDir() && !info.isSymLink()) {
            const ScanResult scanned = scanFolders({info.absoluteFilePath()});
            if (!scanned.error.isEmpty())
                found.skipped.append(scanned.error);
            for (const Song& song : scanned.songs)
                found.files.append(song.id());
        } else if (const std::optional<QString> why = whyNotTakenIn(path)) {
            found.skipped.append(path + QStringLiteral(": ") + *why);
        } else {
            found.files.append(info.absoluteFilePath());
        }
    }
    return found;
}

} // namespace zedaz
