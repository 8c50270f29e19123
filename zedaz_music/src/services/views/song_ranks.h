#pragma once
// Sort ranks of songs and the integer sort built on them.
//
// Sorting 100,000 songs by comparing lower-cased texts would take far longer than a frame,
// so every song the library knows carries dense ranks of its lower-cased title, artist, album
// and folder (equal texts, equal ranks). A sort then compares integers only, and gives the
// same order as comparing the texts. Internal to the music service.

#include "library/song.h"

#include <QList>

#include <initializer_list>
#include <vector>

namespace zedaz {

class SongData;

// Dense ranks of a song's lower-cased title, artist, album and folder among a set of songs.
struct SongRanks {
    quint32 title = 0, artist = 0, album = 0, folder = 0;
};

// The same songs, object for object.
bool sameSongs(const QList<Song>& a, const QList<Song>& b);

std::vector<const SongData*> dataOf(std::initializer_list<const QList<Song>*> lists);
// Any thread: reads only the songs' immutable texts.
std::vector<SongRanks> computeRanks(const std::vector<const SongData*>& songs);
// UI thread: writes the ranks into the songs under a new epoch, which it returns.
quint32 applyRanks(const std::vector<const SongData*>& songs, const std::vector<SongRanks>& ranks);

// One song to sort: a key compared as (key, low), and the song's place in the input.
struct SortEntry {
    quint64 key;
    quint32 low;
    quint32 at;
};

// Sorts ascending by (key, low); ties keep their order (by `at`, the place in the input, for
// entries made in that order). A radix sort for long lists.
void sortEntries(std::vector<SortEntry>& entries);

// A key that sorts larger values first.
inline quint64 descendingKey(qint64 value)
{
    return ~(static_cast<quint64>(value) ^ 0x8000000000000000ull);
}

} // namespace zedaz
