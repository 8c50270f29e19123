// Views of the library, the search filter and the orderings.
//
// Sorting 100,000 songs by comparing lower-cased texts would take far longer than a frame,
// so every song the service knows carries dense ranks of its lower-cased title, artist, album
// and folder (equal texts, equal ranks). A sort then compares integers only, and gives the
// same order as the text comparison of comparer().
#include "music_player.h"
#include "music_view_cache.h"
#include "song_data.h"

#include <QAtomicInteger>
#include <QCoro/QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <array>
#include <vector>

namespace zedaz {

namespace {

QString normalisedPath(const QString& path)
{
    QString text = path.toLower();
    text.replace(u'\\', u'/');
    return text;
}

QString normalisedFolder(const QString& folder)
{
    QString text = normalisedPath(folder);
    qsizetype end = text.size();
    while (end > 0 && text[end - 1] == u'/')
        --end;
    text.truncate(end);
    return text;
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
    return s.data()->rankEpoch != 0 && s.data()->rankEpoch == t.data()->rankEpoch;
}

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

int text(const QString& a, const QString& b, const Song& s, const Song& t)
{
    const int c = compareTexts(a.toLower(), b.toLower());
    return c != 0 ? c : byTitle(s, t);
}

int most(qint64 a, qint64 b, const Song& s, const Song& t)
{
    if (a != b)
        return a > b ? -1 : 1;
    return byTitle(s, t);
}

// True when the lower-cased haystack holds the (already lower-case) needle. Plain ASCII is
// lowered letter by letter as it is read; a haystack with any other letter is lower-cased
// whole (lower-casing may change its length).
bool holdsLower(QStringView haystack, QStringView needle)
{
    const qsizetype n = needle.size();
    if (n == 0)
        return true;
    const char16_t* h = reinterpret_cast<const char16_t*>(haystack.utf16());
    const char16_t* q = reinterpret_cast<const char16_t*>(needle.utf16());
    const qsizetype size = haystack.size();
    const auto lower = [](char16_t c) -> char16_t { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
    bool plain = true;
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = h[i];
        if (c >= 0x80) {
            plain = false;
            break;
        }
        if (lower(c) != q[0] || i + n > size)
            continue;
        qsizetype j = 1;
        while (j < n && h[i + j] < 0x80 && lower(h[i + j]) == q[j])
            ++j;
        if (j == n)
            return true;
    }
    if (plain)
        return false;
    return haystack.toString().toLower().contains(needle);
}

bool matches(const SongData& d, QStringView query)
{
    if (holdsLower(d.titleView(), query))
        return true;
    if (auto artist = d.artistView(); artist && holdsLower(*artist, query))
        return true;
    return d.hasAlbum() && holdsLower(d.albumView(), query);
}

QAtomicInteger<quint32> rankEpochs;

// Dense ranks of keys: songs with equal keys share a rank.
template<typename KeyOf>
void rankBy(const std::vector<const SongData*>& songs, std::vector<SongRanks>& ranks, quint32 SongRanks::*field,
            KeyOf keyOf)
{
    std::vector<std::pair<QString, quint32>> keys;
    keys.reserve(songs.size());
    for (size_t i = 0; i < songs.size(); ++i)
        keys.emplace_back(keyOf(*songs[i]), static_cast<quint32>(i));
    std::sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) {
        return compareTexts(a.first, b.first) < 0;
    });
    quint32 rank = 0;
    for (size_t i = 0; i < keys.size(); ++i) {
        if (i > 0 && keys[i].first != keys[i - 1].first)
            ++rank;
        ranks[keys[i].second].*field = rank;
    }
}

// One song to sort: a key compared as (key, low), and the song's place in the input.
struct SortEntry {
    quint64 key;
    quint32 low;
    quint32 at;
};

