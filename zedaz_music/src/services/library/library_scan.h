#pragma once
// Finding the media files of the library: the scan of the music folders and the default
// music folder. The scan is the library's one way in from the file system; it blocks, touches
// no shared state, and runs on a background worker.

#include "library/song.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace zedaz {

struct ScanResult {
    QList<Song> songs;
    QString error; // empty unless the scan failed as a whole
    // The operating system refused to let the player look at a chosen folder. On the
    // desktop this is how the platform withholds access to media.
    bool refused = false;
    // With the tag cache: folders whose cached details name files the scan did not find
    // (gone, or outside the scanned folders), for the tag pass to tidy.
    QStringList staleDetailFolders;
    // With the tag cache: every song of a type whose tags are read came with its details, so
    // a tag pass has nothing to read for them.
    bool detailsComplete = false;
};

// Lists the media files below the folders without following links; a file below two of the
// folders is listed once. Any thread; blocking.
ScanResult scanFolders(const QStringList& folders);
// As above, with the details of unchanged files taken from the tag cache in the SQLite file
// `tagCacheFile` as each folder is listed: such songs come out complete, and no file is opened.
ScanResult scanFolders(const QStringList& folders, const QString& tagCacheFile);

// The user's Music folder with the platform's separator.
QString defaultMusicFolder();

// The media files among paths handed over by the desktop (dropped, given on the command
// line): a file with a media extension, every media file below a folder by the scan's rules,
// in the given order with folders expanded in place. `skipped` gets each path left out, with
// the reason. Any thread; blocking.
struct HandedOver {
    QStringList files;
    QStringList skipped;
};
HandedOver findHandedOver(const QStringList& paths);
// Why a file or folder handed over by the desktop cannot be taken in ("no such file", "not a
// file", "not a media file"; playlist files count as media with `playlists`), or none when it
// can. Any thread; looks at the file system.
std::optional<QString> whyNotTakenIn(const QString& path, bool playlists = false);

} // namespace zedaz
