#pragma once
// The one search of the music screens: a song matches a query when one of its searched fields
// holds the query, in any letter case. The page, the queue's rows and the library's arranged
// views all ask this one predicate; what they search differs only in its fields. Any thread.

#include "library/song.h"

#include <QString>
#include <QStringView>

namespace zedaz {

class SongData;

// The fields a search looks in.
enum class SearchFields {
    // The title, the artist and the album as tagged: a song without an artist or an album is
    // found by what it has. The library's lists search these.
    titleArtistAlbum,
    // The title and the artist as a row shows it, "Unknown artist" for a song without one. The
    // queue's rows search these.
    titleShownArtist,
};

// The query as the predicate takes it: trimmed and lower-cased.
QString searchQuery(const QString& text);

// Whether the song matches `query` (from searchQuery()) in `fields`; an empty query matches
// every song.
bool matchesSearch(const Song& song, QStringView query, SearchFields fields = SearchFields::titleArtistAlbum);

// The record's fields hold the (non-empty) query; one function per set of fields, so that a
// loop over the library chooses once.
bool titleArtistAlbumHold(const SongData& song, QStringView query);
bool titleShownArtistHold(const SongData& song, QStringView query);

// As matchesSearch(), for a record.
inline bool matchesSearch(const SongData& song, QStringView query,
                          SearchFields fields = SearchFields::titleArtistAlbum)
{
    return fields == SearchFields::titleArtistAlbum ? titleArtistAlbumHold(song, query)
                                                    : titleShownArtistHold(song, query);
}

} // namespace zedaz
