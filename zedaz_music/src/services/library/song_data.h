#pragma once
// The shared data behind a Song. Internal to the music service: a library holds 100,000 of
// these, so the layout is kept small. Title and artist are ranges of the file name rather
// than strings of their own; the rare fields of songs known only by a content address live
// in a separate block.

#include "details/tag_reader.h"
#include "library/song.h"

#include <QSharedData>
#include <QString>

#include <algorithm>
#include <limits>
#include <memory>

namespace zedaz {

// One shared copy of a text for every song that holds it: the albums, artists and titles of
// tags, so a library of 100,000 songs keeps each album's name once. Kept for the whole run,
// like the library. Null for a null text. Any thread.
const QString* sharedText(const QString& text);

// The details of a song from its tags, with shared texts.
struct SongDetails {
    const QString* title = nullptr;  // none: the title of the file name
    const QString* artist = nullptr; // none: the artist of the file name, if any
    const QString* album = nullptr;  // none: no album
    qint32 durationMs = 0;
    qint16 track = 0;
    qint16 year = 0;
    SongLoudness loudness;

    // Whether it holds none of the details shown (loudness aside).
    bool isEmpty() const { return !title && !artist && !album && durationMs == 0 && track == 0 && year == 0; }
    // Whether it holds nothing at all worth keeping in memory. Tags looked at for loudness and
    // found without values count as nothing: a song without any tags then takes no block of its
    // own, and the loudness pass looks at its tags again before it measures.
    bool holdsNothing() const { return isEmpty() && !loudness.worthKeeping(); }
};

// The details of read tags: their texts through `share` (text, slot 0 title, 1 artist,
// 2 album → its shared copy), their numbers kept within range.
template <typename Share>
SongDetails detailsOf(const SongTags& tags, Share&& share)
{
    SongDetails details;
    details.title = share(tags.title, 0);
    details.artist = share(tags.artist, 1);
    details.album = share(tags.album, 2);
    details.durationMs = static_cast<qint32>(std::clamp<qint64>(tags.durationMs, 0, std::numeric_limits<qint32>::max()));
    details.track = static_cast<qint16>(std::clamp(tags.track, 0, 9999));
    details.year = static_cast<qint16>(std::clamp(tags.year, 0, 9999));
    details.loudness = tags.loudness;
    return details;
}

// Fields that the file intake never fills (tags, content addresses), kept out of line. A
// title or artist from the tags replaces the one of the file name.
struct SongRareFields {
    QString uri;
    SongDetails details;

    // From a pool of blocks of this size: a start that takes 100,000 songs' details from the
    // cache makes as many blocks, which the general heap makes several times slower. Any
    // thread.
    static void* operator new(size_t size);
    static void operator delete(void* block, size_t size) noexcept;
};

class SongData : public QSharedData {
    // 88 bytes: one 96-byte heap block per song.
public:
    static constexpr qint64 noTime = std::numeric_limits<qint64>::min();

    // Sort ranks that the library's views assign (UI thread only). They are valid while
    // rankEpoch matches the epoch of the ranking that wrote them.
    mutable quint32 rankEpoch = 0;
    mutable quint32 titleRank = 0;
    mutable quint32 artistRank = 0;
    mutable quint32 albumRank = 0;
    mutable quint32 folderRank = 0;

    // The path, or for a song with a uri the path text it was made from.
    QString text;
    std::unique_ptr<SongRareFields> rare;
    qint64 size = 0;
    qint64 addedMs = noTime;
    qint32 nameStart = 0;       // start of the file name in text
    qint32 artistLength = -1;   // -1: no artist; the artist starts at nameStart
    qint32 extensionStart = -1; // -1: no extension
    bool isVideo = false;
    bool inSoundFolder = false;
    bool detailsRead = false; // the details of the tags were looked at (from the file or the cache)

    SongData() = default;
    SongData(const SongData& other)
        : QSharedData(other), text(other.text),
          rare(other.rare ? std::make_unique<SongRareFields>(*other.rare) : nullptr), size(other.size),
          addedMs(other.addedMs), nameStart(other.nameStart), artistLength(other.artistLength),
          extensionStart(other.extensionStart), isVideo(other.isVideo), inSoundFolder(other.inSoundFolder),
          detailsRead(other.detailsRead)
    {
    }

    qsizetype titleStart() const { return nameStart + (artistLength >= 0 ? artistLength + 3 : 0); }
    qsizetype baseEnd() const { return extensionStart >= 0 ? extensionStart - 1 : text.size(); }
    qint64 durationMs() const { return rare ? rare->details.durationMs : 0; }
    int track() const { return rare ? rare->details.track : 0; }
    int year() const { return rare ? rare->details.year : 0; }
    const QString* tagTitle() const { return rare ? rare->details.title : nullptr; }
    const QString* tagArtist() const { return rare ? rare->details.artist : nullptr; }
    const QString* tagAlbum() const { return rare ? rare->details.album : nullptr; }
    SongLoudness loudness() const { return rare ? rare->details.loudness : SongLoudness{}; }
    bool hasUri() const { return rare && !rare->uri.isNull(); }
    const QString& id() const { return hasUri() ? rare->uri : text; }
    QStringView titleView() const
    {
        if (const QString* title = tagTitle())
            return *title;
        return QStringView(text).mid(titleStart(), baseEnd() - titleStart());
    }
    std::optional<QStringView> artistView() const
    {
        if (const QString* artist = tagArtist())
            return QStringView(*artist);
        if (artistLength < 0)
            return std::nullopt;
        return QStringView(text).mid(nameStart, artistLength);
    }
    QStringView albumView() const { return tagAlbum() ? QStringView(*tagAlbum()) : QStringView(); }
    bool hasAlbum() const { return tagAlbum() != nullptr; }
};

} // namespace zedaz
