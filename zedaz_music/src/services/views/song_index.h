#pragma once
// The library's songs by slot, for arranging a million of them within a frame. Every song the
// library knows holds a slot; lists of slots stand for lists of songs. Kept up to date by
// small steps as songs come and go:
// - each order as a permutation of the slots, sorted by the order's comparison, with a mark
//   on every slot that ties with the one before it (its ties sort by their place in the list
//   being arranged, not here); a change is merged in, not sorted again;
// - the lower-cased texts a search looks in (title, artist, album), packed one after the
//   other, so a search is one pass over one block of text.
// Internal to the library's views. UI thread only.

#include "library/song.h"

#include <QHash>
#include <QString>

#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

namespace zedaz {

class SongData;

class SongIndex {
public:
    static constexpr quint32 noSlot = ~0u;
    // The comparison of an order for songs with different keys, as comparer() gives it.
    using Compare = std::function<int(const Song& a, const Song& b)>;

    // The songs leave; every slot is free.
    void clear();
    // Room for this many slots in all.
    void reserve(size_t count) { m_songs.reserve(count); }
    // Gives the song a slot of its own.
    quint32 add(const Song& song);
    // The song in the slot leaves it.
    void remove(quint32 slot);
    const Song& song(quint32 slot) const { return m_songs[slot]; }
    bool holds(quint32 slot) const { return slot < m_songs.size() && !m_songs[slot].isNull(); }
    size_t slotCount() const { return m_songs.size(); }
    size_t songCount() const { return m_count; }
    // Slots given up since the last clear(): a long run of changes is better started afresh.
    size_t freedSlots() const { return m_songs.size() - m_count; }

    // The permutation of the order's slots, brought up to date with every change since it was
    // last asked for. `entryOf` gives each song's key for a full sort (all songs ranked in one
    // run), `compare` compares songs whose keys may be of different runs. For the orders
    // whose keys are the song's own (not plays or last played).
    struct Permutation {
        std::vector<quint32> sorted;
        std::vector<bool> tiesWithBefore;
    };
    const Permutation& permutation(SongOrder order, const std::function<void()>& rankAll,
                                   const std::function<std::pair<quint64, quint32>(const SongData&)>& keyOf,
                                   const Compare& compare);

    // Marks in `found` (by slot) the songs whose lower-cased title, artist or album holds
    // `query` (lower-cased, not empty). The songs whose texts could not be packed are checked
    // one by one. The texts are packed on the first search unless packed texts were taken.
    void search(QStringView query, std::vector<bool>& found);

    // The packed texts of the songs in some slots, made on any thread from the songs' records
    // (nullptr: a free slot), for an index whose slots hold those songs to take.
    struct PackedTexts {
        QByteArray text;
        std::vector<quint32> entryStart, entrySlot, entryOfSlot, unpacked;
        std::vector<quint64> entryBytes;
    };
    static PackedTexts packed(const std::vector<const SongData*>& bySlot);
    std::vector<const SongData*> dataBySlot() const;
    bool hasPackedTexts() const { return m_packed; }
    void takePackedTexts(PackedTexts texts);

    // A 32-bit hash of the song's id, by slot, for finding the few songs that a table by id
    // names without looking at every song.
    const std::vector<quint32>& idHashes();
    static quint32 idHash(const QString& id) { return quint32(qHash(id, 0x5eed)); }

    // A filter of bits by the hashes of some ids: a song whose id is none of them mostly
    // fails it at once, without its id being hashed or compared.
    class IdFilter {
    public:
        template<typename Range>
        explicit IdFilter(const Range& ids)
        {
            quint32 bits = 1u << 12;
            while (bits < quint32(std::min<qsizetype>(ids.size(), 1 << 26)) * 16u)
                bits <<= 1;
            m_mask = bits - 1;
            m_words.assign(bits / 64, 0);
            for (const QString& id : ids) {
                const quint32 h = idHash(id) & m_mask;
                m_words[h / 64] |= quint64(1) << (h % 64);
            }
        }
        bool mayHold(quint32 hash) const
        {
            const quint32 h = hash & m_mask;
            return (m_words[h / 64] >> (h % 64)) & 1u;
        }

    private:
        quint32 m_mask = 0;
        std::vector<quint64> m_words;
    };

private:
    struct Order {
        bool built = false;
        Permutation permutation;
        std::vector<quint32> added; // slots put in since it was last brought up to date
        bool removed = false;       // some slots of it left since then
    };
    void pack(quint32 slot);
    static void packInto(PackedTexts& texts, quint32 slot, const SongData& d);
    // The bit of a byte of the packed texts: one of its own for a lower-case ASCII letter or a
    // digit (hasByteOfItsOwn()), shared for any other.
    static quint64 byteBit(char byte);
    static bool hasByteOfItsOwn(char byte);

    std::vector<Song> m_songs; // by slot; a null song: a free slot
    size_t m_count = 0;
    Order m_orders[10];

    // The packed texts: each song's lower-cased title, artist and album in UTF-8, each ended
    // by a zero byte; the entries in the order they were packed, a left song's entry dead.
    bool m_packed = false;
    // Entries by number: where they start in the text, their slot, a bit for each byte value
    // their texts hold (byteBit()); by slot: its entry (noSlot: none); slots whose texts are not
    // valid UTF-16.
    PackedTexts m_texts;
    size_t m_deadEntries = 0;
    std::vector<quint32> m_idHashes;      // by slot, when asked for
    bool m_hashed = false;
};

} // namespace zedaz
