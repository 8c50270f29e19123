#pragma once
// The views of the library that the screens show: the visible songs (not hidden, not in an
// excluded folder) by kind, the favourites, the hidden songs and the visible songs of a
// playlist; and any list arranged by an order and a search. Views are built on demand and kept
// until what they depend on changes, so a view is always what computing it afresh would give.
// UI thread only; the ranking of songs for sorting runs on a background worker.

#include "song.h"

#include <QCoro/QCoroTask>

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace zedaz {

class Library;
struct SongRanks;

class LibraryViews {
public:
    explicit LibraryViews(const Library& library);
    ~LibraryViews();
    LibraryViews(const LibraryViews&) = delete;
    LibraryViews& operator=(const LibraryViews&) = delete;

    QList<Song> songs() const;
    QList<Song> musicSongs() const;
    QList<Song> sounds() const;
    QList<Song> videos() const;
    QList<Song> favouriteSongs() const;
    QList<Song> hiddenSongs() const;
    // The visible songs of the playlist, in playlist order.
    QList<Song> playlist(const QString& name) const;

    // Keeps the songs that match the search `query` (song_search.h), sorted by the order
    // with the library's play counts.
    QList<Song> arranged(const QList<Song>& songs, SongOrder order, const QString& query) const;
    // Negative, zero or positive, as `a` sorts before, with or after `b`.
    std::function<int(const Song& a, const Song& b)> comparer(SongOrder order) const;

    // Takes the sort ranks that a load computed off the UI thread for these lists of songs.
    void adoptRanks(const QList<Song>& scanned, const QList<Song>& added, const QList<Song>& catalog,
                    const std::vector<SongRanks>& ranks);
    // Ranks the library's songs on the background worker and takes the ranks if its lists are
    // still the same, so the first sorted view after they changed costs the UI thread no text
    // comparisons.
    QCoro::Task<void> rankInBackground();

private:
    struct Cache;
    const Cache& views() const;

    const Library& m_library;
    mutable std::unique_ptr<Cache> m_cache;
};

} // namespace zedaz