// Least-significant-digit radix sort on (key, low), byte by byte; bytes that are the same in
// every entry are skipped, so title ranks below 2^17 take three passes.
void radixSort(std::vector<SortEntry>& entries)
{
    const size_t n = entries.size();
    if (n < 256) {
        std::sort(entries.begin(), entries.end(), [](const SortEntry& a, const SortEntry& b) {
            return a.key != b.key ? a.key < b.key : a.low < b.low;
        });
        return;
    }
    constexpr int digits = 12; // 4 bytes of low, then 8 bytes of key
    const auto digit = [](const SortEntry& e, int at) -> unsigned {
        return at < 4 ? (e.low >> (8 * at)) & 0xffu : unsigned((e.key >> (8 * (at - 4))) & 0xffu);
    };
    std::vector<std::array<quint32, 256>> counts(digits);
    for (auto& count : counts)
        count.fill(0);
    for (const SortEntry& e : entries) {
        for (int at = 0; at < digits; ++at)
            ++counts[at][digit(e, at)];
    }
    std::vector<SortEntry> scratch(n);
    for (int at = 0; at < digits; ++at) {
        auto& count = counts[at];
        if (std::any_of(count.begin(), count.end(), [n](quint32 c) { return c == n; }))
            continue;
        quint32 offset = 0;
        for (quint32& c : count) {
            const quint32 here = c;
            c = offset;
            offset += here;
        }
        for (const SortEntry& e : entries)
            scratch[count[digit(e, at)]++] = e;
        entries.swap(scratch);
    }
}

quint64 descendingKey(qint64 value)
{
    return ~(static_cast<quint64>(value) ^ 0x8000000000000000ull);
}

} // namespace

std::vector<const SongData*> dataOf(std::initializer_list<const QList<Song>*> lists)
{
    std::vector<const SongData*> all;
    size_t total = 0;
    for (const QList<Song>* list : lists)
        total += static_cast<size_t>(list->size());
    all.reserve(total);
    for (const QList<Song>* list : lists) {
        for (const Song& song : *list)
            all.push_back(song.data());
    }
    return all;
}

std::vector<SongRanks> computeRanks(const std::vector<const SongData*>& songs)
{
    std::vector<SongRanks> ranks(songs.size());
    rankBy(songs, ranks, &SongRanks::title, [](const SongData& d) { return d.titleView().toString().toLower(); });
    rankBy(songs, ranks, &SongRanks::artist, [](const SongData& d) {
        auto artist = d.artistView();
        return artist && !artist->trimmed().isEmpty() ? artist->toString().toLower() : QStringLiteral("unknown artist");
    });
    rankBy(songs, ranks, &SongRanks::album, [](const SongData& d) {
        return d.hasAlbum() && !d.albumView().trimmed().isEmpty() ? d.albumView().toString().toLower()
                                                                  : QStringLiteral("unknown album");
    });
    rankBy(songs, ranks, &SongRanks::folder, [](const SongData& d) {
        const qsizetype separator = d.nameStart - 1;
        if (d.hasUri() || separator < 1)
            return QString();
        return QStringView(d.text).first(separator).toString().toLower();
    });
    return ranks;
}

quint32 applyRanks(const std::vector<const SongData*>& songs, const std::vector<SongRanks>& ranks)
{
    const quint32 epoch = rankEpochs.fetchAndAddRelaxed(1) + 1;
    for (size_t i = 0; i < songs.size(); ++i) {
        const SongData& d = *songs[i];
        d.titleRank = ranks[i].title;
        d.artistRank = ranks[i].artist;
        d.albumRank = ranks[i].album;
        d.folderRank = ranks[i].folder;
        d.rankEpoch = epoch;
    }
    return epoch;
}

bool sameSongs(const QList<Song>& a, const QList<Song>& b)
{
    if (a.size() != b.size())
        return false;
    if (a.constData() == b.constData())
        return true;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (!a[i].isSameObject(b[i]))
            return false;
    }
    return true;
}

