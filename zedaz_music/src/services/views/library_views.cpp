/*
 * Derives the visible, hidden, kind, favourite and playlist lists from the library's scanned,
 * added and catalog lists, and arranges lists by order and search. Results live in one cache that
 * views() brings up to date on demand: the slot index first, then the visible lists, then the
 * kinds and favourites drawn from them. A change announced through noteChange before the lists
 * take it lets the index and views follow in one walk instead of being built anew. Arranging
 * recognises a view by its shared data and reads a stored order through its slots; any other list
 * is sorted.
 */
#include "views/library_views.h"

#include "library/excluded_folders.h"
#include "library/library.h"
#include "library/song_data.h"
#include "views/song_index.h"
#include "views/song_ranks.h"
#include "views/song_search.h"

#include <QCoro/QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <array>
#include <optional>
#include <utility>
#include <vector>

namespace zedaz {

namespace {

// Whether the excluded folders leave out a scanned song: its folder is covered, or its own
// path is excluded by name. Songs of one folder follow each other in scan order, so `last`
// keeps the verdict of the folder of the song before.
struct FolderVerdict {
    // Optional, so that a first song with an empty folder is not taken for a repeat of the one
    // before. The view points into the text of an earlier song's record, so it holds only while
    // the walked list does.
    std::optional<QStringView> folder;
    bool covered = false;
};
bool leftOut(const ExcludedFolders& excluded, const SongData& d, FolderVerdict& last)
{
    if (excluded.isEmpty() || d.hasUri())
        return false;
    if (d.nameStart >= 1) {
        // The folder is the text before the separator in front of the name: "/music/a.mp3" has its
        // name at 7 and gives the first 6 characters, "/music". A file in the root has its name at
        // 1 and gives an empty folder.
        const QStringView folder = QStringView(d.text).first(d.nameStart - 1);
        if (!last.folder || folder != *last.folder) {
            last.folder = folder;
            last.covered = excluded.covers(folder);
        }
        if (last.covered)
            return true;
    }
    // Reached when the folder is not covered or the path has none; the song can still be excluded
    // by its own path.
    return excluded.isOneOf(d.text);
}

int compareTexts(QStringView a, QStringView b)
{
    return a.compare(b, Qt::CaseSensitive);
}

QString lowerTitle(const Song& song)
{
    return song.data()->titleView().toString().toLower();
}

// Songs ranked in the same run compare by their ranks, which order exactly as the
// lower-cased texts do, without building those texts.
bool rankedTogether(const Song& s, const Song& t)
{
    // Epoch 0 means never ranked. Ranks of two different runs number different sets of songs, so
    // they say nothing about each other and the texts are compared instead.
    return s.data()->rankEpoch != 0 && s.data()->rankEpoch == t.data()->rankEpoch;
}

int compareRanks(quint32 a, quint32 b)
{
    // Compared rather than subtracted: the ranks are unsigned, so 3 - 5 would wrap to a huge
    // positive value.
    return a < b ? -1 : a > b ? 1 : 0;
}

int byTitle(const Song& s, const Song& t)
{
    if (rankedTogether(s, t))
        return compareRanks(s.data()->titleRank, t.data()->titleRank);
    return compareTexts(lowerTitle(s), lowerTitle(t));
}

// Compares two texts without regard to case and lets the title decide between equal ones. The
// lower-cased copies are built on each call, which is why ranks are preferred where both songs
// have them.
int text(const QString& a, const QString& b, const Song& s, const Song& t)
{
    const int c = compareTexts(a.toLower(), b.toLower());
    return c != 0 ? c : byTitle(s, t);
}

// The larger number comes first, so newest, most played or longest lead the list; equal numbers
// fall back to the title.
int most(qint64 a, qint64 b, const Song& s, const Song& t)
{
    if (a != b)
        return a > b ? -1 : 1;
    return byTitle(s, t);
}

} // namespace

// Each entry keeps shallow copies of the collections it was built from; it is reused only
// while the library still holds those very collections (or equal ones).
// Every view keeps the slots of its songs (song_index.h) beside them.
struct LibraryViews::Cache {
    // The visible and hidden lists together with copies of what they were built from. songSlots[i]
    // is the slot of songs[i], and hiddenSlots pairs with hiddenSongs in the same way, so the two
    // must be replaced together.
    struct Visible {
        bool valid = false;
        quint64 numbering = 0; // of the index's slots
        QList<Song> library, added, catalog;
        QStringList excluded;
        QSet<QString> hidden;
        QList<Song> songs;
        QList<Song> hiddenSongs;
        std::vector<quint32> songSlots, hiddenSlots;
    } visible;

    // The visible songs split by kind. The id sets are the inputs to compare; the visible list is
    // an input too, but has no copy here, so whoever rebuilds it must clear `valid`.
    struct Kinds {
        bool valid = false;
        QSet<QString> soundIds, songIds, videoIds;
        QList<Song> music, sounds, videos;
        std::vector<quint32> musicSlots, soundSlots, videoSlots;
    } kinds;

    struct Favourites {
        bool valid = false;
        OrderedIds favourites;
        QList<Song> list;
        std::vector<quint32> songSlots;
    } favourites;

    // The slot of every song of the library's lists, by its place in its list.
    struct Index {
        SongIndex songs;
        QList<Song> library, added, catalog;
        std::vector<quint32> librarySlots, addedSlots, catalogSlots;
        // Slots noted elsewhere hold only while this number stays the same; 0 means the index was
        // never filled.
        quint64 numbering = 0;  // counts the times every song took a new slot
        // Moves on with followed changes too, so search results and arrangements are tied to it
        // rather than to the numbering.
        quint64 generation = 0; // counts every change of the songs
        // The songs the last search found, by slot.
        QString query;
        // Starts at 0, which no filled index has, since the first sync raises the generation to 1.
        // The first search therefore always runs.
        quint64 foundGeneration = 0;
        std::vector<bool> found;
    } index;

    // The last arrangements asked for, given again while nothing they read has changed.
    struct Arranged {
        QList<Song> songs; // holds the list, so no other list takes its place in memory
        SongOrder order = SongOrder::title;
        QString query;
        quint64 generation = 0;
        // Filled only for the plays and last played orders. Counts change without the songs
        // changing, so the generation alone would not show that such an arrangement is out of
        // date.
        QHash<QString, qint64> counts;
        std::vector<quint32> places; // emptied when only the rows were asked for
        bool hasPlaces = true;
        std::optional<QList<Song>> rows; // once asked for
    };
    // A ring of four: a new arrangement replaces the one made longest ago, even if that one was
    // asked for since.
    std::array<std::optional<Arranged>, 4> arranged;
    size_t nextArranged = 0;

    struct Excluded {
        QStringList excluded;
        ExcludedFolders folders;
    } excluded;

    // The change the library's lists are about to take, noted by whoever changes them.
    struct Pending {
        // Besides being compared with the lists the views came from, these copies keep the old
        // records alive, so the address of a record taken out cannot be reused for a new song
        // while `removed` names it.
        QList<Song> scanned, added; // the lists before it
        QSet<const SongData*> removed, put;
    };
    std::optional<Pending> pending;
    int builds = 0; // of the visible views from the lists

