/*
 * Derives the lists the screens show from the Library and keeps them in a cache that views()
 * brings up to date on each call. views() works in a fixed order, as the later lists are filtered
 * from the earlier: excluded folders, then visible and hidden songs, then kinds and favourites.
 * The getters call it and return one of its lists. Sorting goes another way: songs carry integer
 * ranks in their shared data, stamped with the epoch of the run that made them, and arranged()
 * sorts by those. The ranks come from arranged() itself, or earlier from a worker through
 * adoptRanks(), and comparer() falls back to texts where two songs lack a common epoch.
 */
#include "library_views.h"

#include "excluded_folders.h"
#include "library.h"
#include "song_data.h"
#include "song_ranks.h"
#include "song_search.h"

#include <QCoro/QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <vector>

namespace zedaz {

namespace {

// Compares by UTF-16 code units, not by the rules of a language, so "zebra" comes before "école"
// (0x7A is below 0xE9). Callers lower-case both texts first, which is what makes the orders ignore
// case.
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
    // Epoch 0 stands for a song without ranks. Two such songs have equal epochs too, so without
    // the first test they would be compared by ranks nobody has set.
    return s.data()->rankEpoch != 0 && s.data()->rankEpoch == t.data()->rankEpoch;
}

// Compares instead of subtracting: the ranks are unsigned, so 1 - 2 would wrap to 4294967295 and
// read as "after".
int compareRanks(quint32 a, quint32 b)
{
    return a < b ? -1 : a > b ? 1 : 0;
}

int byTitle(const Song& s, const Song& t)
{
    if (rankedTogether(s, t))
        return compareRanks(s.data()->titleRank, t.data()->titleRank);
    return compareTexts(lowerTitle(s), lowerTitle(t));
}

// Ascending by two texts, with the title deciding between equal ones. Both texts are lower-cased
// on every call, which is the cost the ranks avoid in a long sort.
int text(const QString& a, const QString& b, const Song& s, const Song& t)
{
    const int c = compareTexts(a.toLower(), b.toLower());
    return c != 0 ? c : byTitle(s, t);
}

// Larger values first: 5 against 3 gives -1, so the song with 5 leads. Equal values, such as two
// songs without plays, fall back to the title in ascending order.
int most(qint64 a, qint64 b, const Song& s, const Song& t)
{
    if (a != b)
        return a > b ? -1 : 1;
    return byTitle(s, t);
}

} // namespace

// Each entry keeps shallow copies of the collections it was built from; it is reused only
// while the library still holds those very collections (or equal ones).
struct LibraryViews::Cache {
    // The inputs come first, then the two results. As the lists are shallow copies, holding the
    // inputs costs little and lets views() compare them with what the library holds now.
    struct Visible {
        bool valid = false;
        QList<Song> library, added, catalog;
        QStringList excluded;
        QSet<QString> hidden;
        QList<Song> songs;
        QList<Song> hiddenSongs;
    } visible;

    struct Kinds {
        bool valid = false;
        QSet<QString> soundIds, songIds, videoIds;
        QList<Song> music, sounds, videos;
    } kinds;

    // Favourites depend on the visible songs as well, but those are not copied here: views()
    // clears `valid` when it rebuilds them.
    struct Favourites {
        bool valid = false;
        OrderedIds favourites;
        QList<Song> list;
    } favourites;

    struct Excluded {
        QStringList excluded;
        ExcludedFolders folders;
    } excluded;

    // Sort ranks of every song the library knows (scanned, added, catalog).
    struct Ranks {
        // The lists the last ranking covered. Together with the epoch they tell arranged() whether
        // the ranks in the songs can still be used; epoch 0 means no ranking has been taken yet.
        QList<Song> library, added, catalog;
        quint32 epoch = 0;
    } ranks;
};

LibraryViews::LibraryViews(const Library& library) : m_library(library) {}

LibraryViews::~LibraryViews() = default;

