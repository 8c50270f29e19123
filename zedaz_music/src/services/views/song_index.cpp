/*
 * Hands out numbered slots to songs and answers two questions over them: how an order sorts them,
 * and which of them hold a search text. add() and remove() note a change against the orders built
 * so far, and the catching up waits until permutation() is next asked for that order. Packed texts
 * and id hashes come into being at first need, or are handed in ready made, and add() extends them
 * from then on. A slot number is not given out again before clear(), so a slot that was freed is
 * known by its null song.
 */
#include "views/song_index.h"

#include "library/song_data.h"
#include "views/song_ranks.h"
#include "views/song_search.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace zedaz {

// Numbering starts again at 0 afterwards, so slot numbers kept from before mean nothing. Dropping
// the built, packed and hashed marks makes the next use of each part start from scratch.
void SongIndex::clear()
{
    m_songs.clear();
    m_songs.shrink_to_fit();
    m_count = 0;
    for (Order& order : m_orders)
        order = Order{};
    m_packed = false;
    m_texts.text.clear();
    m_texts.entryStart.clear();
    m_texts.entrySlot.clear();
    m_texts.entryBytes.clear();
    m_texts.entryOfSlot.clear();
    m_texts.unpacked.clear();
    m_deadEntries = 0;
    m_idHashes.clear();
    m_hashed = false;
}

quint32 SongIndex::add(const Song& song)
{
    const auto slot = quint32(m_songs.size());
    m_songs.push_back(song);
    ++m_count;
    // An order not yet built needs no note, since its first full sort reads every held slot.
    for (Order& order : m_orders) {
        if (order.built)
            order.added.push_back(slot);
    }
    if (m_packed)
        pack(slot);
    if (m_hashed)
        m_idHashes.push_back(idHash(song.id()));
    return slot;
}

// The vector keeps its length so that the other slots keep their numbers. A second removal of the
// same slot does nothing, which keeps the count right.
void SongIndex::remove(quint32 slot)
{
    if (!holds(slot))
        return;
    m_songs[slot] = Song();
    --m_count;
    for (Order& order : m_orders)
        order.removed = order.removed || order.built;
    // The text stays in the block as a dead entry, because cutting it out would shift every later
    // start. search() drops the dead ones when it packs again.
    if (m_packed && m_texts.entryOfSlot[slot] != noSlot) {
        m_texts.entryOfSlot[slot] = noSlot;
        ++m_deadEntries;
    }
}

// ---- Orders ----------------------------------------------------------------------------------

