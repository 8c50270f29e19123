#pragma once
// The music service's stored settings, each declared once with its key, type and fallback,
// and the codecs of the values kept as JSON texts. A damaged JSON text reads as nothing, so
// the field starts from its fallback and the text stays until the field is next written.
// Internal to the music service.

#include "music_player.h"
#include "stored_setting.h"

#include <QHash>
#include <QList>
#include <QSet>

namespace zedaz {

// Play counts and times by song id: {"id": number, ...}. Numbers are truncated; entries that
// are not numbers are left out.
struct CountsCodec {
    static StoreRead<QHash<QString, qint64>> read(const KeyValueStore& store, const QString& key);
    static bool write(KeyValueStore& store, const QString& key, const QHash<QString, qint64>& counts);
};

// Sizes of downloaded files by name: {"name": integer, ...}; any entry that is not a whole
// number makes the whole text unreadable.
struct SizesCodec {
    static StoreRead<QHash<QString, qint64>> read(const KeyValueStore& store, const QString& key);
    static bool write(KeyValueStore& store, const QString& key, const QHash<QString, qint64>& sizes);
};

// A set of ids, stored as a list of texts in ascending order.
struct IdSetCodec {
    static StoreRead<QSet<QString>> read(const KeyValueStore& store, const QString& key);
    static bool write(KeyValueStore& store, const QString& key, const QSet<QString>& ids);
};

// Playlists in the order they were made: {"name": ["id", ...], ...}.
struct PlaylistsCodec {
    static StoreRead<QList<Playlist>> read(const KeyValueStore& store, const QString& key);
    static bool write(KeyValueStore& store, const QString& key, const QList<Playlist>& playlists);
};

// Texts by song id: {"id": "text", ...}.
struct TextsCodec {
    static StoreRead<QHash<QString, QString>> read(const KeyValueStore& store, const QString& key);
    static bool write(KeyValueStore& store, const QString& key, const QHash<QString, QString>& texts);
};

// Songs' own sound settings by id: {"id": {"on":..,"l":[..],"a":..}, ...}; one bad entry
// makes the whole text unreadable.
struct SongSoundsCodec {
    static StoreRead<QHash<QString, SongSound>> read(const KeyValueStore& store, const QString& key);
    static bool write(KeyValueStore& store, const QString& key, const QHash<QString, SongSound>& sounds);
};

// Equaliser levels as a list of texts; a text that is not a number reads as 0.
struct LevelsCodec {
    static StoreRead<QList<int>> read(const KeyValueStore& store, const QString& key);
    static bool write(KeyValueStore& store, const QString& key, const QList<int>& levels);
};

// An int kept as the store's integer, clamped into the range of int on reading.
struct IntCodec {
    static StoreRead<int> read(const KeyValueStore& store, const QString& key);
    static bool write(KeyValueStore& store, const QString& key, int value);
};

namespace settings {

// Playback and queue
inline const Setting<QString> mode{QStringLiteral("music.mode")};
// The older setting that mode replaced: "off" meant stop at the end.
inline const Setting<QString> repeat{QStringLiteral("music.repeat")};
inline const Setting<QHash<QString, qint64>, CountsCodec> plays{QStringLiteral("music.plays")};
inline const Setting<QHash<QString, qint64>, CountsCodec> lastPlayed{QStringLiteral("music.lastPlayed")};
// {"ids":[...],"at":n,"ms":n}; written by the queue record writer over its own connection.
inline const Setting<QString> queue{QStringLiteral("music.queue")};

// Library
inline const Setting<QStringList> folders{QStringLiteral("music.folders")};
inline const Setting<QStringList> excluded{QStringLiteral("music.excluded")};
inline const Setting<QSet<QString>, IdSetCodec> favourites{QStringLiteral("music.favourites")};
inline const Setting<QSet<QString>, IdSetCodec> soundIds{QStringLiteral("music.soundIds")};
inline const Setting<QSet<QString>, IdSetCodec> songIds{QStringLiteral("music.songIds")};
inline const Setting<QSet<QString>, IdSetCodec> videoIds{QStringLiteral("music.videoIds")};
inline const Setting<QSet<QString>, IdSetCodec> hidden{QStringLiteral("music.hidden")};
inline const Setting<QList<Playlist>, PlaylistsCodec> playlists{QStringLiteral("music.playlists")};
inline const Setting<QHash<QString, QString>, TextsCodec> titleOverrides{QStringLiteral("music.titleOverrides")};

// Sound
inline const Setting<QHash<QString, SongSound>, SongSoundsCodec> songSound{QStringLiteral("music.songSound")};
inline const Setting<bool> eqOn{QStringLiteral("music.eqOn"), false};
inline const Setting<QList<int>, LevelsCodec> eqLevels{QStringLiteral("music.eqLevels")};
inline const Setting<int, IntCodec> amplify{QStringLiteral("music.amplify"), 0};
inline const Setting<bool> duckOnNotifications{QStringLiteral("music.duckOnNotifications"), true};
inline const Setting<bool> silenceNotifications{QStringLiteral("music.silenceNotifications"), false};

// Catalog
inline const Setting<bool> getDevovEzezoSongs{QStringLiteral("music.getDevovEzezoSongs"), true};
inline const Setting<QHash<QString, qint64>, SizesCodec> devovEzezoSizes{QStringLiteral("music.devovEzezoSizes")};
inline const Setting<QStringList> devovEzezoPaths{QStringLiteral("music.devovEzezoPaths")};

} // namespace settings

} // namespace zedaz
