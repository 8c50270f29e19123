#include "views/song_ranks.h"

#include "library/song_data.h"

#include <QAtomicInteger>

#include <algorithm>
#include <array>

namespace zedaz {

namespace {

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
        return QStringView(a.first).compare(QStringView(b.first), Qt::CaseSensitive) < 0;
    });
    quint32 rank = 0;
    for (size_t i = 0; i < keys.size(); ++i) {
        if (i > 0 && keys[i].first != keys[i - 1].first)
            ++rank;
        ranks[keys[i].second].*field = rank;
    }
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

// Least-significant-digit radix sort on (key, low), byte by byte; bytes that are the same in
// every entry are skipped, so title ranks below 2^17 take three passes.
void sortEntries(std::vector<SortEntry>& entries)
{
    const size_t n = entries.size();
    if (n < 256) {
        // Ties keep their order in the input, as they do in the radix sort.
        std::sort(entries.begin(), entries.end(), [](const SortEntry& a, const SortEntry& b) {
            return a.key != b.key ? a.key < b.key : a.low != b.low ? a.low < b.low : a.at < b.at;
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

} // namespace zedaz
