#pragma once
// The views of the library that the screens show: the visible songs (not hidden, not in an
// excluded folder) by kind, the favourites, the hidden songs and the visible songs of a
// playlist; and any list arranged by an order and a search. Views are built on demand and kept
// until what they depend on changes, so a view is always what computing it afresh would give;
// a small noted change of the song lists is followed in place instead of building them again.
// Each order of the library's songs is kept sorted across changes (song_index.h), so arranging
// a view reads its order instead of sorting. UI thread only; the ranking of songs for sorting
// runs on a background worker.

#include "library/song.h"

#include <QCoro/QCoroTask>

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace zedaz {

class Library;
struct SongRanks;
class SongData;

// What one change of the library's song lists took out and put in, record by record: a
// rewritten file's old record is among the removed and its new one among the added. Every
// other song keeps its record and its place relative to the others.
struct SongsChange {
    QList<Song> removed;
    QList<Song> added;
    int size() const { return int(removed.size() + added.size()); }
};

// Rows arranged from a source list, each with its place in that source.
struct ArrangedRows {
    QList<Song> rows;
    std::vector<quint32> at;
};

// How rows arranged from a source became the rows of the source after a small change: the
// rows taken out (by their place before, ascending) and put in (by their place after,
// ascending), the rows staying in their order.
struct RowsChange {
    ArrangedRows rows;
    std::vector<int> removed;
    std::vector<int> inserted;
};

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
    // The same rows, each with its place in `songs`. Songs that tie in the order keep their
    // order in `songs`.
    ArrangedRows arrangedRows(const QList<Song>& songs, SongOrder order, const QString& query) const;
    // Only the places in `songs` of the rows of arranged(songs, order, query), in row order: for
    // a list of a million rows, which need not copy every song.
    std::vector<quint32> arrangedPlaces(const QList<Song>& songs, SongOrder order, const QString& query) const;
    // The rows of arranged(songs, order, query) worked out from `rows`, those of `before` (with
    // the same order, query and play counts), without sorting again: when `songs` is `before`
    // with some songs of the change taken out and some put in, the rest in the same relative
    // order. None when that is not so, or when the change is too large to be worth it.
    std::optional<RowsChange> rearranged(const ArrangedRows& rows, const QList<Song>& before,
                                         const QList<Song>& songs, SongOrder order, const QString& query,
                                         const SongsChange& change) const;
    // rearranged() for rows kept as their places in `before` only: the result's rows hold their
    // places in `songs` (`rows.at`) and no songs.
    std::optional<RowsChange> rearrangedPlaces(const std::vector<quint32>& rows, const QList<Song>& before,
                                               const QList<Song>& songs, SongOrder order, const QString& query,
                                               const SongsChange& change) const;
    // The places among `places` (places in `songs`) of the songs that match the search `query`, in
    // their order, for a view of the library: one pass over the packed texts of the library's
    // songs, none over the songs themselves. None when `songs` is not one of the views.
    std::optional<std::vector<quint32>> searchedPlaces(const QList<Song>& songs, const std::vector<quint32>& places,
                                                       const QString& query) const;
    // The most songs a change may touch for rearranged() and the views to follow it in place.
    static constexpr int largestFollowedChange = 4096;

    // Negative, zero or positive, as `a` sorts before, with or after `b`.
    std::function<int(const Song& a, const Song& b)> comparer(SongOrder order) const;

    // The library's lists are about to change from these by the change: the views that
    // depend on them follow it in place instead of being built again.
    void noteChange(const QList<Song>& scanned, const QList<Song>& added, const SongsChange& change);
    // How many times the visible views were built from the lists rather than following a
    // change (tests and benchmarks).
    int builds() const;

    // Takes the sort ranks that a load computed off the UI thread for these lists of songs.
    void adoptRanks(const QList<Song>& scanned, const QList<Song>& added, const QList<Song>& catalog,
                    const std::vector<SongRanks>& ranks);
    // Ranks the library's songs on the background worker and takes the ranks if its lists are
    // still the same, so the first sorted view after they changed costs the UI thread no text
    // comparisons.
    QCoro::Task<void> rankInBackground();
    // Packs the texts the search looks in on a background worker and takes them if the songs
    // are still the same, so the first letter typed costs the UI thread no packing.
    QCoro::Task<void> packInBackground();

private:
    struct Cache;
    const Cache& views() const;
    void rebuildVisible(Cache& cache) const;
    // Brings the views up to date by the noted change; false when they must be built again.
    bool followChange(Cache& cache) const;
    // arrangedRows(), with the rows' places and the rows only when asked for.
    ArrangedRows arrange(const QList<Song>& songs, SongOrder order, const QString& query, bool places,
                         bool rows = true) const;
    // The places of the rows read from the kept orders, when `songs` is one of the views; none
    // for any other list.
    std::optional<std::vector<quint32>> placesFromOrders(const QList<Song>& songs, SongOrder order,
                                                         const QString& query) const;
    // The slots of the view's songs by their place, when `songs` is one of the views.
    const std::vector<quint32>* slotsOfView(const QList<Song>& songs) const;
    // The songs that match the search (lower-cased, not empty), by slot; kept until the query or
    // the songs change.
    const std::vector<bool>& searchHits(const QString& q) const;
    // The same by sorting, for any list.
    std::vector<quint32> placesBySorting(const QList<Song>& songs, SongOrder order, const QString& query) const;
    // Gives every song of the library's lists a slot of the index, following a noted change.
    void syncIndex(Cache& cache) const;
    // Makes sure every known song carries ranks of one epoch, for the songs to be sorted too.
    void ensureRanks(const std::vector<const SongData*>& kept) const;

    const Library& m_library;
    mutable std::unique_ptr<Cache> m_cache;
    // Held by background work that comes back to this object, which checks it is still there.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

} // namespace zedaz
