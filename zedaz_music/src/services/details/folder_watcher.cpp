/*
 * Turns changes in folder trees into batches of paths. watch() resets everything, then walks the
 * trees on a worker; the finished walk comes back to this object's thread and is adopted only if
 * m_generation has not moved on since. From then on events pass through noteChange() into m_dirty,
 * and two timers decide when endBurst() sends them out. When the watches run out, startPolling()
 * swaps them for a repeating timer that reports the roots themselves.
 */
#include "details/folder_watcher.h"

#include "library/song.h"

#include <QDebug>
#include <QFile>
#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

#ifdef Q_OS_LINUX
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>
#else
#include <QDirIterator>
#include <QFileSystemWatcher>
#endif

namespace zedaz {

namespace {

// The form the scan gives a folder: no trailing separators.
QString trimmedFolder(QString folder)
{
    // The size test keeps a lone "/" intact, while "/music//" becomes "/music".
    while (folder.size() > 1 && (folder.endsWith(u'/') || folder.endsWith(u'\\')))
        folder.chop(1);
    return folder;
}

// True only for paths strictly inside the folder. The character after the prefix must be a
// separator, so "/music2/a" is not below "/music"; the last test covers the root "/", whose own
// text already ends with the separator.
bool below(const QString& path, const QString& folder)
{
    return path.size() > folder.size() && path.startsWith(folder)
        && (path[folder.size()] == u'/' || path[folder.size()] == u'\\' || folder.endsWith(u'/'));
}

bool isMediaName(QStringView name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot < 0)
        return false;
    const QString extension = name.mid(dot + 1).toString().toLower();
    return isAudioExtension(extension) || isVideoExtension(extension);
}

QString joined(const QString& folder, const QString& name)
{
    return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}

#ifdef Q_OS_LINUX

// IN_CLOSE_WRITE reports a file once its writer closes it, not at each write. IN_ONLYDIR and
// IN_DONT_FOLLOW make the add fail if the path has meanwhile become a file or a link.
constexpr uint32_t folderEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_CLOSE_WRITE | IN_ATTRIB
    | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_DONT_FOLLOW | IN_EXCL_UNLINK;

// Watches of one tree, made on the worker: the inotify descriptor is handed over whole.
struct Watches {
    // A plain number without a destructor: the finished handler in watch() must either adopt it or
    // close it.
    int fd = -1;
    QHash<int, QString> paths;
    bool limitReached = false;
};

// Adds a watch for the folder and each folder below it, without following links.
void addWatches(int fd, const QString& folder, int limit, QHash<int, QString>& paths, bool& limitReached)
{
    if (limitReached)
        return;
    // The count runs over all roots, because they share one hash: with a limit of 2, the third
    // folder sets the flag and ends the walk.
    if (limit > 0 && paths.size() >= limit) {
        limitReached = true;
        return;
    }
    const QByteArray native = QFile::encodeName(folder);
    // The watch comes before the listing, so a subfolder created in between shows up as an event
    // even if the listing misses it.
    const int wd = inotify_add_watch(fd, native.constData(), folderEvents);
    if (wd < 0) {
        if (errno == ENOSPC || errno == ENOMEM)
            limitReached = true;
        return; // a folder that went away or cannot be read is skipped
    }
    paths.insert(wd, folder);
    DIR* dir = opendir(native.constData());
    if (!dir)
        return;
    QStringList children;
    while (const dirent* entry = readdir(dir)) {
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
            continue;
        unsigned char type = entry->d_type;
        // Some file systems do not fill in the entry type, so it is looked up; a link is not
        // followed and therefore does not count as a folder.
        if (type == DT_UNKNOWN) {
            struct stat st;
            if (fstatat(dirfd(dir), name, &st, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            type = S_ISDIR(st.st_mode) ? DT_DIR : DT_REG;
        }
        if (type == DT_DIR)
            children.append(joined(folder, QFile::decodeName(name)));
    }
    // Closed before the recursion, so a deep tree does not hold one open directory per level.
    closedir(dir);
    for (const QString& child : children)
        addWatches(fd, child, limit, paths, limitReached);
}

Watches watchTrees(const QStringList& roots, int limit)
{
    Watches watches;
    // Non-blocking, because readEvents() reads until nothing is left and would otherwise stall the
    // UI thread.
    watches.fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watches.fd < 0) {
        watches.limitReached = true; // no instance left: the system's limit of watchers
        return watches;
    }
    for (const QString& root : roots) {
        struct stat st;
        if (lstat(QFile::encodeName(root).constData(), &st) == 0 && S_ISDIR(st.st_mode))
            addWatches(watches.fd, root, limit, watches.paths, watches.limitReached);
    }
    return watches;
}

#endif

} // namespace

FolderWatcher::FolderWatcher(QObject* parent)
    : QObject(parent)
{
    m_quiet.setSingleShot(true);
    m_hold.setSingleShot(true);
    connect(&m_quiet, &QTimer::timeout, this, &FolderWatcher::endBurst);
    connect(&m_hold, &QTimer::timeout, this, &FolderWatcher::endBurst);
    connect(&m_poll, &QTimer::timeout, this, [this] {
        if (!m_roots.isEmpty())
            emit changed(m_roots);
    });
    setTiming(m_timing);
}

FolderWatcher::~FolderWatcher()
{
    closeWatches();
}

void FolderWatcher::setTiming(Timing timing)
{
    m_timing = timing;
    m_quiet.setInterval(timing.quietMs);
    m_hold.setInterval(timing.holdMs);
    m_poll.setInterval(timing.pollMs);
}

void FolderWatcher::stop()
{
    // Makes a walk that is still running stale; its handler sees the different number and discards
    // the result.
    ++m_generation;
    closeWatches();
    m_roots.clear();
    m_polling = false;
    m_poll.stop();
    m_quiet.stop();
    m_hold.stop();
    m_dirty.clear();
}

void FolderWatcher::closeWatches()
{
#ifdef Q_OS_LINUX
    // The notifier must go before its descriptor is closed. Closing the descriptor also releases
    // its watches in the kernel.
    m_notifier.reset();
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
#else
    m_watcher.reset();
#endif
    m_paths.clear();
}

void FolderWatcher::watch(const QStringList& folders)
{
    stop();
    for (const QString& folder : folders) {
        const QString root = trimmedFolder(folder);
        if (!root.isEmpty() && !m_roots.contains(root))
            m_roots.append(root);
    }
    // Taken after stop(), which changes the number. The worker gets copies of the roots and the
    // limit, so it does not touch members that the UI thread may change.
    const quint64 generation = m_generation;
    const int limit = m_limit;
    const QStringList roots = m_roots;
#ifdef Q_OS_LINUX
    auto* finished = new QFutureWatcher<Watches>(this);
    connect(finished, &QFutureWatcher<Watches>::finished, this, [this, finished, generation] {
        Watches watches = finished->result();
        finished->deleteLater();
        if (generation != m_generation) {
            if (watches.fd >= 0)
                ::close(watches.fd);
            return;
        }
        // Adopted even when the limit was reached, so that closeWatches() inside startPolling()
        // closes the descriptor. A failed inotify_init1 also sets limitReached, so no notifier is
        // made for -1.
        m_fd = watches.fd;
        m_paths = std::move(watches.paths);
        if (watches.limitReached) {
            startPolling();
        } else {
            m_notifier = std::make_unique<QSocketNotifier>(m_fd, QSocketNotifier::Read);
            connect(m_notifier.get(), &QSocketNotifier::activated, this, &FolderWatcher::readEvents);
        }
        emit ready();
    });
    finished->setFuture(QtConcurrent::run(m_workers, [roots, limit] { return watchTrees(roots, limit); }));
#else
    auto* finished = new QFutureWatcher<QStringList>(this);
    connect(finished, &QFutureWatcher<QStringList>::finished, this, [this, finished, generation, limit] {
        const QStringList folders = finished->result();
        finished->deleteLater();
        if (generation != m_generation)
            return;
        if (limit > 0 && folders.size() > limit) {
            startPolling();
            emit ready();
            return;
        }
        m_watcher = std::make_unique<QFileSystemWatcher>();
        const QStringList refused = m_watcher->addPaths(folders);
        // addPaths returns the paths it could not watch; a single one is enough to poll, since a
        // partly watched tree would miss changes.
        if (!refused.isEmpty()) {
            startPolling();
            emit ready();
            return;
        }
        // The keys here are mere indexes; the entries serve watchedFolders().
        for (int i = 0; i < folders.size(); ++i)
            m_paths.insert(i, folders[i]);
        connect(m_watcher.get(), &QFileSystemWatcher::directoryChanged, this, &FolderWatcher::noteChange);
        emit ready();
    });
    finished->setFuture(QtConcurrent::run(m_workers, [roots] {
        QStringList folders;
        for (const QString& root : roots) {
            if (!QFileInfo(root).isDir())
                continue;
            folders.append(root);
            QDirIterator it(root, QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks | QDir::Hidden,
                            QDirIterator::Subdirectories);
            while (it.hasNext())
                folders.append(it.next());
        }
        return folders;
    }));
#endif
}

void FolderWatcher::startPolling()
{
    closeWatches();
    m_polling = true;
    if (!m_loggedLimit) {
        m_loggedLimit = true;
        qDebug().noquote() << QStringLiteral("music: too many folders to follow (the system's limit of watches was "
                                             "reached); looking for changes every %1 s instead")
                                  .arg(m_timing.pollMs / 1000.0);
    }
    m_poll.start();
}

void FolderWatcher::noteChange(const QString& path)
{
    // Only the first change of a burst starts the hold, while each change restarts the quiet
    // timer. With changes every 300 ms the 400 ms quiet time does not run out, and the hold ends
    // the burst after 1200 ms.
    if (m_dirty.isEmpty())
        m_hold.start();
    m_dirty.insert(path);
    m_quiet.start();
}

void FolderWatcher::endBurst()
{
    m_quiet.stop();
    m_hold.stop();
    if (m_dirty.isEmpty())
        return;
    QStringList paths(m_dirty.cbegin(), m_dirty.cend());
    // Emptied before the signal, so a change noted by a receiver starts a new burst with its own
    // hold.
    m_dirty.clear();
    std::sort(paths.begin(), paths.end());
    // A path below another one that changed is covered by it; sorted, a folder comes right
    // before the paths below it.
    QStringList kept;
    for (const QString& path : paths) {
        if (kept.isEmpty() || !(path == kept.back() || below(path, kept.back())))
            kept.append(path);
    }
    emit changed(kept);
}

#ifdef Q_OS_LINUX

bool FolderWatcher::addTree(const QString& folder)
{
    bool limitReached = false;
    addWatches(m_fd, folder, m_limit, m_paths, limitReached);
    return !limitReached;
}

// Drops the watches of a folder and its subfolders: "/m/a" takes "/m/a/b" along but leaves
// "/m/ab". The kernel answers each removal with an IN_IGNORED event, which readEvents() skips
// because the descriptor is no longer in m_paths.
void FolderWatcher::forgetBelow(const QString& folder)
{
    for (auto it = m_paths.begin(); it != m_paths.end();) {
        if (it.value() == folder || below(it.value(), folder)) {
            inotify_rm_watch(m_fd, it.key());
            it = m_paths.erase(it);
        } else {
            ++it;
        }
    }
}

void FolderWatcher::readEvents()
{
    alignas(inotify_event) char buffer[16384];
    bool overflow = false;
    bool limitReached = false;
    for (;;) {
        const ssize_t length = ::read(m_fd, buffer, sizeof buffer);
        if (length <= 0)
            break;
        for (ssize_t at = 0; at < length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            // Each record is a header followed by len bytes of name. Stepping forward here lets
            // the continue statements below move on to the next record.
            at += ssize_t(sizeof(inotify_event) + event->len);
            // Tested before the lookup, because an overflow event belongs to no watch.
            if (event->mask & IN_Q_OVERFLOW) {
                overflow = true;
                continue;
            }
            const auto folder = m_paths.constFind(event->wd);
            if (folder == m_paths.cend())
                continue;
            // A copy, since the removals below invalidate the iterator.
            const QString base = folder.value();
            if (event->mask & IN_IGNORED) {
                m_paths.remove(event->wd);
                continue;
            }
            // For a subfolder the watch on its parent reports the loss by name; a root has no
            // watched parent, so it is noted here.
            if (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF)) {
                if (m_roots.contains(base))
                    noteChange(base); // a followed folder itself went away
                continue;
            }
            if (event->len == 0)
                continue;
            const QString name = QFile::decodeName(event->name);
            const QString path = joined(base, name);
            if (event->mask & IN_ISDIR) {
                // A folder moved away keeps its kernel watches and would go on reporting under a
                // path that no longer holds.
                if (event->mask & (IN_MOVED_FROM | IN_DELETE))
                    forgetBelow(path);
                if (event->mask & (IN_CREATE | IN_MOVED_TO)) {
                    // A folder moved within the tree keeps its watches under its old path.
                    forgetBelow(path);
                    if (!addTree(path))
                        limitReached = true;
                }
                // Noting the folder also covers files that were put into it before its watch
                // existed.
                noteChange(path);
            } else if (isMediaName(name)) {
                noteChange(path);
            }
        }
    }
    // Left until the reading is done, because startPolling() closes the descriptor. The roots are
    // reported at once, as the first poll is a whole period away, and they replace the paths
    // collected so far.
    if (limitReached) {
        startPolling();
        m_dirty.clear();
        m_quiet.stop();
        m_hold.stop();
        emit changed(m_roots);
        return;
    }
    if (overflow) {
        // Events were lost: everything may have changed.
        for (const QString& root : m_roots)
            noteChange(root);
    }
}

#endif

} // namespace zedaz
