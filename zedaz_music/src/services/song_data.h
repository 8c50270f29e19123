#pragma once
// The shared data behind a Song. Internal to the music service: a library holds 100,000 of
// these, so the layout is kept small. Title and artist are ranges of the file name rather
// than strings of their own; the rare fields of songs known only by a content address live
// in a separate block.

#include "song.h"

#include <QSharedData>
#include <QString>

#include <limits>
#include <memory>

namespace zedaz {

// Fields that the file intake never fills (tags, content addresses), kept out of line. A
// title or artist from the tags replaces the one of the file name; equal albums and artists
// of a library share one string.
struct SongRareFields {
    QString uri;
    QString album;
    QString title;  // null: the title of the file name
    QString artist; // null: the artist of the file name, if any
    qint32 durationMs = 0;
    qint16 track = 0;
    qint16 year = 0;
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

    SongData() = default;
    SongData(const SongData& other)
        : QSharedData(other), text(other.text),
          rare(other.rare ? std::make_unique<SongRareFields>(*other.rare) : nullptr), size(other.size),
          addedMs(other.addedMs), nameStart(other.nameStart), artistLength(other.artistLength),
          extensionStart(other.extensionStart), isVideo(other.isVideo), inSoundFolder(other.inSoundFolder)
    {
    }

    qsizetype titleStart() const { return nameStart + (artistLength >= 0 ? artistLength + 3 : 0); }
    qsizetype baseEnd() const { return extensionStart >= 0 ? extensionStart - 1 : text.size(); }
    qint64 durationMs() const { return rare ? rare->durationMs : 0; }
    int track() const { return rare ? rare->track : 0; }
    int year() const { return rare ? rare->year : 0; }
    bool hasUri() const { return rare && !rare->uri.isNull(); }
    const QString& id() const { return hasUri() ? rare->uri : text; }
    QStringView titleView() const
    {
        if (rare && !rare->title.isNull())
            return rare->title;
        return QStringView(text).mid(titleStart(), baseEnd() - titleStart());
    }
    std::optional<QStringView> artistView() const
    {
        if (rare && !rare->artist.isNull())
            return QStringView(rare->artist);
        if (artistLength < 0)
            return std::nullopt;
        return QStringView(text).mid(nameStart, artistLength);
    }
    QStringView albumView() const { return rare ? QStringView(rare->album) : QStringView(); }
    bool hasAlbum() const { return rare && !rare->album.isNull(); }
};

} // namespace zedaz
