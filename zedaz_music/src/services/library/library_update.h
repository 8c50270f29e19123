#pragma once
// Changes to the song lists worked out on a background worker, so the UI thread only takes
// the result: a rescan of some paths below the music folders (what the folder watcher
// reported), and new records of songs (details from their tags). Any thread; the lists given
// in are not changed.

#include "library/song.h"
#include "views/library_views.h"

#include <QHash>
#include <QList>
#include <QStringList>

#include <optional>

namespace zedaz {

// What a rescan of some paths found.
struct Rescan {
    QStringList paths;  // files or folders; a folder stands for everything below it
    QList<Song> found;  // the media files at or below them now, by the scan's rules
};

// The media files at or below each path (a file or a folder) by the scan's rules: media
// extensions only, links are not followed. A path that is gone finds nothing. Blocking.
Rescan rescanPaths(const QStringList& paths);

// The path is one of the paths or lies below one of them.
bool coveredBy(const QString& path, const QStringList& paths);

// The library after a rescan: its songs at or below the rescanned paths give way to what was
// found there, in place; a song found with the same size and modification time keeps its
// record (and so its details); new files come last. `fresh` receives the songs that are new
// or changed. `changed` tells whether the result differs from `library`.
QList<Song> withRescan(const QList<Song>& library, const Rescan& rescan, QList<Song>* fresh, bool* changed);

// The songs with each one that has an updated record (same id, same size and modification
// time) replaced by it, in place.
QList<Song> withUpdates(const QList<Song>& songs, const QHash<QString, Song>& updated, bool* changed);

// A song's loudness as the loudness pass found it, for the record of this size and
// modification time.
struct LoudnessUpdate {
    SongLoudness loudness;
    qint64 size = 0;
    qint64 modifiedMs = 0;
};

// The songs with the loudness of each one that has an update for its record (same id, same
// size and modification time) set, in place; their other details stay as they are now.
QList<Song> withLoudness(const QList<Song>& songs, const QHash<QString, LoudnessUpdate>& updates, bool* changed);

// What changed from `before` to `after`, one of the lists above before and after withRescan()
// or withUpdates(): the records taken out, the records put in (a new record of a song in its
// place counts as both). None when more than `most` records changed.
std::optional<SongsChange> changeOf(const QList<Song>& before, const QList<Song>& after, int most);

} // namespace zedaz