    // Sort ranks of every song the library knows (scanned, added, catalog).
    struct Ranks {
        // The lists the ranks were computed for. If the library holds others, the ranks are
        // computed again; epoch 0 means that no ranks exist yet.
        QList<Song> library, added, catalog;
        quint32 epoch = 0;
    } ranks;
};

LibraryViews::LibraryViews(const Library& library) : m_library(library) {}

LibraryViews::~LibraryViews() = default;

// Builds the visible and hidden lists from nothing in one walk over the three library lists. It
// reads the slots of the index and the prepared excluded folders, so views() must have brought
// both up to date before.
void LibraryViews::rebuildVisible(Cache& cache) const
{
    auto& visible = cache.visible;
    ++cache.builds;
    visible.library = m_library.scanned();
    visible.added = m_library.added();
    visible.catalog = m_library.catalogSongs();
    visible.hidden = m_library.hidden();
    visible.excluded = m_library.excluded();
    const ExcludedFolders& excluded = cache.excluded.folders;
    const bool anyHidden = !m_library.hidden().isEmpty();
    Cache::Index& index = cache.index;
    // Few songs are hidden: most fail the filter without their ids being looked up.
    std::optional<SongIndex::IdFilter> hiddenFilter;
    const std::vector<quint32>* hashes = nullptr;
    if (anyHidden) {
        hiddenFilter.emplace(m_library.hidden());
        hashes = &index.songs.idHashes();
    }
    const auto isHidden = [&](const Song& song, quint32 slot) {
        // The filter works on a hash and can say yes wrongly but not no, so the set has the last
        // word. The order of the tests spares most songs the building of an id.
        return anyHidden && hiddenFilter->mayHold((*hashes)[slot]) && m_library.hidden().contains(song.id());
    };
    QList<Song> songs;
    QList<Song> hidden;
    std::vector<quint32> songSlots, hiddenSlots;
    // An upper bound: songs that are hidden or left out make the list shorter.
    const qsizetype total = m_library.scanned().size() + m_library.added().size() + m_library.catalogSongs().size();
    songs.reserve(total);
    songSlots.reserve(size_t(total));
    // Scanned songs (0) may be in an excluded folder; a hidden catalog song (2) is listed
    // nowhere.
    FolderVerdict lastFolder;
    const auto take = [&](const QList<Song>& list, const std::vector<quint32>& listSlots, int which) {
        for (qsizetype i = 0; i < list.size(); ++i) {
            const Song& song = list[i];
            // Checked before the slot and the hidden ids, so a song in an excluded folder lands in
            // neither list, even if it is also hidden.
            if (which == 0 && leftOut(excluded, *song.data(), lastFolder))
                continue;
            const quint32 slot = listSlots[size_t(i)];
            const bool out = isHidden(song, slot);
            if (out && which == 2)
                continue;
            (out ? hidden : songs).append(song);
            (out ? hiddenSlots : songSlots).push_back(slot);
        }
    };
    take(m_library.scanned(), index.librarySlots, 0);
    take(m_library.added(), index.addedSlots, 1);
    take(m_library.catalogSongs(), index.catalogSlots, 2);
    // The old list is swapped out and let go in the background, as freeing a long list would
    // otherwise hold up the caller.
    dropInBackground(std::exchange(visible.songs, std::move(songs)));
    dropInBackground(std::exchange(visible.hiddenSongs, std::move(hidden)));
    visible.songSlots = std::move(songSlots);
    visible.hiddenSlots = std::move(hiddenSlots);
    visible.numbering = index.numbering;
    visible.valid = true;
    // Both are drawn from visible.songs and keep its slots, so they must be built again even if
    // their own ids did not change.
    cache.kinds.valid = false;
    cache.favourites.valid = false;
}

// Must be called while the given lists are still those before the change. Only the last note is
// kept: if a second one comes before the views caught up with the first, its lists no longer match
// the ones the views were built from, and the next views() builds them anew.
void LibraryViews::noteChange(const QList<Song>& scanned, const QList<Song>& added, const SongsChange& change)
{
    if (!m_cache)
        m_cache = std::make_unique<Cache>();
    m_cache->pending.reset();
    // Beyond this size no note is kept, which sends the next views() to a full build.
    if (change.size() > largestFollowedChange)
        return;
    Cache::Pending pending{scanned, added, {}, {}};
    for (const Song& song : change.removed)
        pending.removed.insert(song.data());
    for (const Song& song : change.added)
        pending.put.insert(song.data());
    m_cache->pending = std::move(pending);
}

// The views of the lists before the change become those of the lists after it in one walk
// over the new lists: a song that kept its record and was shown is the next one of the view
// it was in; a new record is placed by the rules; any other song must be one the views leave
// out still. Whatever does not fit that pattern (other changes came with it) builds the views
// again.
bool LibraryViews::followChange(Cache& cache) const
{
    if (!cache.pending)
        return false;
    const Cache::Pending& pending = *cache.pending;
    auto& visible = cache.visible;
    auto& kinds = cache.kinds;
    auto& favourites = cache.favourites;
    // Following is right only if the noted change is the only one. All views must be valid, built
    // from the very lists of the note, and each other input must be unchanged, the catalog
    // included, since a note covers only the scanned and added lists.
    if (!visible.valid || !kinds.valid || !favourites.valid || visible.numbering != cache.index.numbering
        || !sameSongs(visible.library, pending.scanned)
        || !sameSongs(visible.added, pending.added) || !sameSongs(visible.catalog, m_library.catalogSongs())
        || visible.hidden != m_library.hidden() || visible.excluded != m_library.excluded()
        || kinds.soundIds != m_library.soundIds() || kinds.songIds != m_library.songIds()
        || kinds.videoIds != m_library.videoIds() || favourites.favourites != m_library.favourites())
        return false;

    const ExcludedFolders& excluded = cache.excluded.folders;
    const QSet<QString>& hiddenIds = m_library.hidden();
    enum class Place { shown, hidden, none };
    // Where the rules put a song of the scanned (0), added (1) or catalog (2) list.
    FolderVerdict lastFolder;
    // The same rules as in rebuildVisible; the two must change together, or a followed change
    // would give other lists than a full build.
    const auto placeOf = [&](const Song& song, int list) {
        if (list == 0 && leftOut(excluded, *song.data(), lastFolder))
            return Place::none;
        if (!hiddenIds.isEmpty() && hiddenIds.contains(song.id()))
            return list == 2 ? Place::none : Place::hidden;
        return Place::shown;
    };

    // A view before the change, read from its start: its next song that was not taken out.
    struct Reader {
        const QList<Song>& list;
        const QSet<const SongData*>& removed;
        qsizetype at = 0;
        bool takes(const Song& song)
        {
            // Compares the record itself, not its content: a song whose details changed has a new
            // record, and so must be noted as both taken out and put in.
            if (at < list.size() && list[at].isSameObject(song)) {
                ++at;
                return true;
            }
            return false;
        }
        // Passes a song that was taken out; false when the next one was not.
        bool skipRemoved()
        {
            if (at < list.size() && removed.contains(list[at].data())) {
                ++at;
                return true;
            }
            return false;
        }
        // Passes the songs taken out at the end of the view. Anything still left after that was in
        // the view before but did not turn up in the new lists.
        bool done()
        {
            while (skipRemoved()) {
            }
            return at == list.size();
        }
    };

    // One walk over the new lists gives every view, so each song's record is visited once.
    QList<Song> songs, hidden, music, sounds, videos, favouriteList;
    std::vector<quint32> songSlots, hiddenSlots, musicSlots, soundSlots, videoSlots, favouriteSlots;
    // Room for every song shown before plus all those put in, so the list does not grow during the
    // walk.
    songs.reserve(visible.songs.size() + pending.put.size());
    music.reserve(kinds.music.size() + pending.put.size());
    songSlots.reserve(size_t(songs.capacity()));
    musicSlots.reserve(size_t(music.capacity()));
    Reader shownBefore{visible.songs, pending.removed};
    Reader hiddenBefore{visible.hiddenSongs, pending.removed};
    Reader musicBefore{kinds.music, pending.removed};
    Reader soundsBefore{kinds.sounds, pending.removed};
    Reader videosBefore{kinds.videos, pending.removed};
    Reader favouritesBefore{favourites.list, pending.removed};
    const bool anyFavourites = !m_library.favourites().isEmpty();
    // A shown song into its kind and the favourites: as it was when it was shown before.
    const auto show = [&](const Song& song, quint32 slot, bool known) {
        songs.append(song);
        songSlots.push_back(slot);
        // A song not shown before has no place in the old views, so its kind and favourite state
        // are asked of the library. This branch cannot fail.
        if (!known) {
            switch (m_library.kindOf(song)) {
            case MusicKind::song: music.append(song); musicSlots.push_back(slot); break;
            case MusicKind::sound: sounds.append(song); soundSlots.push_back(slot); break;
            case MusicKind::video: videos.append(song); videoSlots.push_back(slot); break;
            }
            if (anyFavourites && m_library.favourites().contains(song.id())) {
                favouriteList.append(song);
                favouriteSlots.push_back(slot);
            }
            return true;
        }
        // The kind views keep the order of the visible list, so a known song must be at the front
        // of one of them once the songs taken out are passed. Each turn either takes the song,
        // moves a reader on or gives up, so the loop ends. Reading the old view also spares asking
        // the library for the kind again.
        for (;;) {
            if (musicBefore.takes(song)) {
                music.append(song);
                musicSlots.push_back(slot);
            } else if (soundsBefore.takes(song)) {
                sounds.append(song);
                soundSlots.push_back(slot);
            } else if (videosBefore.takes(song)) {
                videos.append(song);
                videoSlots.push_back(slot);
            } else if (musicBefore.skipRemoved() || soundsBefore.skipRemoved() || videosBefore.skipRemoved()) {
                continue;
            } else {
                return false;
            }
            break;
        }
        // Not finding the song here is no failure: it simply was not a favourite, and the reader
        // stays at the next favourite until that song comes by.
        for (;;) {
            if (favouritesBefore.takes(song)) {
                favouriteList.append(song);
                favouriteSlots.push_back(slot);
                break;
            }
            if (!favouritesBefore.skipRemoved())
                break;
        }
        return true;
    };
    const QList<Song>* lists[] = {&m_library.scanned(), &m_library.added(), &m_library.catalogSongs()};
    const std::vector<quint32>* listSlots[] = {&cache.index.librarySlots, &cache.index.addedSlots,
                                               &cache.index.catalogSlots};
    for (int list = 0; list < 3; ++list) {
        for (qsizetype at = 0; at < lists[list]->size(); ++at) {
            const Song& song = (*lists[list])[at];
            const quint32 slot = (*listSlots[list])[size_t(at)];
            // With A, B, C shown before, B taken out and D put in its place, the new list is A, D,
            // C. A is taken at once. D does not match B, so B is passed; D does not match C
            // either, and C was not taken out, so D is placed by the rules. C is then taken as the
            // next known song.
            for (;;) {
                if (shownBefore.takes(song)) {
                    if (!show(song, slot, true))
                        return false;
                    break;
                }
                if (hiddenBefore.takes(song)) {
                    hidden.append(song);
                    hiddenSlots.push_back(slot);
                    break;
                }
                if (shownBefore.skipRemoved() || hiddenBefore.skipRemoved())
                    continue;
                const Place place = placeOf(song, list);
                if (place != Place::none && !pending.put.contains(song.data()))
                    return false; // a known song the views left out would now be in
                if (place == Place::shown) {
                    show(song, slot, false);
                } else if (place == Place::hidden) {
                    hidden.append(song);
                    hiddenSlots.push_back(slot);
                }
                break;
            }
        }
    }
    // A reader that is not at its end means a song vanished without being noted. Up to here only
    // local lists were filled, so giving up leaves the cached views as they were.
    if (!shownBefore.done() || !hiddenBefore.done() || !musicBefore.done() || !soundsBefore.done()
        || !videosBefore.done() || !favouritesBefore.done())
        return false;

    // From here on nothing can fail. The catalog, hidden ids, excluded folders and kind ids need
    // no copying, as the check at the start found them equal.
    dropInBackground(std::exchange(visible.library, m_library.scanned()));
    dropInBackground(std::exchange(visible.added, m_library.added()));
    dropInBackground(std::exchange(visible.songs, std::move(songs)));
    dropInBackground(std::exchange(visible.hiddenSongs, std::move(hidden)));
    dropInBackground(std::exchange(kinds.music, std::move(music)));
    dropInBackground(std::exchange(kinds.sounds, std::move(sounds)));
    dropInBackground(std::exchange(kinds.videos, std::move(videos)));
    dropInBackground(std::exchange(favourites.list, std::move(favouriteList)));
    visible.songSlots = std::move(songSlots);
    visible.hiddenSlots = std::move(hiddenSlots);
    kinds.musicSlots = std::move(musicSlots);
    kinds.soundSlots = std::move(soundSlots);
    kinds.videoSlots = std::move(videoSlots);
    favourites.songSlots = std::move(favouriteSlots);
    return true;
}

// Brings every view up to date and returns the cache. The order matters: the index gives the slots
// the visible lists store, and the kinds and favourites read the visible lists. With nothing
// changed it costs only the comparisons.
const LibraryViews::Cache& LibraryViews::views() const
{
    if (!m_cache)
        m_cache = std::make_unique<Cache>();
    Cache& cache = *m_cache;

    // Clearing `valid` also keeps followChange from moving on views that were built with the old
    // folders.
    if (cache.excluded.excluded != m_library.excluded() || !cache.visible.valid) {
        cache.excluded.excluded = m_library.excluded();
        cache.excluded.folders = ExcludedFolders(m_library.excluded());
        cache.visible.valid = false;
    }

    // Must come before the visible lists are compared: it may number all songs anew, which shows
    // in `numbering` and makes the stored slots useless.
    syncIndex(cache);
    auto& visible = cache.visible;
    if (!visible.valid || visible.numbering != cache.index.numbering || !sameSongs(visible.library, m_library.scanned())
        || !sameSongs(visible.added, m_library.added()) || !sameSongs(visible.catalog, m_library.catalogSongs())
        || visible.hidden != m_library.hidden()) {
        if (!followChange(cache))
            rebuildVisible(cache);
        // By now both the index and the views have used the note. It describes one step only, so
        // it must not be applied to a later state.
        if (cache.pending) {
            dropInBackground(std::move(cache.pending->scanned));
            dropInBackground(std::move(cache.pending->added));
            cache.pending.reset();
        }
    }

    auto& kinds = cache.kinds;
    // After a followed change the kinds are still valid and this is skipped; after a full build
    // they were marked invalid and are split again.
    if (!kinds.valid || kinds.soundIds != m_library.soundIds() || kinds.songIds != m_library.songIds()
        || kinds.videoIds != m_library.videoIds()) {
        kinds.soundIds = m_library.soundIds();
        kinds.songIds = m_library.songIds();
        kinds.videoIds = m_library.videoIds();
        QList<Song> music, sounds, videos;
        std::vector<quint32> musicSlots, soundSlots, videoSlots;
        for (qsizetype i = 0; i < visible.songs.size(); ++i) {
            const Song& song = visible.songs[i];
            const quint32 slot = visible.songSlots[size_t(i)];
            switch (m_library.kindOf(song)) {
            case MusicKind::song: music.append(song); musicSlots.push_back(slot); break;
            case MusicKind::sound: sounds.append(song); soundSlots.push_back(slot); break;
            case MusicKind::video: videos.append(song); videoSlots.push_back(slot); break;
            }
        }
        // These grew by doubling without a reserve and stay in memory, so the spare room is given
        // back.
        for (std::vector<quint32>* list : {&musicSlots, &soundSlots, &videoSlots})
            list->shrink_to_fit();
        kinds.musicSlots = std::move(musicSlots);
        kinds.soundSlots = std::move(soundSlots);
        kinds.videoSlots = std::move(videoSlots);
        dropInBackground(std::exchange(kinds.music, std::move(music)));
        dropInBackground(std::exchange(kinds.sounds, std::move(sounds)));
        dropInBackground(std::exchange(kinds.videos, std::move(videos)));
        kinds.valid = true;
    }

    auto& favourites = cache.favourites;
    if (!favourites.valid || favourites.favourites != m_library.favourites()) {
        favourites.favourites = m_library.favourites();
        QList<Song> list;
        std::vector<quint32> listSlots;
        if (!m_library.favourites().isEmpty()) {
            const SongIndex::IdFilter marked(m_library.favourites().list());
            const std::vector<quint32>& hashes = cache.index.songs.idHashes();
            for (qsizetype i = 0; i < visible.songs.size(); ++i) {
                const quint32 slot = visible.songSlots[size_t(i)];
                // The filter is built from the favourite ids and rules out most songs by their
                // hash, as for the hidden ones.
                if (marked.mayHold(hashes[slot]) && m_library.favourites().contains(visible.songs[i].id())) {
                    list.append(visible.songs[i]);
                    listSlots.push_back(slot);
                }
            }
        }
        favourites.songSlots = std::move(listSlots);
        dropInBackground(std::exchange(favourites.list, std::move(list)));
        favourites.valid = true;
    }
    return cache;
}

int LibraryViews::builds() const
{
    return m_cache ? m_cache->builds : 0;
}

QList<Song> LibraryViews::songs() const { return views().visible.songs; }
QList<Song> LibraryViews::musicSongs() const { return views().kinds.music; }
QList<Song> LibraryViews::sounds() const { return views().kinds.sounds; }
QList<Song> LibraryViews::videos() const { return views().kinds.videos; }
QList<Song> LibraryViews::favouriteSongs() const { return views().favourites.list; }
QList<Song> LibraryViews::hiddenSongs() const { return views().visible.hiddenSongs; }

// The visible songs of the first playlist of that name, in the playlist's own order. An id listed
// twice gives the song twice, and an id without a visible song is passed over: ids x, y, x with y
// hidden give x, x.
QList<Song> LibraryViews::playlist(const QString& name) const
{
    const QList<Playlist>& playlists = m_library.playlists();
    const auto found = std::find_if(playlists.begin(), playlists.end(),
                                    [&](const Playlist& playlist) { return playlist.name == name; });
    if (found == playlists.end() || found->ids.isEmpty())
        return {};
    const QStringList& ids = found->ids;
    // Only the playlist's ids are looked up, so a short playlist costs one walk of the
    // library and no table of every song.
    const QSet<QString> wantedIds(ids.begin(), ids.end());
    QHash<QString, Song> byId;
    for (const Song& song : songs()) {
        if (wantedIds.contains(song.id()))
            byId.insert(song.id(), song); // for equal ids the later song wins
    }
    QList<Song> result;
    for (const QString& id : ids) {
        const auto at = byId.constFind(id);
        if (at != byId.cend())
            result.append(*at);
    }
    return result;
}

// One comparison function for each order, negative when the first song comes first. It must order
// as the integer keys of entryOf do, since placesFromOrders hands both to the same stored order.
// The functions for plays and last played hold `this`, so they must not outlive the views.
std::function<int(const Song&, const Song&)> LibraryViews::comparer(SongOrder order) const
{
    switch (order) {
    case SongOrder::title:
        return [](const Song& s, const Song& t) { return byTitle(s, t); };
    case SongOrder::artist:
        return [](const Song& s, const Song& t) {
            if (rankedTogether(s, t)) {
                const int c = compareRanks(s.data()->artistRank, t.data()->artistRank);
                return c != 0 ? c : byTitle(s, t);
            }
            return text(s.artistOrUnknown(), t.artistOrUnknown(), s, t);
        };
    case SongOrder::album:
        return [](const Song& s, const Song& t) {
            const int c = rankedTogether(s, t)
                ? compareRanks(s.data()->albumRank, t.data()->albumRank)
                : compareTexts(s.albumOrUnknown().toLower(), t.albumOrUnknown().toLower());
            if (c != 0)
                return c;
            // Within an album the track number decides; songs without one have the same number and
            // fall through to the title.
            if (s.track() != t.track())
                return s.track() < t.track() ? -1 : 1;
            return byTitle(s, t);
        };
    case SongOrder::added:
        return [](const Song& s, const Song& t) { return most(s.addedMs(), t.addedMs(), s, t); };
    case SongOrder::plays:
        return [this](const Song& s, const Song& t) { return most(m_library.plays().value(s.id()), m_library.plays().value(t.id()), s, t); };
    case SongOrder::lastPlayed:
        return [this](const Song& s, const Song& t) {
            return most(m_library.lastPlayed().value(s.id()), m_library.lastPlayed().value(t.id()), s, t);
        };
    case SongOrder::year:
        return [](const Song& s, const Song& t) { return most(s.year(), t.year(), s, t); };
    case SongOrder::length:
        return [](const Song& s, const Song& t) { return most(s.duration().count(), t.duration().count(), s, t); };
    case SongOrder::size:
        return [](const Song& s, const Song& t) { return most(s.size(), t.size(), s, t); };
    case SongOrder::folder:
        return [](const Song& s, const Song& t) {
            if (rankedTogether(s, t)) {
                const int c = compareRanks(s.data()->folderRank, t.data()->folderRank);
                return c != 0 ? c : byTitle(s, t);
            }
            return text(s.folder().value_or(QString()), t.folder().value_or(QString()), s, t);
        };
    }
    // Reached only by a value outside the enum, which is then ordered by title.
    return [](const Song& s, const Song& t) { return byTitle(s, t); };
}

// Takes over ranks computed elsewhere. ranks[i] belongs to the i-th song of scanned, added and
// catalog in that sequence, so they must have been computed from the same lists in the same order;
// another count is ignored.
void LibraryViews::adoptRanks(const QList<Song>& scanned, const QList<Song>& added, const QList<Song>& catalog,
                              const std::vector<SongRanks>& ranks)
{
    const std::vector<const SongData*> songs = dataOf({&scanned, &added, &catalog});
    if (songs.size() != ranks.size())
        return;
    if (!m_cache)
        m_cache = std::make_unique<Cache>();
    auto& cache = m_cache->ranks;
    cache.library = scanned;
    cache.added = added;
    cache.catalog = catalog;
    // The returned epoch is the mark by which ensureRanks later tells whether a song belongs to
    // this ranking.
    cache.epoch = applyRanks(songs, ranks);
}

QCoro::Task<void> LibraryViews::rankInBackground()
{
    // The job works on copies of the lists, which keep the records alive while the library goes on
    // changing.
    const QList<Song> scanned = m_library.scanned();
    const QList<Song> added = m_library.added();
    const QList<Song> catalog = m_library.catalogSongs();
    const auto job = [scanned, added, catalog] { return computeRanks(dataOf({&scanned, &added, &catalog})); };
    const std::weak_ptr<int> alive = m_alive;
    QFuture<std::vector<SongRanks>> running = QtConcurrent::run(job);
    const std::vector<SongRanks> ranks = co_await running;
    // The object may have been destroyed while the coroutine waited. The weak pointer lives in the
    // coroutine's own frame, so it can be asked before any member is touched.
    if (alive.expired())
        co_return;
    // If the library changed meanwhile the ranks are thrown away, and ensureRanks makes new ones
    // when an order needs them.
    if (sameSongs(scanned, m_library.scanned()) && sameSongs(added, m_library.added())
        && sameSongs(catalog, m_library.catalogSongs()))
        adoptRanks(scanned, added, catalog, ranks);
}

QCoro::Task<void> LibraryViews::packInBackground()
{
    // Creates the cache and fills the index, both of which are used right below.
    views();
    const Cache::Index& index = m_cache->index;
    if (index.songs.hasPackedTexts() || index.songs.songCount() == 0)
        co_return;
    // Taken before the wait: the packed texts are laid out by slot, so they fit only an index that
    // has had neither a new numbering nor a followed change since.
    const quint64 generation = index.generation;
    const quint64 numbering = index.numbering;
    // The lists hold the songs the slots name while the worker reads them.
    const QList<Song> library = index.library;
    const QList<Song> added = index.added;
    const QList<Song> catalog = index.catalog;
    const auto job = [bySlot = index.songs.dataBySlot(), library, added, catalog] { return SongIndex::packed(bySlot); };
    const std::weak_ptr<int> alive = m_alive;
    QFuture<SongIndex::PackedTexts> running = QtConcurrent::run(job);
    SongIndex::PackedTexts texts = co_await running;
    // The object is checked first, as m_cache may be read only if it still exists.
    if (alive.expired() || !m_cache)
        co_return;
    Cache::Index& now = m_cache->index;
    // Asked again because another run may have delivered its texts during the wait.
    if (now.generation == generation && now.numbering == numbering && !now.songs.hasPackedTexts())
        now.songs.takePackedTexts(std::move(texts));
}

// Makes sure that the library's songs and those in `kept` carry ranks of one and the same run,
// which entryOf needs to compare them. An empty `kept` asks for the library's songs alone. The
// work is done on the calling thread when the ranks are out of date.
void LibraryViews::ensureRanks(const std::vector<const SongData*>& kept) const
{
    // The known songs are ranked once per change of the library (the load does it off the
    // UI thread); songs from elsewhere are ranked together with them.
    if (!m_cache)
        m_cache = std::make_unique<Cache>();
    auto& ranks = m_cache->ranks;
    const auto stale = [&] {
        // One song with another epoch is enough to rank everything again, since ranks can be
        // compared only within one run.
        return std::any_of(kept.begin(), kept.end(), [&](const SongData* d) { return d->rankEpoch != ranks.epoch; });
    };
    if (ranks.epoch == 0 || !sameSongs(ranks.library, m_library.scanned())
        || !sameSongs(ranks.added, m_library.added()) || !sameSongs(ranks.catalog, m_library.catalogSongs()) || stale()) {
        std::vector<const SongData*> all = dataOf({&m_library.scanned(), &m_library.added(), &m_library.catalogSongs()});
        all.insert(all.end(), kept.begin(), kept.end());
        ranks.library = m_library.scanned();
        ranks.added = m_library.added();
        ranks.catalog = m_library.catalogSongs();
        ranks.epoch = applyRanks(all, computeRanks(all));
    }
}

namespace {

// Every order as one ascending comparison of integers: (key, low), then the place in the list.
SortEntry entryOf(const SongData& d, SongOrder order, const Library& library, bool countsNeeded)
{
    // The title rank is the usual tie-break in `low`. Orders that fit the title into the key set
    // `low` to 0 instead. `at` is left for the caller, who knows the song's place in the list.
    SortEntry e{};
    e.low = d.titleRank;
    switch (order) {
    case SongOrder::title: e.key = d.titleRank; e.low = 0; break;
    // Two 32-bit ranks share one key with the artist in the upper half: artist rank 2 and title
    // rank 5 give 0x0000000200000005, so titles matter only within one artist.
    case SongOrder::artist: e.key = (quint64(d.artistRank) << 32) | d.titleRank; e.low = 0; break;
    case SongOrder::folder: e.key = (quint64(d.folderRank) << 32) | d.titleRank; e.low = 0; break;
    case SongOrder::album:
        // Adding 0x80000000 moves the signed track into unsigned range without changing its order:
        // -1 becomes 0x7fffffff, 0 becomes 0x80000000 and 1 becomes 0x80000001. The title stays in
        // `low`, as the key is full.
        e.key = (quint64(d.albumRank) << 32) | quint32(qint64(d.track()) + 0x80000000ll);
        break;
    case SongOrder::added: e.key = descendingKey(d.addedMs == SongData::noTime ? 0 : d.addedMs); break;
    // With countsNeeded false every song gets the key of 0, so the titles decide and no id is
    // built or looked up.
    case SongOrder::plays: e.key = descendingKey(countsNeeded ? library.plays().value(d.id()) : 0); break;
    case SongOrder::lastPlayed: e.key = descendingKey(countsNeeded ? library.lastPlayed().value(d.id()) : 0); break;
    case SongOrder::year: e.key = descendingKey(d.year()); break;
    case SongOrder::length: e.key = descendingKey(d.durationMs()); break;
    case SongOrder::size: e.key = descendingKey(d.size); break;
    }
    return e;
}

bool countsNeeded(SongOrder order, const Library& library)
{
    // With no counts at all every song counts 0, so the lookup for each song can be left out.
    return (order == SongOrder::plays && !library.plays().isEmpty())
        || (order == SongOrder::lastPlayed && !library.lastPlayed().isEmpty());
}

bool sortsBefore(const SortEntry& a, const SortEntry& b)
{
    if (a.key != b.key)
        return a.key < b.key;
    if (a.low != b.low)
        return a.low < b.low;
    // The place settles what is left, so no two different places compare equal and an unstable
    // sort still gives one fixed result.
    return a.at < b.at;
}

} // namespace

QList<Song> LibraryViews::arranged(const QList<Song>& songs, SongOrder order, const QString& query) const
{
    // Asks for rows only, which lets the cache drop the places once the rows are made.
    return arrange(songs, order, query, false).rows;
}

ArrangedRows LibraryViews::arrangedRows(const QList<Song>& songs, SongOrder order, const QString& query) const
{
    return arrange(songs, order, query, true);
}

std::vector<quint32> LibraryViews::arrangedPlaces(const QList<Song>& songs, SongOrder order, const QString& query) const
{
    // Leaves out the list of songs, which saves copying each of them when only the places are
    // wanted.
    return arrange(songs, order, query, true, false).at;
}

// Gives every song of the library's lists a slot and keeps those slots over small changes. The
// generation rises with each change; the numbering rises only when all slots are given out anew,
// which then makes every view that stores slots build again.
void LibraryViews::syncIndex(Cache& cache) const
{
    Cache::Index& index = cache.index;
    if (index.numbering != 0 && sameSongs(index.library, m_library.scanned()) && sameSongs(index.added, m_library.added())
        && sameSongs(index.catalog, m_library.catalogSongs()))
        return;
    ++index.generation;
    // The lists before the noted change become those after it: a song that kept its record
    // keeps its slot, a song taken out gives its slot up, a song put in takes one.
    const auto follow = [&](const QList<Song>& before, std::vector<quint32>& places, const QList<Song>& after) {
        const Cache::Pending& pending = *cache.pending;
        std::vector<quint32> now;
        now.reserve(size_t(after.size()));
        std::vector<quint32> gone;
        // Walks the old and the new list side by side. Before A, B, C and after A, D, C with B
        // taken out and D put in: A keeps its slot, B's slot is put aside, D gets a slot, C keeps
        // its own. A step that fits none of the three cases means the note does not explain the
        // difference.
        for (qsizetype i = 0, j = 0; i < before.size() || j < after.size();) {
            if (i < before.size() && j < after.size() && before[i].isSameObject(after[j])) {
                now.push_back(places[size_t(i++)]);
                ++j;
            } else if (i < before.size() && pending.removed.contains(before[i].data())) {
                gone.push_back(places[size_t(i++)]);
            } else if (j < after.size() && pending.put.contains(after[j].data())) {
                now.push_back(index.songs.add(after[j++]));
            } else {
                return false;
            }
        }
        for (const quint32 slot : gone)
            index.songs.remove(slot);
        places = std::move(now);
        return true;
    };
    // The order of the tests matters: the two walks change the index, so they run only once all
    // the lists are known to match the note. The last test limits waste: when the freed slots
    // exceed half the songs plus the largest followed change, everything is numbered again to
    // close the gaps.
    const bool followed = index.numbering != 0 && cache.pending && sameSongs(index.library, cache.pending->scanned)
        && sameSongs(index.added, cache.pending->added) && sameSongs(index.catalog, m_library.catalogSongs())
        && follow(index.library, index.librarySlots, m_library.scanned())
        && follow(index.added, index.addedSlots, m_library.added())
        && index.songs.freedSlots() <= index.songs.songCount() / 2 + largestFollowedChange;
    if (!followed) {
        // Every song takes a new slot.
        ++index.numbering;
        // Also clears away what a walk that failed halfway had already added or removed.
        index.songs.clear();
        index.songs.reserve(size_t(m_library.scanned().size() + m_library.added().size()
                                   + m_library.catalogSongs().size()));
        const auto number = [&](const QList<Song>& list, std::vector<quint32>& places) {
            places.clear();
            places.reserve(size_t(list.size()));
            for (const Song& song : list)
                places.push_back(index.songs.add(song));
        };
        number(m_library.scanned(), index.librarySlots);
        number(m_library.added(), index.addedSlots);
        number(m_library.catalogSongs(), index.catalogSlots);
    }
    index.library = m_library.scanned();
    index.added = m_library.added();
    index.catalog = m_library.catalogSongs();
}

const std::vector<quint32>* LibraryViews::slotsOfView(const QList<Song>& songs) const
{
    // The views come up to date first, so a list kept from before a change no longer matches any
    // view and is treated as a foreign list.
    views();
    Cache& cache = *m_cache;
    // Which view the list is: the caller's copy shares the view's songs.
    const std::pair<const QList<Song>*, const std::vector<quint32>*> known[] = {
        {&cache.visible.songs, &cache.visible.songSlots},   {&cache.kinds.music, &cache.kinds.musicSlots},
        {&cache.kinds.sounds, &cache.kinds.soundSlots},     {&cache.kinds.videos, &cache.kinds.videoSlots},
        {&cache.favourites.list, &cache.favourites.songSlots},  {&cache.visible.hiddenSongs, &cache.visible.hiddenSlots}};
    for (const auto& [list, listSlots] : known) {
        // Sharing is told by the address of the data, which costs nothing however long the list
        // is. A separate list with equal songs is not recognised, and neither is an empty one;
        // callers then get nullptr and must do without slots.
        if (list->constData() == songs.constData() && list->size() == songs.size()
            && listSlots->size() == size_t(songs.size()) && !songs.isEmpty())
            return listSlots;
    }
    return nullptr;
}

// The hits of the last search by slot, searched again only for another query or after a change of
// the songs. It expects a query already passed through searchQuery and an index brought up to date
// by views(). The reference holds only until the next search.
const std::vector<bool>& LibraryViews::searchHits(const QString& q) const
{
    Cache::Index& index = m_cache->index;
    if (index.query != q || index.foundGeneration != index.generation) {
        index.songs.search(q, index.found);
        index.query = q;
        index.foundGeneration = index.generation;
    }
    return index.found;
}

// Narrows places that are already in order to those matching the search, without sorting again.
// The order of `places` is kept. Gives nullopt when the list is not one of the views or a place
// lies outside it.
std::optional<std::vector<quint32>> LibraryViews::searchedPlaces(const QList<Song>& songs,
                                                                 const std::vector<quint32>& places,
                                                                 const QString& query) const
{
    const std::vector<quint32>* viewSlots = slotsOfView(songs);
    if (!viewSlots)
        return std::nullopt;
    const QString q = searchQuery(query);
    if (q.isEmpty())
        return places;
    const std::vector<bool>& hits = searchHits(q);
    // The hits by place first, in the view's order: the places then ask a small table out of
    // order instead of the view's slots.
    std::vector<bool> hitAt(viewSlots->size());
    for (size_t at = 0; at < viewSlots->size(); ++at)
        hitAt[at] = hits[(*viewSlots)[at]];
    std::vector<quint32> kept;
    kept.reserve(places.size() / 2);
    for (const quint32 at : places) {
        if (at >= hitAt.size())
            return std::nullopt;
        if (hitAt[at])
            kept.push_back(at);
    }
    return kept;
}

// Arranges a view without sorting it: the index keeps all songs in each order, and one walk over
// that order picks out the songs of the view. Gives nullopt when the list is none of the views or
// holds a song twice; arrange then sorts instead.
std::optional<std::vector<quint32>> LibraryViews::placesFromOrders(const QList<Song>& songs, SongOrder order,
                                                                   const QString& query) const
{
    const std::vector<quint32>* viewSlots = slotsOfView(songs);
    if (!viewSlots)
        return std::nullopt;
    Cache::Index& index = m_cache->index;
    const QString q = searchQuery(query);
    if (!q.isEmpty())
        searchHits(q);
    // Each kept song's place in the list, by its slot.
    // Each kept song's place in the list + 1, by its slot: made for the call (zeroed memory
    // comes cheap), so it takes no memory between calls.
    std::vector<quint32> marks(index.songs.slotCount(), 0);
    size_t kept = 0;
    for (size_t i = 0; i < viewSlots->size(); ++i) {
        const quint32 slot = (*viewSlots)[i];
        if (!q.isEmpty() && !index.found[slot])
            continue;
        if (marks[slot] != 0) // a song twice in the list
            return std::nullopt;
        // Stored as place + 1, so that 0 can mean "not in the list". View slots 4, 9, 2 give marks
        // 1, 2, 3 at those slots; a stored order of 2, 9, 4 then reads out the places 2, 1, 0.
        marks[slot] = quint32(i + 1);
        ++kept;
    }

    // The plays and last played orders: the counted songs by their counts, then the others
    // in title order.
    const QHash<QString, qint64>* counts = order == SongOrder::plays        ? &m_library.plays()
                                          : order == SongOrder::lastPlayed ? &m_library.lastPlayed()
                                                                           : nullptr;
    // Counts change with every play, so no order by count is stored. The title order is read, and
    // the songs with a count are picked out of it below.
    const SongOrder read = counts ? SongOrder::title : order;
    // The keys are built from ranks, so the index is also given the means to bring these up to
    // date. Asking entryOf without counts is right here, as `read` is never one of the count
    // orders.
    const SongIndex::Permutation& permutation = index.songs.permutation(
        read, [this] { ensureRanks({}); },
        [&](const SongData& d) {
            const SortEntry e = entryOf(d, read, m_library, false);
            return std::pair(e.key, e.low);
        },
        comparer(read));

    // Songs whose ids a count may name.
    std::optional<SongIndex::IdFilter> named;
    const std::vector<quint32>* hashes = nullptr;
    if (counts && !counts->isEmpty()) {
        // A filter over the counted ids, so that an id is built only for songs whose hash may be
        // among them.
        named.emplace(QStringList(counts->keyBegin(), counts->keyEnd()));
        hashes = &index.songs.idHashes();
    }
    struct Row {
        quint32 group; // songs of one group tie in the order
        quint32 at;
    };
    struct Counted {
        qint64 count;
        quint32 group;
        quint32 at;
    };
    std::vector<Row> rows;
    rows.reserve(kept);
    // Positive counts go before the uncounted songs and negative ones after them, as a song
    // without a count stands for 0.
    std::vector<Counted> above, below;
    quint32 group = 0;
    const std::vector<quint32>& sorted = permutation.sorted;
    const std::vector<bool>& ties = permutation.tiesWithBefore;
    // The order visits the slots out of their order: each mark is asked for a while before its
    // turn.
    constexpr size_t ahead = 32;
    for (size_t p = 0; p < sorted.size(); ++p) {
        if (p + ahead < sorted.size())
            __builtin_prefetch(&marks[sorted[p + ahead]]);
        // A new group starts wherever the song differs from the one before in the order, so equal
        // group numbers mean a tie. Songs outside the view are counted too; only equality and
        // rising order of the numbers matter.
        if (!ties[p])
            ++group;
        const quint32 slot = sorted[p];
        const quint32 mark = marks[slot];
        if (mark == 0)
            continue;
        if (hashes) {
            if (named->mayHold((*hashes)[slot])) {
                const qint64 count = counts->value(index.songs.song(slot).id());
                // A stored count of 0 is the same as none, so such a song stays among the
                // uncounted ones in title order.
                if (count != 0) {
                    (count > 0 ? above : below).push_back({count, group, mark - 1});
                    continue;
                }
            }
        }
        rows.push_back({group, mark - 1});
    }
    // No longer needed, and as long as the whole index, so it is let go before the sorting.
    marks = {};

    // Songs that tie keep their order in the list. The order keeps songs that tie in the order
    // of the library's lists, which a view keeps too, so most runs are in order already.
    const auto byPlace = [](const Row& a, const Row& b) { return a.at < b.at; };
    // Takes one run of tied songs at a time. Places 3, 7 in a run are left alone; 7, 3 are sorted
    // to 3, 7. Without this the result could differ from that of placesBySorting, which breaks
    // ties by place.
    for (size_t start = 0; start < rows.size();) {
        size_t end = start + 1;
        bool inOrder = true;
        for (; end < rows.size() && rows[end].group == rows[start].group; ++end)
            inOrder = inOrder && rows[end - 1].at < rows[end].at;
        if (!inOrder)
            std::sort(rows.begin() + qsizetype(start), rows.begin() + qsizetype(end), byPlace);
        start = end;
    }
    const auto byCount = [](const Counted& a, const Counted& b) {
        // The higher count first, then the title order through the group, then the place in the
        // list: the same sequence as the keys of entryOf with sortsBefore.
        return a.count != b.count ? a.count > b.count : a.group != b.group ? a.group < b.group : a.at < b.at;
    };
    std::sort(above.begin(), above.end(), byCount);
    std::sort(below.begin(), below.end(), byCount);
    std::vector<quint32> places;
    places.reserve(kept);
    for (const Counted& c : above)
        places.push_back(c.at);
    for (const Row& r : rows)
        places.push_back(r.at);
    for (const Counted& c : below)
        places.push_back(c.at);
    return places;
}

// The way for any list, whether or not the index knows its songs: each song is matched against the
// search, the matches are ranked together and then sorted by their keys. A song that occurs twice
// keeps both places.
std::vector<quint32> LibraryViews::placesBySorting(const QList<Song>& songs, SongOrder order, const QString& query) const
{
    const QString q = searchQuery(query);
    std::vector<const SongData*> kept;
    std::vector<quint32> keptAt;
    kept.reserve(static_cast<size_t>(songs.size()));
    keptAt.reserve(static_cast<size_t>(songs.size()));
    for (qsizetype i = 0; i < songs.size(); ++i) {
        const SongData* d = songs[i].data();
        if (q.isEmpty() || matchesSearch(*d, q)) {
            kept.push_back(d);
            keptAt.push_back(static_cast<quint32>(i));
        }
    }
    // Must come before the entries are made, as entryOf copies the ranks into the keys.
    ensureRanks(kept);

    std::vector<SortEntry> entries(kept.size());
    const bool counts = countsNeeded(order, m_library);
    for (size_t i = 0; i < kept.size(); ++i) {
        entries[i] = entryOf(*kept[i], order, m_library, counts);
        // The place in the full list, not among the matches, since callers use it to index
        // `songs`.
        entries[i].at = keptAt[i];
    }
    sortEntries(entries);
    std::vector<quint32> places;
    places.reserve(entries.size());
    for (const SortEntry& e : entries)
        places.push_back(e.at);
    return places;
}

// The shared way behind the three public calls: it looks for a recent arrangement, makes one if
// there is none, and hands out the places, the rows or both. Rows are made from the places on
// first demand and then kept with them.
ArrangedRows LibraryViews::arrange(const QList<Song>& songs, SongOrder order, const QString& query, bool places,
                                   bool rows) const
{
    // Brings the generation up to date before it is compared, so arrangements from before a change
    // are not found.
    views();
    Cache& cache = *m_cache;
    const QString q = searchQuery(query);
    const bool counted = order == SongOrder::plays || order == SongOrder::lastPlayed;
    const QHash<QString, qint64> counts = order == SongOrder::plays        ? m_library.plays()
                                        : order == SongOrder::lastPlayed ? m_library.lastPlayed()
                                                                         : QHash<QString, qint64>();
    // The same list, order and search as a recent call, with nothing changed since.
    std::optional<Cache::Arranged>* hit = nullptr;
    for (auto& entry : cache.arranged) {
        // Comparing addresses is enough because the entry holds its own copy of the list, so the
        // memory cannot have passed to another one. An entry whose places were dropped serves only
        // callers who want the rows.
        if (entry && entry->songs.constData() == songs.constData() && entry->songs.size() == songs.size()
            && entry->order == order && entry->query == q && entry->generation == cache.index.generation
            && (!counted || entry->counts == counts) && (entry->hasPlaces || !places))
            hit = &entry;
    }
    if (!hit) {
        std::vector<quint32> at;
        // The stored orders are tried first; sorting is the fallback that works for every list.
        if (std::optional<std::vector<quint32>> read = placesFromOrders(songs, order, q))
            at = std::move(*read);
        else
            at = placesBySorting(songs, order, q);
        hit = &cache.arranged[cache.nextArranged];
        // Moves round the ring: 0, 1, 2, 3 and then 0 again.
        cache.nextArranged = (cache.nextArranged + 1) % cache.arranged.size();
        if (*hit) { // letting go of a long list visits every song
            dropInBackground(std::move((*hit)->songs));
            if ((*hit)->rows)
                dropInBackground(std::move(*(*hit)->rows));
        }
        *hit = Cache::Arranged{songs, order, q, cache.index.generation, counts, std::move(at), true, std::nullopt};
    }
    Cache::Arranged& arranged = **hit;
    const std::vector<quint32>& at = arranged.places;
    ArrangedRows result;
    if (places)
        result.at = at;
    if (!rows)
        return result;
    if (!arranged.rows) {
        QList<Song> list;
        list.reserve(qsizetype(at.size()));
        // The songs' records lie all over memory: each is asked for a while before its turn.
        constexpr size_t ahead = 16;
        for (size_t k = 0; k < at.size(); ++k) {
            if (k + ahead < at.size())
                __builtin_prefetch(songs[qsizetype(at[k + ahead])].data(), 1);
            list.append(songs[qsizetype(at[k])]);
        }
        arranged.rows = std::move(list);
        if (!places) {
            // The rows now answer every call of this kind, so the places would only take memory. A
            // later call that wants places finds no match and makes a new entry.
            arranged.places = {};
            arranged.hasPlaces = false;
        }
    }
    result.rows = *arranged.rows;
    return result;
}

std::optional<RowsChange> LibraryViews::rearranged(const ArrangedRows& rows, const QList<Song>& before,
                                                   const QList<Song>& songs, SongOrder order, const QString& query,
                                                   const SongsChange& change) const
{
    // Row k and place k must describe the same song; rows that came without places cannot be
    // followed.
    if (rows.at.size() != size_t(rows.rows.size()))
        return std::nullopt;
    std::optional<RowsChange> result = rearrangedPlaces(rows.at, before, songs, order, query, change);
    if (!result)
        return std::nullopt;
    // The places may have shifted, but the songs and their sequence are the same, so the old list
    // is shared instead of copied.
    if (result->removed.empty() && result->inserted.empty()) {
        result->rows.rows = rows.rows;
    } else {
        result->rows.rows.reserve(qsizetype(result->rows.at.size()));
        for (const quint32 at : result->rows.at)
            result->rows.rows.append(songs[qsizetype(at)]);
    }
    return result;
}

// Works out how an arrangement of `before` changes when the list becomes `songs`, by placing only
// the new songs. It relies on `rows` being arranged by this same order and search. Whatever it
// cannot follow gives nullopt: too large a change, a difference the change does not explain, or
// ranks that are not current.
std::optional<RowsChange> LibraryViews::rearrangedPlaces(const std::vector<quint32>& rows, const QList<Song>& before,
                                                         const QList<Song>& songs, SongOrder order,
                                                         const QString& query, const SongsChange& change) const
{
    if (change.size() > largestFollowedChange)
        return std::nullopt;
    QSet<const SongData*> removed, added;
    removed.reserve(change.removed.size());
    added.reserve(change.added.size());
    for (const Song& song : change.removed)
        removed.insert(song.data());
    for (const Song& song : change.added)
        added.insert(song.data());

    // Where each song of `before` is in `songs` (-1: taken out), and the songs put in.
    std::vector<qint32> placeNow(size_t(before.size()), -1);
    std::vector<quint32> put;
    // With before A, B, C and songs A, D, C, where B was taken out and D put in, placeNow becomes
    // 0, -1, 2 and `put` becomes 1.
    for (qsizetype i = 0, j = 0; i < before.size() || j < songs.size();) {
        if (i < before.size() && j < songs.size() && before[i].isSameObject(songs[j]))
            placeNow[size_t(i++)] = qint32(j++);
        else if (i < before.size() && removed.contains(before[i].data()))
            ++i;
        else if (j < songs.size() && added.contains(songs[j].data()))
            put.push_back(quint32(j++));
        else
            return std::nullopt;
    }

    // The songs put in compare by the ranks of the library's current ranking.
    if (!m_cache || m_cache->ranks.epoch == 0 || !sameSongs(m_cache->ranks.library, m_library.scanned())
        || !sameSongs(m_cache->ranks.added, m_library.added())
        || !sameSongs(m_cache->ranks.catalog, m_library.catalogSongs()))
        return std::nullopt;
    const quint32 epoch = m_cache->ranks.epoch;
    const bool counts = countsNeeded(order, m_library);
    const QString q = searchQuery(query);
    std::vector<SortEntry> entries;
    for (const quint32 j : put) {
        const SongData& d = *songs[qsizetype(j)].data();
        // A new song the search does not match gets no row, and so needs no rank either.
        if (!q.isEmpty() && !matchesSearch(d, q))
            continue;
        // Its rank must come from the same run as those of the rows that stay; nothing is ranked
        // here, as that would touch every song.
        if (d.rankEpoch != epoch)
            return std::nullopt;
        entries.push_back(entryOf(d, order, m_library, counts));
        entries.back().at = j;
    }
    // In ascending order each new row goes at or after the one before it, which the search for
    // positions and the merge below both use.
    std::sort(entries.begin(), entries.end(), sortsBefore);

    RowsChange result;
    // The rows that stay, by their place before.
    std::vector<quint32> kept;
    kept.reserve(rows.size());
    for (size_t k = 0; k < rows.size(); ++k) {
        // A place beyond `before` shows that the rows belong to another list.
        if (rows[k] >= placeNow.size())
            return std::nullopt;
        if (placeNow[rows[k]] < 0)
            result.removed.push_back(int(k));
        else
            kept.push_back(quint32(k));
    }
    // Where each new row goes among the rows that stay.
    bool stale = false;
    const auto staysBefore = [&](quint32 k, const SortEntry& e) {
        const SongData& d = *before[qsizetype(rows[k])].data();
        // Noted rather than acted on, as the binary search cannot be stopped from inside; its
        // result is thrown away afterwards.
        stale = stale || d.rankEpoch != epoch;
        SortEntry stay = entryOf(d, order, m_library, counts);
        // Ties are settled by the place in the new list, so the old place must not be used here.
        stay.at = quint32(placeNow[rows[k]]);
        return sortsBefore(stay, e);
    };
    std::vector<size_t> goesAt(entries.size());
    for (size_t e = 0; e < entries.size(); ++e) {
        // The search starts where the last new row went, since the entries rise. It halves the
        // range each time, so only a few of the rows that stay are looked at for each new one.
        const auto from = kept.begin() + qsizetype(e > 0 ? goesAt[e - 1] : 0);
        goesAt[e] = size_t(std::partition_point(from, kept.end(), [&](quint32 k) { return staysBefore(k, entries[e]); })
                           - kept.begin());
    }
    if (stale)
        return std::nullopt;

    result.inserted.reserve(entries.size());
    result.rows.at.reserve(kept.size() + entries.size());
    size_t next = 0;
    // Copies the rows that stay up to a position, each translated from its place in `before` to
    // its place in `songs`.
    const auto keep = [&](size_t upTo) {
        for (; next < upTo; ++next)
            result.rows.at.push_back(quint32(placeNow[rows[kept[next]]]));
    };
    for (size_t e = 0; e < entries.size(); ++e) {
        keep(goesAt[e]);
        // Positions are those in the finished rows and count the insertions before them: two new
        // rows that both go after the first kept row get positions 1 and 2. The removals are thus
        // to be applied before the insertions, and these from front to back.
        result.inserted.push_back(int(result.rows.at.size()));
        result.rows.at.push_back(entries[e].at);
    }
    // The rows after the last new one; with nothing put in, this copies them all.
    keep(kept.size());
    return result;
}

} // namespace zedaz