const SongIndex::Permutation& SongIndex::permutation(SongOrder which, const std::function<void()>& rankAll,
                                                     const std::function<std::pair<quint64, quint32>(const SongData&)>& keyOf,
                                                     const Compare& compare)
{
    // The result refers to the kept permutation, so a later call for the same order, or clear(),
    // changes it under the caller.
    Order& order = m_orders[int(which)];
    std::vector<quint32>& sorted = order.permutation.sorted;
    std::vector<bool>& ties = order.permutation.tiesWithBefore;
    // Songs that came since and are still here.
    std::vector<quint32> added;
    // A song may have come and gone between two calls, so its noted slot can be free by now.
    for (const quint32 slot : order.added) {
        if (holds(slot))
            added.push_back(slot);
    }
    order.added.clear();
    order.added.shrink_to_fit();

    // Merging pays only for a small share of new songs: with 800 songs up to 164 are merged in,
    // and 165 lead to a full sort.
    if (!order.built || added.size() > m_count / 8 + 64) {
        // A full sort: every song ranked in one run, then only integers compared.
        rankAll();
        // The keys are read only after rankAll(), so that all of them come from one run and
        // compare as plain integers.
        std::vector<SortEntry> entries;
        entries.reserve(m_count);
        for (quint32 slot = 0; slot < m_songs.size(); ++slot) {
            if (m_songs[slot].isNull())
                continue;
            const auto [key, low] = keyOf(*m_songs[slot].data());
            entries.push_back({key, low, slot});
        }
        sortEntries(entries);
        sorted.resize(entries.size());
        ties.assign(entries.size(), false);
        for (size_t i = 0; i < entries.size(); ++i) {
            sorted[i] = entries[i].at;
            ties[i] = i > 0 && entries[i].key == entries[i - 1].key && entries[i].low == entries[i - 1].low;
        }
        order.built = true;
        order.removed = false;
        return order.permutation;
    }

    if (order.removed) {
        // The slots that left go; the slot after a run of them ties with the one before the
        // run when it tied with every song of the run.
        size_t kept = 0;
        bool chain = true; // every slot since the last kept one tied with the one before it
        // With A, B, C all tied, dropping B leaves C tied with A. If B had differed from A, the
        // chain breaks at B and C loses its mark, although it tied with B.
        for (size_t i = 0; i < sorted.size(); ++i) {
            if (!holds(sorted[i])) {
                chain = chain && ties[i];
                continue;
            }
            const bool tie = ties[i] && chain && kept > 0;
            sorted[kept] = sorted[i];
            ties[kept] = tie;
            ++kept;
            chain = true;
        }
        sorted.resize(kept);
        ties.resize(kept);
        order.removed = false;
    }

    if (!added.empty()) {
        const auto before = [&](quint32 a, quint32 b) { return compare(m_songs[a], m_songs[b]) < 0; };
        // The new slots must be sorted first, as each search below starts where the last one ended
        // and so never looks back.
        std::stable_sort(added.begin(), added.end(), before);
        std::vector<quint32> merged;
        merged.reserve(sorted.size() + added.size());
        std::vector<size_t> placed; // where the new slots went
        placed.reserve(added.size());
        auto from = sorted.begin();
        for (const quint32 slot : added) {
            // The upper bound puts a new slot behind the old ones it ties with, so a run of tied
            // old slots is not split.
            const auto at = std::upper_bound(from, sorted.end(), slot, before);
            merged.insert(merged.end(), from, at);
            placed.push_back(merged.size());
            merged.push_back(slot);
            from = at;
        }
        merged.insert(merged.end(), from, sorted.end());
        // The ties of the old slots keep their places relative to each other; each new slot
        // and the one after it compare afresh.
        std::vector<bool> mergedTies(merged.size(), false);
        size_t old = 0;
        size_t next = 0;
        for (size_t i = 0; i < merged.size(); ++i) {
            if (next < placed.size() && placed[next] == i) {
                ++next;
                continue;
            }
            // Old marks are taken over in sequence here; those that a new neighbour may have
            // changed are overwritten in the loop below.
            mergedTies[i] = ties[old++];
        }
        const auto same = [&](size_t i) { return i > 0 && compare(m_songs[merged[i - 1]], m_songs[merged[i]]) == 0; };
        for (const size_t i : placed) {
            mergedTies[i] = same(i);
            if (i + 1 < merged.size())
                mergedTies[i + 1] = same(i + 1);
        }
        sorted.swap(merged);
        ties.swap(mergedTies);
    }
    return order.permutation;
}

// ---- Search ----------------------------------------------------------------------------------

namespace {

// The closing zero byte keeps a match within one field: title "ab" and artist "cd" lie as "ab",
// zero, "cd", so a search for "bc" finds nothing.
void appendLowerField(QByteArray& text, QStringView field)
{
    // Plain ASCII lowers byte by byte; other text as the search lowers it.
    bool plain = true;
    for (const QChar c : field) {
        if (c.unicode() >= 0x80) {
            plain = false;
            break;
        }
    }
    if (plain) {
        const qsizetype start = text.size();
        text.resize(start + field.size());
        char* out = text.data() + start;
        for (const QChar c : field) {
            const char16_t u = c.unicode();
            *out++ = char(u >= u'A' && u <= u'Z' ? u + 32 : u);
        }
    } else {
        text += field.toString().toLower().toUtf8();
    }
    text += '\0';
}

// A zero inside a field would pass for the end of it, and broken surrogates do not survive the
// conversion to UTF-8 unchanged.
bool packableText(QStringView field)
{
    return field.isValidUtf16() && !field.contains(QChar(0));
}

} // namespace

