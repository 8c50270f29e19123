#pragma once
// The views of MusicPlayer, kept between calls. Each entry keeps shallow copies of the
// collections it was built from; it is reused only while the service still holds those very
// collections (or equal ones), so a view is always what computing it afresh would give.
// Internal to the music service; UI thread only.

#include "music_player.h"

#include <QMultiHash>

#include <initializer_list>
#include <vector>

namespace zedaz {

// The same songs, object for object.
bool sameSongs(const QList<Song>& a, const QList<Song>& b);

// Excluded folders prepared for fast lookups of a path's ancestors.
class ExcludedFolders {
public:
    ExcludedFolders() = default;
    explicit ExcludedFolders(const QStringList& folders);
    // The path is one of the folders or lies below one.
    bool covers(QStringView path) const;
    // The path is one of the folders.
    bool isOneOf(QStringView path) const;
    bool isEmpty() const { return m_folders.isEmpty(); }

private:
    // Lower case and forward slashes, in a buffer valid until the next call.
    QStringView normalise(QStringView path) const;
    bool holds(QStringView normalised) const;

    QMultiHash<size_t, QString> m_folders; // normalised folder by its hash
    QSet<qsizetype> m_lengths;             // lengths of the normalised folders
    mutable QString m_buffer;
};

// Dense ranks of a song's lower-cased title, artist, album and folder among a set of songs.
struct SongRanks {
    quint32 title = 0, artist = 0, album = 0, folder = 0;
};

std::vector<const SongData*> dataOf(std::initializer_list<const QList<Song>*> lists);
// Any thread: reads only the songs' immutable texts.
std::vector<SongRanks> computeRanks(const std::vector<const SongData*>& songs);
// UI thread: writes the ranks into the songs under a new epoch, which it returns.
quint32 applyRanks(const std::vector<const SongData*>& songs, const std::vector<SongRanks>& ranks);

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
