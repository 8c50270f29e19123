#include "views/song_search.h"

#include "library/song_data.h"

namespace zedaz {

namespace {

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

} // namespace

QString searchQuery(const QString& text)
{
    return text.trimmed().toLower();
}

bool titleArtistAlbumHold(const SongData& d, QStringView query)
{
    if (holdsLower(d.titleView(), query))
        return true;
    if (auto artist = d.artistView(); artist && holdsLower(*artist, query))
        return true;
    return d.hasAlbum() && holdsLower(d.albumView(), query);
}

bool titleShownArtistHold(const SongData& d, QStringView query)
{
    if (holdsLower(d.titleView(), query))
        return true;
    // The row shows the artist's place as "Unknown artist" when it holds no more than spaces.
    const std::optional<QStringView> artist = d.artistView();
    if (!artist || artist->trimmed().isEmpty())
        return holdsLower(u"Unknown artist", query);
    return holdsLower(*artist, query);
}

bool matchesSearch(const Song& song, QStringView query, SearchFields fields)
{
    return query.isEmpty() || (!song.isNull() && matchesSearch(*song.data(), query, fields));
}

} // namespace zedaz