// Compares each cached input with the library and rebuilds what differs, so a change of favourites
// does not filter the whole library again. The reference points into the cache, which a later call
// may rebuild; the getters therefore return lists by value.
const LibraryViews::Cache& LibraryViews::views() const
{
    if (!m_cache)
        m_cache = std::make_unique<Cache>();
    Cache& cache = *m_cache;

    // On the first call both lists may be empty and so equal; testing `valid` as well makes sure
    // the folders are still set up. Clearing `valid` afterwards forces the visible songs through
    // the new folders, even when the song lists are unchanged.
    if (cache.excluded.excluded != m_library.excluded() || !cache.visible.valid) {
        cache.excluded.excluded = m_library.excluded();
        cache.excluded.folders = ExcludedFolders(m_library.excluded());
        cache.visible.valid = false;
    }

    auto& visible = cache.visible;
    if (!visible.valid || !sameSongs(visible.library, m_library.scanned()) || !sameSongs(visible.added, m_library.added())
        || !sameSongs(visible.catalog, m_library.catalogSongs()) || visible.hidden != m_library.hidden()) {
        visible.library = m_library.scanned();
        visible.added = m_library.added();
        visible.catalog = m_library.catalogSongs();
        visible.hidden = m_library.hidden();
        visible.excluded = m_library.excluded();
        const ExcludedFolders& excluded = cache.excluded.folders;
        const bool anyHidden = !m_library.hidden().isEmpty();
        QList<Song> songs;
        QList<Song> hidden;
        songs.reserve(m_library.scanned().size() + m_library.added().size() + m_library.catalogSongs().size());
        // Songs of one folder follow each other in scan order, so the folder's verdict is
        // worked out once; a file's own path is checked as well, as it could be excluded by name.
        std::optional<QStringView> lastFolder;
        bool lastFolderCovered = false;
        for (const Song& song : m_library.scanned()) {
            const SongData& d = *song.data();
            // Songs with a URI skip the folder test, as do the added and catalog songs in the
            // loops further down; for those, hiding is what takes them out of view.
            if (!excluded.isEmpty() && !d.hasUri()) {
                bool covered = false;
                if (d.nameStart >= 1) {
                    // The folder is the text before the separator in front of the name: for
                    // "/m/rock/a.mp3" nameStart is 8, and first(7) gives "/m/rock". With nameStart
                    // 0 there is no folder to cut out, and the path alone is tested.
                    const QStringView folder = QStringView(d.text).first(d.nameStart - 1);
                    if (!lastFolder || folder != *lastFolder) {
                        lastFolder = folder;
                        lastFolderCovered = excluded.covers(folder);
                    }
                    covered = lastFolderCovered;
                }
                if (covered || excluded.isOneOf(d.text))
                    continue;
            }
            // Exclusion was tested first, so a song that is both hidden and in an excluded folder
            // appears in neither list.
            if (anyHidden && m_library.hidden().contains(song.id()))
                hidden.append(song);
            else
                songs.append(song);
        }
        for (const Song& song : m_library.added()) {
            if (anyHidden && m_library.hidden().contains(song.id()))
                hidden.append(song);
            else
                songs.append(song);
        }
        // A hidden catalog song is dropped from the visible songs but, unlike a scanned or added
        // one, is not listed among the hidden songs.
        for (const Song& song : m_library.catalogSongs()) {
            if (!anyHidden || !m_library.hidden().contains(song.id()))
                songs.append(song);
        }
        visible.songs = std::move(songs);
        visible.hiddenSongs = std::move(hidden);
        visible.valid = true;
        // Kinds and favourites are filtered from visible.songs, so they have to be rebuilt even if
        // their own id sets did not change.
        cache.kinds.valid = false;
        cache.favourites.valid = false;
    }

    auto& kinds = cache.kinds;
    // The id sets are inputs of their own here: moving a song to another kind rebuilds these three
    // lists and leaves the visible songs alone.
    if (!kinds.valid || kinds.soundIds != m_library.soundIds() || kinds.songIds != m_library.songIds()
        || kinds.videoIds != m_library.videoIds()) {
        kinds.soundIds = m_library.soundIds();
        kinds.songIds = m_library.songIds();
        kinds.videoIds = m_library.videoIds();
        QList<Song> music, sounds, videos;
        for (const Song& song : visible.songs) {
            switch (m_library.kindOf(song)) {
            case MusicKind::song: music.append(song); break;
            case MusicKind::sound: sounds.append(song); break;
            case MusicKind::video: videos.append(song); break;
            }
        }
        kinds.music = std::move(music);
        kinds.sounds = std::move(sounds);
        kinds.videos = std::move(videos);
        kinds.valid = true;
    }

    auto& favourites = cache.favourites;
    if (!favourites.valid || favourites.favourites != m_library.favourites()) {
        favourites.favourites = m_library.favourites();
        QList<Song> list;
        if (!m_library.favourites().isEmpty()) {
            // Walks the visible songs rather than the favourite ids, so the list comes in library
            // order and a favourite that is hidden or excluded is left out.
            for (const Song& song : visible.songs) {
                if (m_library.favourites().contains(song.id()))
                    list.append(song);
            }
        }
        favourites.list = std::move(list);
        favourites.valid = true;
    }
    return cache;
}

