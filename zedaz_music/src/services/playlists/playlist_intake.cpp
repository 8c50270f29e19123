#include "playlists/playlist_intake.h"

#include "library/song.h"
#include "playlists/playlist_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace zedaz {

namespace {

// So many reasons are kept for the log; the rest are counted.
constexpr qsizetype keptReasons = 20;
// A Windows path is looked for below the music folders by at most so many of its last parts.
constexpr qsizetype maxMatchedParts = 8;

// Why a file of this name cannot be a song; empty when it can be one.
QString whyNotByName(const QString& path)
{
    const qsizetype dot = path.lastIndexOf(u'.');
    const qsizetype slash = path.lastIndexOf(u'/');
    const QString extension = dot > slash ? path.mid(dot + 1).toLower() : QString();
    if (playlistFormatOf(path))
        return QStringLiteral("a playlist (not followed)");
    if (!isAudioExtension(extension) && !isVideoExtension(extension))
        return QStringLiteral("not a media file");
    return {};
}

#ifndef Q_OS_WIN
// Looks at files through their folder's descriptor, kept while the entries stay in that
// folder: a playlist's path is then walked once a folder rather than once an entry, which is
// most of the time a hundred thousand entries take.
class FolderStat {
public:
    FolderStat() = default;
    FolderStat(const FolderStat&) = delete;
    FolderStat& operator=(const FolderStat&) = delete;
    ~FolderStat() { release(); }

    // As stat(2), following links.
    int stat(const QString& path, struct stat& st)
    {
        const qsizetype slash = path.lastIndexOf(u'/');
        if (slash <= 0)
            return ::stat(QFile::encodeName(path).constData(), &st);
        const QStringView folder = QStringView(path).left(slash);
        if (!m_opened || folder != m_folder) {
            release();
            m_opened = true;
            m_folder = folder.toString();
#ifdef O_PATH
            const int flags = O_PATH | O_DIRECTORY | O_CLOEXEC; // no right to read the folder needed
#else
            const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif
            m_fd = ::open(QFile::encodeName(m_folder).constData(), flags);
        }
        if (m_fd < 0)
            return -1;
        return ::fstatat(m_fd, QFile::encodeName(path.mid(slash + 1)).constData(), &st, 0);
    }

private:
    void release()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
        m_opened = false;
    }

    QString m_folder;
    int m_fd = -1;
    bool m_opened = false;
};
#else
struct FolderStat {};
#endif

// Why the file cannot be taken as a song; empty when it can. The file is not opened.
QString whyNotPlayable(const QString& path, FolderStat& folders)
{
    if (QString why = whyNotByName(path); !why.isEmpty())
        return why;
#ifdef Q_OS_WIN
    Q_UNUSED(folders);
    const QFileInfo info(path);
    if (!info.exists()) // also a link that leads nowhere or in a loop
        return QStringLiteral("not found");
    if (info.isDir())
        return QStringLiteral("a folder");
    if (!info.isFile())
        return QStringLiteral("not a regular file");
#else
    struct stat st;
    if (folders.stat(path, st) != 0) // also a link that leads nowhere or in a loop
        return QStringLiteral("not found");
    if (S_ISDIR(st.st_mode))
        return QStringLiteral("a folder");
    if (!S_ISREG(st.st_mode))
        return QStringLiteral("not a regular file");
#endif
    return {};
}

// Finds paths in any letter case, listing each folder it looks into once.
class NoCaseFinder {
public:
    // The existing path below `root` whose parts match `parts` in any case; empty if none.
    QString find(const QString& root, const QStringList& parts)
    {
        QString at = QDir::cleanPath(root);
        for (const QString& part : parts) {
            if (part.isEmpty() || part == u'.')
                continue;
            if (part == QLatin1String("..")) {
                at = QFileInfo(at).path();
                continue;
            }
            const QString name = listing(at).value(part.toLower());
            if (name.isEmpty())
                return {};
            at = at == u'/' ? at + name : at + u'/' + name;
        }
        return at;
    }

private:
    const QHash<QString, QString>& listing(const QString& folder)
    {
        auto it = m_listings.find(folder);
        if (it != m_listings.end())
            return *it;
        QHash<QString, QString> names;
        const QStringList entries =
            QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
        for (const QString& entry : entries)
            names.insert(entry.toLower(), entry);
        return *m_listings.insert(folder, std::move(names));
    }

    QHash<QString, QHash<QString, QString>> m_listings;
};

bool windowsStyle(QStringView entry)
{
    return entry.contains(u'\\') || (entry.size() >= 2 && entry[0].isLetter() && entry[1] == u':');
}

class EntryFinder {
public:
    EntryFinder(const QString& folder, const QStringList& musicFolders, const std::function<bool(const QString&)>& known)
        : m_folder(folder), m_musicFolders(musicFolders), m_known(known)
    {
    }