ExcludedFolders::ExcludedFolders(const QStringList& folders)
{
    for (const QString& folder : folders) {
        const QString normal = normalisedFolder(folder);
        m_folders.insert(qHash(QStringView(normal)), normal);
        m_lengths.insert(normal.size());
    }
}

bool ExcludedFolders::holds(QStringView normalised) const
{
    const auto range = m_folders.equal_range(qHash(normalised));
    for (auto it = range.first; it != range.second; ++it) {
        if (*it == normalised)
            return true;
    }
    return false;
}

QStringView ExcludedFolders::normalise(QStringView path) const
{
    // Lower-cased into a kept buffer: no allocation for the common plain-ASCII path.
    m_buffer.resize(path.size());
    QChar* out = m_buffer.data();
    for (qsizetype i = 0; i < path.size(); ++i) {
        char16_t c = path[i].unicode();
        if (c >= 0x80) {
            m_buffer = normalisedPath(path.toString());
            break;
        }
        if (c >= u'A' && c <= u'Z')
            c += 32;
        else if (c == u'\\')
            c = u'/';
        out[i] = QChar(c);
    }
    return QStringView(m_buffer);
}

bool ExcludedFolders::isOneOf(QStringView path) const
{
    if (m_folders.isEmpty())
        return false;
    // Lower-casing keeps the length of plain ASCII text, so most paths are ruled out by
    // their length alone.
    if (!m_lengths.contains(path.size())) {
        const bool ascii = std::all_of(path.begin(), path.end(), [](QChar c) { return c.unicode() < 0x80; });
        if (ascii)
            return false;
    }
    return holds(normalise(path));
}

bool ExcludedFolders::covers(QStringView path) const
{
    if (m_folders.isEmpty())
        return false;
    const QStringView normal = normalise(path);
    // The path lies under a folder when the folder is the path itself or the path's text
    // before one of its separators.
    if (holds(normal))
        return true;
    for (qsizetype i = 0; i < normal.size(); ++i) {
        if (normal[i] == u'/' && holds(normal.first(i)))
            return true;
    }
    return false;
}

bool MusicPlayer::under(const QString& path, const QString& folder)
{
    const QString p = normalisedPath(path);
    const QString f = normalisedFolder(folder);
    return p == f || (p.size() > f.size() && p.startsWith(f) && p[f.size()] == u'/');
}

