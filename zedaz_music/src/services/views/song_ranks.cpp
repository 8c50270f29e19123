#include "views/song_ranks.h"

#include "library/song_data.h"

#include <QAtomicInteger>

#include <algorithm>
#include <array>

namespace zedaz {

namespace {

QAtomicInteger<quint32> rankEpochs;

// The lower-cased keys of many songs in one block of text, without a string of their own each.
class LowerKeys {
public:
    explicit LowerKeys(size_t count) { m_spans.reserve(count); }

    // Appends the key: `text` lower-cased as QString::toLower() does it.
    void append(QStringView text)
    {
        const auto start = quint32(m_text.size());
        bool ascii = true;
        for (const QChar c : text) {
            const char16_t u = c.unicode();
            if (u >= 0x80) {
                ascii = false;
                break;
            }
        }
        if (ascii) {
            for (const QChar c : text) {
                const char16_t u = c.unicode();
                m_text.push_back(u >= u'A' && u <= u'Z' ? char16_t(u + 32) : u);
            }
        } else {
            const QString lower = text.toString().toLower();
            m_text.insert(m_text.end(), lower.utf16(), lower.utf16() + lower.size());
        }
        m_spans.push_back({start, quint32(m_text.size()) - start});
    }
    size_t size() const { return m_spans.size(); }
    QStringView at(size_t i) const
    {
        return QStringView(m_text.data() + m_spans[i].start, qsizetype(m_spans[i].length));
    }
    // Four code units from `from` on, in an integer that sorts as they do (shorter keys padded
    // with zeros).
    quint64 prefix(size_t i, quint32 from) const
    {
        quint64 p = 0;
        const Span& span = m_spans[i];
        for (quint32 k = from; k < from + 4; ++k)
            p = (p << 16) | (k < span.length ? m_text[span.start + k] : 0u);
        return p;
    }

private:
    struct Span {
        quint32 start, length;
    };
    std::vector<char16_t> m_text;
    std::vector<Span> m_spans;
};

// Dense ranks of keys: songs with equal keys share a rank. Songs in a row with the same key
// (an album's songs, a folder's) are ranked as one; the keys are sorted by their first eight
// code units, and compared whole only where those are equal.
template<typename KeyOf>
void rankBy(const std::vector<const SongData*>& songs, std::vector<SongRanks>& ranks, quint32 SongRanks::*field,
            KeyOf keyOf)
{
    LowerKeys keys(songs.size());
    std::vector<quint32> keyOfSong(songs.size());
    QStringView previous; // in the songs' own texts, which outlive the ranking
    for (size_t i = 0; i < songs.size(); ++i) {
        const QStringView key = keyOf(*songs[i]);
        if (i == 0 || key != previous) {
            keys.append(key);
            previous = key;
        }
        keyOfSong[i] = quint32(keys.size() - 1);
    }
    struct Entry {
        quint64 prefix, next; // code units 0-3 and 4-7
        quint32 key;
    };
    std::vector<Entry> order(keys.size());
    for (size_t k = 0; k < keys.size(); ++k)
        order[k] = {keys.prefix(k, 0), keys.prefix(k, 4), quint32(k)};
    std::sort(order.begin(), order.end(), [&](const Entry& a, const Entry& b) {
        if (a.prefix != b.prefix)
            return a.prefix < b.prefix;
        if (a.next != b.next)
            return a.next < b.next;
        return keys.at(a.key).compare(keys.at(b.key), Qt::CaseSensitive) < 0;
    });
    std::vector<quint32> rankOfKey(keys.size());
    quint32 rank = 0;
    for (size_t i = 0; i < order.size(); ++i) {
        if (i > 0
            && (order[i].prefix != order[i - 1].prefix || order[i].next != order[i - 1].next
                || keys.at(order[i].key) != keys.at(order[i - 1].key)))
            ++rank;
        rankOfKey[order[i].key] = rank;
    }
    for (size_t i = 0; i < songs.size(); ++i)
        ranks[i].*field = rankOfKey[keyOfSong[i]];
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
    static const QString unknownArtist = QStringLiteral("unknown artist");
    static const QString unknownAlbum = QStringLiteral("unknown album");
    rankBy(songs, ranks, &SongRanks::title, [](const SongData& d) { return d.titleView(); });
    rankBy(songs, ranks, &SongRanks::artist, [](const SongData& d) {
        auto artist = d.artistView();
        return artist && !artist->trimmed().isEmpty() ? *artist : QStringView(unknownArtist);
    });
    rankBy(songs, ranks, &SongRanks::album, [](const SongData& d) {
        return d.hasAlbum() && !d.albumView().trimmed().isEmpty() ? d.albumView() : QStringView(unknownAlbum);
    });
    rankBy(songs, ranks, &SongRanks::folder, [](const SongData& d) {
        const qsizetype separator = d.nameStart - 1;
        if (d.hasUri() || separator < 1)
            return QStringView();
        return QStringView(d.text).first(separator);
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
