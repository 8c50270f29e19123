#pragma once
// The one search of the music screens: a song matches a query when its title, artist or
// album holds the query, in any letter case. The page, the queue's rows and the library's
// arranged views all ask this one predicate. Any thread.

#include "song.h"

#include <QString>
#include <QStringView>

namespace zedaz {

class SongData;

// The query as the predicate takes it: trimmed and lower-cased.
QString searchQuery(const QString& text);

// Whether the song matches `query` (from searchQuery()); an empty query matches every song.
bool matchesSearch(const Song& song, QStringView query);
bool matchesSearch(const SongData& song, QStringView query);

} // namespace zedaz
