/*
 * Builds new song lists out of old ones on a background thread. rescanPaths() reads the file
 * system, withRescan() merges its records into a library, and withUpdates() and withLoudness() lay
 * finished details over the records they belong to. All three merges match songs by id, then
 * compare size and modification time to see whether two records describe the same state of a file.
 * If nothing differs, they return the list they were given, sharing its data. changeOf() compares
 * two lists by record identity, so unchanged songs must be carried over as the same record and not
 * rebuilt.
 */
#include "library/library_update.h"

#include "details/tag_reader.h"
#include "library/library_scan.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

namespace zedaz {

namespace {

// The dot counts only when it comes after the last separator of either kind. In "/a.b/song" the
// dot is at 2 and the last separator at 4, so the path has no extension.
bool isMediaPath(const QString& path)
{
    const qsizetype dot = path.lastIndexOf(u'.');
    const qsizetype separator = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    if (dot < 0 || dot < separator)
        return false;
    const QString extension = path.mid(dot + 1).toLower();
    return isAudioExtension(extension) || isVideoExtension(extension);
}

// The character after the prefix must be a separator, otherwise "/music2/a.mp3" would count as
// below "/music". A folder such as "/" already ends with its separator. The size check comes first
// and keeps the index in range.
bool isBelow(const QString& path, const QString& folder)
{
    return path.size() > folder.size() && path.startsWith(folder)
        && (path[folder.size()] == u'/' || path[folder.size()] == u'\\' || folder.endsWith(u'/'));
}

} // namespace

bool coveredBy(const QString& path, const QStringList& paths)
{
    for (const QString& p : paths) {
        if (path == p || isBelow(path, p))
            return true;
    }
    return false;
}

Rescan rescanPaths(const QStringList& paths)
{
    Rescan rescan;
    rescan.paths = paths;
    // Ids already taken, as the paths may overlap, for example a folder and a file inside it. A
    // single file is looked up by its path, which relies on a file song's id being that path.
    QSet<QString> seen;
    for (const QString& path : paths) {
#ifdef Q_OS_WIN
        const QFileInfo info(path);
        // Tested before isDir() and isFile(), which would answer for the target of the link.
        if (info.isSymLink() || info.isJunction())
            continue;
        const bool folder = info.isDir();
        const bool file = info.isFile();
        const qint64 size = info.size();
        const QDateTime modified = info.lastModified();
        const std::optional<qint64> modifiedMs =
            modified.isValid() ? std::optional(modified.toMSecsSinceEpoch()) : std::nullopt;
#else
        struct stat st;
        // lstat() describes a link itself, so a link is neither folder nor regular file and falls
        // through both branches below.
        if (lstat(QFile::encodeName(path).constData(), &st) != 0)
            continue; // gone
        const bool folder = S_ISDIR(st.st_mode);
        const bool file = S_ISREG(st.st_mode);
        const FileStamp stamp = fileStampOf(st);
        const qint64 size = stamp.size;
        const std::optional<qint64> modifiedMs = stamp.modifiedMs;
#endif
        if (folder) {
            for (Song& song : scanFolders({path}).songs) {
                if (!seen.contains(song.id())) {
                    seen.insert(song.id());
                    rescan.found.append(std::move(song));
                }
            }
        } else if (file && isMediaPath(path) && !seen.contains(path)) {
            seen.insert(path);
            rescan.found.append(Song::fromFile(path, modifiedMs, size));
        }
    }
    return rescan;
}

QList<Song> withRescan(const QList<Song>& library, const Rescan& rescan, QList<Song>* fresh, bool* changed)
{
    QHash<QString, Song> found;
    found.reserve(rescan.found.size());
    for (const Song& song : rescan.found)
        found.insert(song.id(), song);
    bool different = false;
    QList<Song> result;
    result.reserve(library.size() + rescan.found.size());
    // Ids that have their place in the result. A repeated id in the rescanned part of the library
    // is dropped, and the last loop appends only what is not in here.
    QSet<QString> placed;
    for (const Song& song : library) {
        const auto path = song.path();
        // Songs without a path and songs outside the rescanned paths are not judged: their absence
        // from the found songs says nothing about them.
        if (!path || !coveredBy(*path, rescan.paths)) {
            result.append(song);
            continue;
        }
        const auto now = found.constFind(song.id());
        if (now == found.cend() || placed.contains(song.id())) {
            different = true; // gone
            continue;
        }
        placed.insert(song.id());
        // Carrying over the old record, not the equal one just found, also lets changeOf() see the
        // song as unchanged.
        if (now->size() == song.size() && now->addedMs() == song.addedMs()) {
            result.append(song);
        } else {
            result.append(*now);
            if (fresh)
                fresh->append(*now);
            different = true;
        }
    }
    for (const Song& song : rescan.found) {
        if (placed.contains(song.id()))
            continue;
        placed.insert(song.id());
        result.append(song);
        if (fresh)
            fresh->append(song);
        different = true;
    }
    if (changed)
        *changed = different;
    return different ? result : library;
}

QList<Song> withUpdates(const QList<Song>& songs, const QHash<QString, Song>& updated, bool* changed)
{
    bool different = false;
    QList<Song> result;
    if (!updated.isEmpty()) {
        for (qsizetype i = 0; i < songs.size(); ++i) {
            const auto now = updated.constFind(songs[i].id());
            // A record made from an older state of the file (a rescan came first) is left out.
            if (now == updated.cend() || now->isSameObject(songs[i]) || now->size() != songs[i].size()
                || now->addedMs() != songs[i].addedMs())
                continue;
            // The copy is made at the first real replacement, so a call without any match copies
            // nothing. Replacing in place keeps the index i valid for both lists.
            if (!different) {
                result = songs;
                result.detach();
                different = true;
            }
            result[i] = *now;
        }
    }
    if (changed)
        *changed = different;
    return different ? result : songs;
}

// Works like withUpdates(), but derives the new record from the song as it is now, so details that
// arrived while the loudness was measured are kept. An equal loudness is no change.
QList<Song> withLoudness(const QList<Song>& songs, const QHash<QString, LoudnessUpdate>& updates, bool* changed)
{
    bool different = false;
    QList<Song> result;
    if (!updates.isEmpty()) {
        for (qsizetype i = 0; i < songs.size(); ++i) {
            const auto update = updates.constFind(songs[i].id());
            // A loudness of an older state of the file is left out.
            if (update == updates.cend() || update->size != songs[i].size() || update->modifiedMs != songs[i].addedMs()
                || update->loudness == songs[i].loudness())
                continue;
            if (!different) {
                result = songs;
                result.detach();
                different = true;
            }
            result[i] = songs[i].withLoudness(update->loudness);
        }
    }
    if (changed)
        *changed = different;
    return different ? result : songs;
}

// Walks both lists with one index each. From A B C to A B2 C D, where B2 is a new record of B, it
// passes A, takes B out and puts B2 in, passes C, and puts D in.
std::optional<SongsChange> changeOf(const QList<Song>& before, const QList<Song>& after, int most)
{
    // Both lists hold the songs that stayed in the same order; a new record of a song takes
    // its place and new songs come last. Any other difference counts as songs taken out and
    // put in, which only makes the change larger than it is.
    SongsChange change;
    qsizetype i = 0, j = 0;
    while (i < before.size() || j < after.size()) {
        // Giving up here keeps the work small for lists that differ widely. The test after the
        // loop is still needed for the record added by the last step.
        if (change.size() > most)
            return std::nullopt;
        if (i < before.size() && j < after.size() && before[i].isSameObject(after[j])) {
            ++i;
            ++j;
        } else if (i < before.size() && j < after.size() && before[i].id() == after[j].id()) {
            change.removed.append(before[i++]);
            change.added.append(after[j++]);
        } else if (i < before.size()) {
            // Taking from the old list first finds the common part again after a removal: from A B
            // C to A C, B goes out and C matches. An insertion in the middle costs more: from A C
            // to A B C, C goes out, then B and C go in.
            change.removed.append(before[i++]);
        } else {
            change.added.append(after[j++]);
        }
    }
    if (change.size() > most)
        return std::nullopt;
    return change;
}

} // namespace zedaz