    // The local media file an entry names; empty with `why` set when there is none.
    QString find(const QString& entry, QString& why)
    {
        // A scheme of one letter is a Windows drive.
        static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:"));
        QString path = entry;
        if (scheme.match(entry).hasMatch()) {
            const QUrl url(entry);
            const bool local = url.isLocalFile() && (url.host().isEmpty() || url.host() == QLatin1String("localhost"));
            if (!local) {
                why = QStringLiteral("not a local file");
                return {};
            }
            path = url.toLocalFile();
#ifndef Q_OS_WIN
            // file:///C:/Music/... names a Windows drive.
            if (path.size() >= 4 && path[0] == u'/' && path[1].isLetter() && path[2] == u':' && path[3] == u'/')
                path.remove(0, 1);
#endif
        }
        if (windowsStyle(path))
            return findWindowsPath(path, why);
        const QString absolute = QDir::cleanPath(QDir::isAbsolutePath(path) ? path : m_folder + u'/' + path);
        if (m_known && m_known(absolute))
            return absolute;
        why = whyNotPlayable(absolute, m_stat);
        return why.isEmpty() ? absolute : QString();
    }

private:
    QString findWindowsPath(QString path, QString& why)
    {
        path.replace(u'\\', u'/');
        const bool drive = path.size() >= 2 && path[0].isLetter() && path[1] == u':';
        const bool absolute = drive || path.startsWith(QLatin1String("//"));
#ifdef Q_OS_WIN
        const QString direct = absolute ? QDir::cleanPath(path) : QDir::cleanPath(m_folder + u'/' + path);
#else
        const QString direct = absolute ? QString() : QDir::cleanPath(m_folder + u'/' + path);
#endif
        if (!direct.isEmpty() && (why = whyNotPlayable(direct, m_stat)).isEmpty())
            return direct;

        QStringList parts = path.split(u'/', Qt::SkipEmptyParts);
        if (drive && !parts.isEmpty())
            parts.removeFirst();
        if (parts.isEmpty()) {
            why = QStringLiteral("not found");
            return {};
        }
        why = whyNotByName(parts.constLast());
        if (!why.isEmpty())
            return {};
        if (!absolute) {
            const QString found = m_noCase.find(m_folder, parts);
            if (!found.isEmpty() && whyNotPlayable(found, m_stat).isEmpty())
                return found;
        }
        for (qsizetype count = std::min(parts.size(), maxMatchedParts); count >= 1; --count) {
            const QStringList tail = parts.mid(parts.size() - count);
            for (const QString& folder : m_musicFolders) {
                const QString found = m_noCase.find(folder, tail);
                if (!found.isEmpty() && whyNotPlayable(found, m_stat).isEmpty())
                    return found;
            }
        }
        why = QStringLiteral("not found");
        return {};
    }

    QString m_folder;
    QStringList m_musicFolders;
    const std::function<bool(const QString&)>& m_known;
    NoCaseFinder m_noCase;
    FolderStat m_stat;
};

} // namespace

PlaylistIntake readPlaylistFile(const QString& path, const QStringList& musicFolders,
                                const std::function<bool(const QString&)>& known)
{
    PlaylistIntake intake;
    intake.path = path;
    const QFileInfo info(path);
    intake.name = info.fileName();
    const std::optional<PlaylistFormat> format = playlistFormatOf(intake.name);
    if (!format)
        intake.error = QStringLiteral("not a playlist");
    else if (!info.exists())
        intake.error = QStringLiteral("no such file");
    else if (info.isDir())
        intake.error = QStringLiteral("a folder");
    else if (!info.isFile())
        intake.error = QStringLiteral("not a regular file");
    else if (info.size() > maxPlaylistFileBytes)
        intake.error = QStringLiteral("larger than %1 MB").arg(maxPlaylistFileBytes / (1024 * 1024));
    if (!intake.error.isEmpty())
        return intake;

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        intake.error = file.errorString();
        return intake;
    }
    // Read no more than the limit, also when the file grows meanwhile.
    const QByteArray bytes = file.read(maxPlaylistFileBytes + 1);
    if (bytes.size() > maxPlaylistFileBytes) {
        intake.error = QStringLiteral("larger than %1 MB").arg(maxPlaylistFileBytes / (1024 * 1024));
        return intake;
    }
    const PlaylistEntries read = readPlaylistEntries(bytes, *format);
    intake.total = read.entries.size() + read.dropped;
    intake.skippedCount = read.dropped;

    EntryFinder finder(info.absolutePath(), musicFolders, known);
    intake.files.reserve(read.entries.size());
    for (const QString& entry : read.entries) {
        QString why;
        const QString found = finder.find(entry, why);
        if (!found.isEmpty()) {
            intake.files.append(found);
            continue;
        }
        if (intake.skipped.size() < keptReasons)
            intake.skipped.append(entry.left(300) + QStringLiteral(": ") + why);
        ++intake.skippedCount;
    }
    intake.found = intake.files.size();
    return intake;
}

QStringList withoutRepeats(const QStringList& files)
{
    QStringList kept;
    QSet<QString> seen;
    kept.reserve(files.size());
    for (const QString& file : files) {
        if (!seen.contains(file)) {
            seen.insert(file);
            kept.append(file);
        }
    }
    return kept;
}

} // namespace zedaz
