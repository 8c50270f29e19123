#pragma once
// Reading a playlist file from the disk and finding its entries there: which local media
// files it names, in its order, and how many of its entries were not found. Blocking; runs on
// a background worker and touches no shared state. Entries are only looked at, never opened:
// folders, pipes, devices, links that lead nowhere, other playlists (nested playlists are not
// followed) and addresses of other machines are left out and counted.

#include <QString>
#include <QStringList>

#include <functional>

namespace zedaz {

struct PlaylistIntake {
    QString path; // the playlist file as given
    QString name; // its file name, for the user
    // The local media files found, absolute and in the file's order.
    QStringList files;
    // How many entries were found; stays when `files` has been handed on.
    qsizetype found = 0;
    // Entries in the file, found or not.
    qsizetype total = 0;
    // Set when the file itself could not be read; it then has no entries.
    QString error;
    // The first entries left out, each with why; `skippedCount` counts all of them.
    QStringList skipped;
    qsizetype skippedCount = 0;

    qsizetype notFound() const { return total - found; }
};

// A playlist file larger than this is not read.
inline constexpr qint64 maxPlaylistFileBytes = 64 * 1024 * 1024;

// Reads the playlist at `path` (format by its extension) and finds its entries: relative
// paths from the playlist's folder; file:// addresses percent-decoded; Windows paths (drive
// letters, backslashes) as given, else in any letter case from the playlist's folder, else
// in any letter case below one of `musicFolders`, where the path's last folders and file
// name exist. A path that `known` answers true for (a song of the library, which its scan and
// its follower keep to the files there) is taken without looking at the disk again. Any
// thread; blocking.
PlaylistIntake readPlaylistFile(const QString& path, const QStringList& musicFolders,
                                const std::function<bool(const QString&)>& known = {});

// Each file once, in the order of its first entry.
QStringList withoutRepeats(const QStringList& files);

} // namespace zedaz