QList<Song> LibraryViews::songs() const { return views().visible.songs; }
QList<Song> LibraryViews::musicSongs() const { return views().kinds.music; }
QList<Song> LibraryViews::sounds() const { return views().kinds.sounds; }
QList<Song> LibraryViews::videos() const { return views().kinds.videos; }
QList<Song> LibraryViews::favouriteSongs() const { return views().favourites.list; }
QList<Song> LibraryViews::hiddenSongs() const { return views().visible.hiddenSongs; }

// An unknown name and an empty playlist both give an empty list. Ids without a visible song are
// skipped and repeated ids give the song again: with b missing, the ids c, b, a, c give the songs
// c, a, c.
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

// The functions for plays and lastPlayed capture `this` and read the library's counts at each
// call, so they must not outlive this object, and the counts must not change during a sort that
// uses them.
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
            // Within an album the lower track number comes first, unlike the number orders below,
            // which put the larger value first.
            if (s.track() != t.track())
                return s.track() < t.track() ? -1 : 1;
            return byTitle(s, t);
        };
    case SongOrder::added:
        return [](const Song& s, const Song& t) { return most(s.addedMs(), t.addedMs(), s, t); };
    case SongOrder::plays:
        // A song missing from the table counts as 0 plays, so songs never played come last,
        // ordered by title.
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
    return [](const Song& s, const Song& t) { return byTitle(s, t); };
}

void LibraryViews::adoptRanks(const QList<Song>& scanned, const QList<Song>& added, const QList<Song>& catalog,
                              const std::vector<SongRanks>& ranks)
{
    // ranks[i] belongs to songs[i], so the lists must be joined in the order the worker used:
    // scanned, added, catalog. The size test catches a different number of songs but not a
    // different order. Ranks that do not fit are dropped, and arranged() computes its own when
    // needed.
    const std::vector<const SongData*> songs = dataOf({&scanned, &added, &catalog});
    if (songs.size() != ranks.size())
        return;
    if (!m_cache)
        m_cache = std::make_unique<Cache>();
    auto& cache = m_cache->ranks;
    cache.library = scanned;
    cache.added = added;
    cache.catalog = catalog;
    cache.epoch = applyRanks(songs, ranks);
}

// This object has to live until the task ends, as the library and the cache are used again after
// the wait.
QCoro::Task<void> LibraryViews::rankInBackground()
{
    const QList<Song> scanned = m_library.scanned();
    const QList<Song> added = m_library.added();
    const QList<Song> catalog = m_library.catalogSongs();
    // dataOf() gives plain pointers into the songs. The job's own copies of the lists keep those
    // songs alive while the worker reads them, even if the library replaces its lists meanwhile.
    const auto job = [scanned, added, catalog] { return computeRanks(dataOf({&scanned, &added, &catalog})); };
    QFuture<std::vector<SongRanks>> running = QtConcurrent::run(job);
    const std::vector<SongRanks> ranks = co_await running;
    // The library may have changed during the wait. Ranks of the old lists are then thrown away,
    // since adopting them would only make arranged() find a mismatch and rank again.
    if (sameSongs(scanned, m_library.scanned()) && sameSongs(added, m_library.added())
        && sameSongs(catalog, m_library.catalogSongs()))
        adoptRanks(scanned, added, catalog, ranks);
}

