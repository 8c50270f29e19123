#pragma once
// The views of MusicPlayer, kept between calls. Each entry keeps shallow copies of the
// collections it was built from; it is reused only while the service still holds those very
// collections (or equal ones), so a view is always what computing it afresh would give.
// Internal to the music service; UI thread only.

#include "music_player.h"

#include <QMultiHash>

namespace zedaz {

// The same songs, object for object.
bool sameSongs(const QList<Song>& a, const QList<Song>& b);

// Excluded folders prepared for fast lookups of a path's ancestors.
class ExcludedFolders {
public:
    ExcludedFolders() = default;
    explicit ExcludedFolders(const QStringList& folders);
    bool covers(const QString& path) const;
    bool isEmpty() const { return m_folders.isEmpty(); }

private:
    QMultiHash<size_t, QString> m_folders; // normalised folder by its hash
};

struct MusicPlayer::ViewCache {
    struct Visible {
        bool valid = false;
        QList<Song> library, added, suite;
        QStringList excluded;
        QSet<QString> hidden;
        QList<Song> songs;
        QList<Song> hiddenSongs;
    } visible;

    struct Kinds {
        bool valid = false;
        QList<Song> songs;
        QSet<QString> soundIds, songIds, videoIds;
        QList<Song> music, sounds, videos;
    } kinds;

    struct Favourites {
        bool valid = false;
        QList<Song> songs;
        QSet<QString> favourites;
        QList<Song> list;
    } favourites;

    struct Excluded {
        QStringList excluded;
        ExcludedFolders folders;
    } excluded;

    // Sort ranks of every song the service knows (library, added, catalog).
    struct Ranks {
        QList<Song> library, added, suite;
        quint32 epoch = 0;
    } ranks;
};

} // namespace zedaz