quint64 SongIndex::byteBit(char byte)
{
    const auto c = static_cast<unsigned char>(byte);
    if (c >= 'a' && c <= 'z')
        return quint64(1) << (c - 'a');
    if (c >= '0' && c <= '9')
        return quint64(1) << (26 + c - '0');
    // Every other byte shares a bit with some others.
    return quint64(1) << (36 + c % 28);
}

bool SongIndex::hasByteOfItsOwn(char byte)
{
    const auto c = static_cast<unsigned char>(byte);
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

void SongIndex::pack(quint32 slot)
{
    if (m_texts.entryOfSlot.size() <= slot)
        m_texts.entryOfSlot.resize(m_songs.size(), noSlot);
    packInto(m_texts, slot, *m_songs[slot].data());
}

void SongIndex::packInto(PackedTexts& texts, quint32 slot, const SongData& d)
{
    const QStringView title = d.titleView();
    const std::optional<QStringView> artist = d.artistView();
    const QStringView album = d.hasAlbum() ? d.albumView() : QStringView();
    // All three fields are checked before anything is appended, so the arrays by entry stay
    // equally long. A slot turned away here keeps noSlot as its entry.
    if (!packableText(title) || (artist && !packableText(*artist)) || !packableText(album)) {
        texts.unpacked.push_back(slot);
        return;
    }
    texts.entryOfSlot[slot] = quint32(texts.entryStart.size());
    const auto start = texts.text.size();
    texts.entryStart.push_back(quint32(start));
    texts.entrySlot.push_back(slot);
    appendLowerField(texts.text, title);
    appendLowerField(texts.text, artist.value_or(QStringView()));
    appendLowerField(texts.text, album);
    quint64 bytes = 0;
    for (qsizetype i = start; i < texts.text.size(); ++i)
        bytes |= byteBit(texts.text[i]);
    texts.entryBytes.push_back(bytes);
}

// Works on its arguments alone and leaves free slots out, so a fresh packing has no dead entries.
SongIndex::PackedTexts SongIndex::packed(const std::vector<const SongData*>& bySlot)
{
    PackedTexts texts;
    texts.entryOfSlot.assign(bySlot.size(), noSlot);
    texts.entryStart.reserve(bySlot.size());
    texts.entrySlot.reserve(bySlot.size());
    texts.entryBytes.reserve(bySlot.size());
    for (quint32 slot = 0; slot < bySlot.size(); ++slot) {
        if (bySlot[slot])
            packInto(texts, slot, *bySlot[slot]);
    }
    texts.text.squeeze();
    return texts;
}

// The pointers own nothing: whoever uses them later must keep the songs' records alive meanwhile.
std::vector<const SongData*> SongIndex::dataBySlot() const
{
    std::vector<const SongData*> bySlot(m_songs.size());
    for (size_t slot = 0; slot < m_songs.size(); ++slot)
        bySlot[slot] = m_songs[slot].isNull() ? nullptr : m_songs[slot].data();
    return bySlot;
}

// The texts must have been made for the slots as they are now, since entryOfSlot is indexed by
// slot without a check.
void SongIndex::takePackedTexts(PackedTexts texts)
{
    m_texts = std::move(texts);
    m_packed = true;
    m_deadEntries = 0;
}

void SongIndex::search(QStringView query, std::vector<bool>& found)
{
    found.assign(m_songs.size(), false);
    // With 100000 entries, more than 54096 dead ones bring a new packing; with 8192 entries or
    // fewer the limit cannot be passed.
    if (!m_packed || m_deadEntries > m_texts.entryStart.size() / 2 + 4096) {
        takePackedTexts(packed(dataBySlot()));
    }
    const auto checkOneByOne = [&](quint32 slot) {
        if (holds(slot) && titleArtistAlbumHold(*m_songs[slot].data(), query))
            found[slot] = true;
    };
    // Such a query cannot be compared with the packed bytes, so every held song is checked itself.
    if (!packableText(query)) {
        for (quint32 slot = 0; slot < m_songs.size(); ++slot)
            checkOneByOne(slot);
        return;
    }
    for (const quint32 slot : m_texts.unpacked)
        checkOneByOne(slot);

    const QByteArray needle = query.toUtf8();
    const auto n = size_t(needle.size());
    if (n == 0 || m_texts.entryStart.empty())
        return;
    // One letter or digit, the first one typed: the bits of the entries' bytes answer it.
    if (n == 1 && hasByteOfItsOwn(needle[0])) {
        const quint64 bit = byteBit(needle[0]);
        for (size_t entry = 0; entry < m_texts.entryBytes.size(); ++entry) {
            if (m_texts.entryBytes[entry] & bit) {
                const quint32 slot = m_texts.entrySlot[entry];
                // A dead entry's slot no longer points back to it, which keeps songs that left out
                // of the result.
                if (m_texts.entryOfSlot[slot] == entry)
                    found[slot] = true;
            }
        }
        return;
    }
    // Look for the needle's rarest byte in the text, then at the whole needle around it. The
    // later a letter stands in this list of those common in titles, the rarer it is; any other
    // byte (a digit, punctuation, a letter beyond ASCII) is taken as rarer still.
    static constexpr std::string_view common = " eaoinrstlhdu";
    size_t anchor = 0;
    size_t rarest = 0;
    // For "the" the places are 8, 10 and 1, so "h" becomes the anchor; for "song" it is "g", which
    // is not in the list and counts as 13. The first of equally rare bytes wins.
    for (size_t i = 0; i < n; ++i) {
        const size_t at = common.find(needle[qsizetype(i)]);
        const size_t rareness = at == std::string_view::npos ? common.size() : at;
        if (rareness > rarest) {
            rarest = rareness;
            anchor = i;
        }
    }
    const char* text = m_texts.text.constData();
    const char* end = text + m_texts.text.size();
    const char* first = needle.constData();
    const char key = first[anchor];
    size_t entry = 0;
    const size_t entries = m_texts.entryStart.size();
    // A match has its anchor byte at least this far in, so stepping back from a hit cannot go
    // before the text.
    const char* at = text + anchor;
    while (at < end) {
        const char* hit = static_cast<const char*>(std::memchr(at, key, size_t(end - at)));
        if (!hit)
            break;
        const char* start = hit - anchor;
        // The length is tested first, so that the comparison does not read past the end of the
        // block.
        if (start + n > end || std::memcmp(start, first, n) != 0) {
            at = hit + 1;
            continue;
        }
        const auto offset = quint32(start - text);
        // Hits come at rising offsets, so the entry number only moves forward and the whole search
        // walks the starts once. The needle holds no zero byte, so a match lies within a single
        // entry.
        while (entry + 1 < entries && m_texts.entryStart[entry + 1] <= offset)
            ++entry;
        const quint32 slot = m_texts.entrySlot[entry];
        if (m_texts.entryOfSlot[slot] == entry)
            found[slot] = true;
        // The rest of this song's texts need no look.
        if (entry + 1 >= entries)
            break;
        at = text + m_texts.entryStart[entry + 1] + anchor;
    }
}

// Built on the first call and extended by add() afterwards. A slot freed later keeps its old hash,
// and 0 may also be a real hash, so holds() tells whether a slot is in use, not the value here.
const std::vector<quint32>& SongIndex::idHashes()
{
    if (!m_hashed) {
        m_hashed = true;
        m_idHashes.resize(m_songs.size());
        for (size_t slot = 0; slot < m_songs.size(); ++slot)
            m_idHashes[slot] = m_songs[slot].isNull() ? 0 : idHash(m_songs[slot].id());
    }
    return m_idHashes;
}

} // namespace zedaz