const MusicPlayer::ViewCache& MusicPlayer::views() const
{
    if (!m_viewCache)
        m_viewCache = std::make_unique<ViewCache>();
    ViewCache& cache = *m_viewCache;

    if (cache.excluded.excluded != m_excluded || !cache.visible.valid) {
        cache.excluded.excluded = m_excluded;
        cache.excluded.folders = ExcludedFolders(m_excluded);
        cache.visible.valid = false;
    }

    auto& visible = cache.visible;
    if (!visible.valid || !sameSongs(visible.library, m_library) || !sameSongs(visible.added, m_added)
        || !sameSongs(visible.suite, m_suiteSongs) || visible.hidden != m_hidden) {
        visible.library = m_library;
        visible.added = m_added;
        visible.suite = m_suiteSongs;
        visible.hidden = m_hidden;
        visible.excluded = m_excluded;
        const ExcludedFolders& excluded = cache.excluded.folders;
        const bool anyHidden = !m_hidden.isEmpty();
        QList<Song> songs;
        QList<Song> hidden;
        songs.reserve(m_library.size() + m_added.size() + m_suiteSongs.size());
        // Songs of one folder follow each other in scan order, so the folder's verdict is
        // worked out once; a file's own path is checked as well, as it could be excluded by name.
        std::optional<QStringView> lastFolder;
        bool lastFolderCovered = false;
        for (const Song& song : m_library) {
            const SongData& d = *song.data();
            if (!excluded.isEmpty() && !d.hasUri()) {
                bool covered = false;
                if (d.nameStart >= 1) {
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
            if (anyHidden && m_hidden.contains(song.id()))
                hidden.append(song);
            else
                songs.append(song);
        }
        for (const Song& song : m_added) {
            if (anyHidden && m_hidden.contains(song.id()))
                hidden.append(song);
            else
                songs.append(song);
        }
        for (const Song& song : m_suiteSongs) {
            if (!anyHidden || !m_hidden.contains(song.id()))
                songs.append(song);
        }
        visible.songs = std::move(songs);
        visible.hiddenSongs = std::move(hidden);
        visible.valid = true;
        cache.kinds.valid = false;
        cache.favourites.valid = false;
    }

    auto& kinds = cache.kinds;
    if (!kinds.valid || kinds.soundIds != m_soundIds || kinds.songIds != m_songIds || kinds.videoIds != m_videoIds) {
        kinds.soundIds = m_soundIds;
        kinds.songIds = m_songIds;
        kinds.videoIds = m_videoIds;
        QList<Song> music, sounds, videos;
        for (const Song& song : visible.songs) {
            switch (kindOf(song)) {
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
    if (!favourites.valid || favourites.favourites != m_favourites) {
        favourites.favourites = m_favourites;
        QList<Song> list;
        if (!m_favourites.isEmpty()) {
            for (const Song& song : visible.songs) {
                if (m_favourites.contains(song.id()))
                    list.append(song);
            }
        }
        favourites.list = std::move(list);
        favourites.valid = true;
    }
    return cache;
}

QList<Song> MusicPlayer::songs() const { return views().visible.songs; }
QList<Song> MusicPlayer::musicSongs() const { return views().kinds.music; }
QList<Song> MusicPlayer::sounds() const { return views().kinds.sounds; }
QList<Song> MusicPlayer::videos() const { return views().kinds.videos; }
QList<Song> MusicPlayer::favouriteSongs() const { return views().favourites.list; }
QList<Song> MusicPlayer::hiddenSongs() const { return views().visible.hiddenSongs; }

bool MusicPlayer::wanted(const Song& song) const
{
    const auto path = song.path();
    if (!path)
        return true;
    return !views().excluded.folders.covers(*path);
}

QString MusicPlayer::titleOf(const Song& song) const
{
    const auto given = m_titleOverrides.constFind(song.id());
    return given != m_titleOverrides.cend() ? *given : song.title();
}

int MusicPlayer::timesPlayed(const Song& song) const
{
    return static_cast<int>(m_plays.value(song.id(), 0));
}

std::function<int(const Song&, const Song&)> MusicPlayer::comparer(SongOrder order) const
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
            if (s.track() != t.track())
                return s.track() < t.track() ? -1 : 1;
            return byTitle(s, t);
        };
    case SongOrder::added:
        return [](const Song& s, const Song& t) { return most(s.addedMs(), t.addedMs(), s, t); };
    case SongOrder::plays:
        return [this](const Song& s, const Song& t) { return most(m_plays.value(s.id()), m_plays.value(t.id()), s, t); };
    case SongOrder::lastPlayed:
        return [this](const Song& s, const Song& t) {
            return most(m_lastPlayed.value(s.id()), m_lastPlayed.value(t.id()), s, t);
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

void MusicPlayer::adoptRanks(const QList<Song>& library, const QList<Song>& added, const QList<Song>& suite,
                             const std::vector<SongRanks>& ranks)
{
    const std::vector<const SongData*> songs = dataOf({&library, &added, &suite});
    if (songs.size() != ranks.size())
        return;
    if (!m_viewCache)
        m_viewCache = std::make_unique<ViewCache>();
    auto& cache = m_viewCache->ranks;
    cache.library = library;
    cache.added = added;
    cache.suite = suite;
    cache.epoch = applyRanks(songs, ranks);
}

QCoro::Task<void> MusicPlayer::rankInBackground()
{
    const QList<Song> library = m_library;
    const QList<Song> added = m_added;
    const QList<Song> suite = m_suiteSongs;
    const auto job = [library, added, suite] { return computeRanks(dataOf({&library, &added, &suite})); };
    QFuture<std::vector<SongRanks>> running = QtConcurrent::run(job);
    const std::vector<SongRanks> ranks = co_await running;
    if (sameSongs(library, m_library) && sameSongs(added, m_added) && sameSongs(suite, m_suiteSongs))
        adoptRanks(library, added, suite, ranks);
}

bool MusicPlayer::matchesSearch(const Song& song, QStringView query)
{
    return query.isEmpty() || (!song.isNull() && matches(*song.data(), query));
}

QList<Song> MusicPlayer::arranged(const QList<Song>& songs, SongOrder order, const QString& query) const
{
    const QString q = query.trimmed().toLower();
    std::vector<const SongData*> kept;
    std::vector<quint32> keptAt;
    kept.reserve(static_cast<size_t>(songs.size()));
    keptAt.reserve(static_cast<size_t>(songs.size()));
    for (qsizetype i = 0; i < songs.size(); ++i) {
        const SongData* d = songs[i].data();
        if (q.isEmpty() || matches(*d, q)) {
            kept.push_back(d);
            keptAt.push_back(static_cast<quint32>(i));
        }
    }

    // The known songs are ranked once per change of the library (the load does it off the
    // UI thread); songs from elsewhere are ranked together with them.
    if (!m_viewCache)
        m_viewCache = std::make_unique<ViewCache>();
    auto& ranks = m_viewCache->ranks;
    const auto stale = [&] {
        return std::any_of(kept.begin(), kept.end(), [&](const SongData* d) { return d->rankEpoch != ranks.epoch; });
    };
    if (ranks.epoch == 0 || !sameSongs(ranks.library, m_library) || !sameSongs(ranks.added, m_added)
        || !sameSongs(ranks.suite, m_suiteSongs) || stale()) {
        std::vector<const SongData*> all = dataOf({&m_library, &m_added, &m_suiteSongs});
        all.insert(all.end(), kept.begin(), kept.end());
        ranks.library = m_library;
        ranks.added = m_added;
        ranks.suite = m_suiteSongs;
        ranks.epoch = applyRanks(all, computeRanks(all));
    }

    // Every order becomes one ascending comparison of integers: (key, low).
    std::vector<SortEntry> entries(kept.size());
    const bool countsNeeded = (order == SongOrder::plays && !m_plays.isEmpty())
        || (order == SongOrder::lastPlayed && !m_lastPlayed.isEmpty());
    for (size_t i = 0; i < kept.size(); ++i) {
        const SongData& d = *kept[i];
        SortEntry& e = entries[i];
        e.at = keptAt[i];
        e.low = d.titleRank;
        switch (order) {
        case SongOrder::title: e.key = d.titleRank; e.low = 0; break;
        case SongOrder::artist: e.key = (quint64(d.artistRank) << 32) | d.titleRank; e.low = 0; break;
        case SongOrder::folder: e.key = (quint64(d.folderRank) << 32) | d.titleRank; e.low = 0; break;
        case SongOrder::album:
            e.key = (quint64(d.albumRank) << 32) | quint32(qint64(d.track()) + 0x80000000ll);
            break;
        case SongOrder::added: e.key = descendingKey(d.addedMs == SongData::noTime ? 0 : d.addedMs); break;
        case SongOrder::plays: e.key = descendingKey(countsNeeded ? m_plays.value(d.id()) : 0); break;
        case SongOrder::lastPlayed: e.key = descendingKey(countsNeeded ? m_lastPlayed.value(d.id()) : 0); break;
        case SongOrder::year: e.key = descendingKey(d.year()); break;
        case SongOrder::length: e.key = descendingKey(d.durationMs()); break;
        case SongOrder::size: e.key = descendingKey(d.size); break;
        }
    }
    radixSort(entries);
    QList<Song> result;
    result.reserve(static_cast<qsizetype>(entries.size()));
    for (const SortEntry& e : entries)
        result.append(songs[e.at]);
    return result;
}

} // namespace zedaz