QList<Song> LibraryViews::arranged(const QList<Song>& songs, SongOrder order, const QString& query) const
{
    const QString q = searchQuery(query);
    // Each kept song is remembered with its position in `songs`, so the result can be picked from
    // the caller's list at the end, with repeated songs still repeated.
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

    // The known songs are ranked once per change of the library (the load does it off the
    // UI thread); songs from elsewhere are ranked together with them.
    if (!m_cache)
        m_cache = std::make_unique<Cache>();
    auto& ranks = m_cache->ranks;
    // True if a kept song has no rank from the current run, for example one that is in none of the
    // library's lists. Its rank could not be compared with the others, so everything is ranked
    // again in one run.
    const auto stale = [&] {
        return std::any_of(kept.begin(), kept.end(), [&](const SongData* d) { return d->rankEpoch != ranks.epoch; });
    };
    if (ranks.epoch == 0 || !sameSongs(ranks.library, m_library.scanned())
        || !sameSongs(ranks.added, m_library.added()) || !sameSongs(ranks.catalog, m_library.catalogSongs()) || stale()) {
        std::vector<const SongData*> all = dataOf({&m_library.scanned(), &m_library.added(), &m_library.catalogSongs()});
        // The kept songs join the library's in the same run, which puts all of them on one scale
        // and under one epoch.
        all.insert(all.end(), kept.begin(), kept.end());
        ranks.library = m_library.scanned();
        ranks.added = m_library.added();
        ranks.catalog = m_library.catalogSongs();
        ranks.epoch = applyRanks(all, computeRanks(all));
    }

    // Every order becomes one ascending comparison of integers: (key, low).
    std::vector<SortEntry> entries(kept.size());
    // With an empty table every song would have the value 0, so the look-ups by id are skipped and
    // the titles alone decide.
    const bool countsNeeded = (order == SongOrder::plays && !m_library.plays().isEmpty())
        || (order == SongOrder::lastPlayed && !m_library.lastPlayed().isEmpty());
    for (size_t i = 0; i < kept.size(); ++i) {
        const SongData& d = *kept[i];
        SortEntry& e = entries[i];
        e.at = keptAt[i];
        e.low = d.titleRank;
        switch (order) {
        case SongOrder::title: e.key = d.titleRank; e.low = 0; break;
        // The artist fills the upper 32 bits and the title the lower: ranks 2 and 7 give 2 *
        // 4294967296 + 7 = 8589934599, so titles matter only between equal artists. The cast comes
        // before the shift, as a 32-bit value cannot be shifted by 32.
        case SongOrder::artist: e.key = (quint64(d.artistRank) << 32) | d.titleRank; e.low = 0; break;
        case SongOrder::folder: e.key = (quint64(d.folderRank) << 32) | d.titleRank; e.low = 0; break;
        case SongOrder::album:
            // Adding 0x80000000 maps signed track numbers to unsigned ones in the same order: -1
            // becomes 0x7FFFFFFF, 0 becomes 0x80000000 and 1 becomes 0x80000001. Album and track
            // fill the key, so the title rank stays in `low`.
            e.key = (quint64(d.albumRank) << 32) | quint32(qint64(d.track()) + 0x80000000ll);
            break;
        // A song without a time is sorted as if its time were 0, instead of by the marker value
        // itself.
        case SongOrder::added: e.key = descendingKey(d.addedMs == SongData::noTime ? 0 : d.addedMs); break;
        case SongOrder::plays: e.key = descendingKey(countsNeeded ? m_library.plays().value(d.id()) : 0); break;
        case SongOrder::lastPlayed: e.key = descendingKey(countsNeeded ? m_library.lastPlayed().value(d.id()) : 0); break;
        case SongOrder::year: e.key = descendingKey(d.year()); break;
        case SongOrder::length: e.key = descendingKey(d.durationMs()); break;
        case SongOrder::size: e.key = descendingKey(d.size); break;
        }
    }
    sortEntries(entries);
    QList<Song> result;
    result.reserve(static_cast<qsizetype>(entries.size()));
    for (const SortEntry& e : entries)
        result.append(songs[e.at]);
    return result;
}

} // namespace zedaz
