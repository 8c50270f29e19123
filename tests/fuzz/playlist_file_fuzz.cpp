// Playlist files of any bytes, read as each of the formats: the readers keep within their
// limits, give entries that are whole lines, and what they give, written out again as an
// M3U8 or an XSPF text, reads back as the same entries.
#include "playlists/playlist_file.h"

#include <QDir>
#include <QUrl>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace zedaz;

namespace {

// An entry written by the M3U8 writer as the path below /lists it stands for.
QString belowLists(const QString& entry)
{
    if (entry.startsWith(QStringLiteral("file:")))
        return QUrl(entry).toLocalFile().mid(7);
    if (entry.startsWith(QStringLiteral("./")))
        return entry.mid(2);
    return entry;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    for (PlaylistFormat format : {PlaylistFormat::m3u, PlaylistFormat::m3u8, PlaylistFormat::pls, PlaylistFormat::xspf}) {
        const PlaylistEntries read = readPlaylistEntries(bytes, format);
        if (read.entries.size() > maxPlaylistEntries || read.dropped < 0)
            std::abort();
        QList<PlaylistItem> items;
        QStringList expected;
        for (const QString& entry : read.entries) {
            if (entry.isEmpty())
                std::abort();
            if (format != PlaylistFormat::xspf
                && (entry.contains(u'\n') || entry.contains(u'\r') || entry != entry.trimmed()))
                std::abort();
            if (format == PlaylistFormat::xspf)
                continue;
            // Below a folder of the writer's, so both texts hold it as a relative path.
            const QString path = QDir::cleanPath(QStringLiteral("/lists/") + entry);
            if (!path.startsWith(QStringLiteral("/lists/")) || path.contains(u'\\'))
                continue;
            items.append({path, entry, entry, std::chrono::milliseconds(size)});
            expected.append(path.mid(7));
        }
        if (format != PlaylistFormat::m3u8)
            continue;
        const PlaylistEntries m3u8 = readPlaylistEntries(m3u8Text(items, QStringLiteral("/lists")), PlaylistFormat::m3u8);
        QStringList paths;
        for (const QString& entry : m3u8.entries)
            paths.append(belowLists(entry));
        if (paths != expected)
            std::abort();
        const PlaylistEntries xspf =
            readPlaylistEntries(xspfText(items, QStringLiteral("/lists"), QString::fromUtf8(bytes)), PlaylistFormat::xspf);
        if (xspf.entries != expected)
            std::abort();
    }
    return 0;
}
