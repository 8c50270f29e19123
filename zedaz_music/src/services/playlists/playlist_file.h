#pragma once
// Playlist files as other players write them: reading the entries of an M3U/M3U8, PLS or XSPF
// file from its bytes, and writing the text of an M3U8 or XSPF file. Text work on any thread;
// only savePlaylistFile() touches the disk (playlist_intake.h finds the entries there).

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

namespace zedaz {

enum class PlaylistFormat { m3u, m3u8, pls, xspf };

// Extensions in lower case, without the dot: m3u, m3u8, pls, xspf.
const QStringList& playlistExtensions();
// The format a file of this name holds, by its extension in any case; none for other files.
std::optional<PlaylistFormat> playlistFormatOf(QStringView fileName);

struct PlaylistEntries {
    // In the file's order, as written: paths (absolute, relative, Windows style) or
    // addresses (file://, http://, ...). XSPF locations that are relative addresses come
    // out percent-decoded, as plain relative paths.
    QStringList entries;
    // Entries beyond the cap, counted but not kept.
    qsizetype dropped = 0;
};

// At most this many entries are kept from one file; the rest are only counted.
inline constexpr qsizetype maxPlaylistEntries = 1'000'000;

// The entries of a playlist file. M3U/M3U8: one entry a line, #-lines (#EXTM3U, #EXTINF)
// and blank lines left out, CR LF or LF; .m3u falls back to the local 8-bit encoding when it
// is not valid UTF-8. PLS: File1=..., FileN=... in the order of their numbers. XSPF: the
// <location> of each <track>. A UTF-8 byte order mark is ignored. Bytes that make no sense
// give fewer entries, never an error.
PlaylistEntries readPlaylistEntries(const QByteArray& bytes, PlaylistFormat format);

// One song as written to a playlist file.
struct PlaylistItem {
    QString path; // absolute
    QString title;
    QString artist; // may be empty
    std::chrono::milliseconds duration{0}; // 0 when unknown
};

// An M3U8 text: UTF-8, #EXTM3U, then for each song #EXTINF with its whole seconds (-1 when
// unknown) and "Artist - Title" (the title alone without an artist), and its path: relative
// to `folder` when the song lies below it, else absolute.
QByteArray m3u8Text(const QList<PlaylistItem>& items, const QString& folder);
// An XSPF text titled `title`: each song a <track> with its <location> (a relative address
// when the song lies below `folder`, else a file:// address), <title>, <creator> and
// <duration> in milliseconds when known.
QByteArray xspfText(const QList<PlaylistItem>& items, const QString& folder, const QString& title);

// Writes the text to a temporary file beside `path` and renames it to `path`, so the file is
// either the old one or the new one whole, also when the writer dies meanwhile. The error's
// text, or empty on success. Any thread; blocking.
QString savePlaylistFile(const QString& path, const QByteArray& text);

} // namespace zedaz
