#pragma once
// How the music service keeps its structured settings in the store: the codecs of the values
// kept as JSON texts or as lists. Each setting is declared (Setting<T, Codec>) beside the class
// that owns it. A damaged JSON text reads as nothing, so the field starts from its fallback and
// the text stays until the field is next written. Internal to the music service.

#include "library/song.h"
#include "stored_setting.h"

#include <QHash>
#include <QList>
#include <QSet>

#include <optional>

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

// Ids in the order they were added, each once, with a quick membership test.
class OrderedIds {
public:
    OrderedIds() = default;
    // Keeps the first of repeated ids.
    explicit OrderedIds(const QStringList& ids);
    const QStringList& list() const { return m_list; }
    bool contains(const QString& id) const { return m_set.contains(id); }
    bool isEmpty() const { return m_list.isEmpty(); }
    qsizetype size() const { return m_list.size(); }
    // Adds the id at the end, or takes it out when it is there; true when it was added.
    bool toggle(const QString& id);
    bool operator==(const OrderedIds& other) const { return m_list == other.m_list; }

private:
    QStringList m_list;
    QSet<QString> m_set;
};

// Ids in their own order, stored as a list of texts as they stand.
struct OrderedIdsCodec {
    static StoreRead<OrderedIds> read(const KeyValueStore& store, const QString& key);
    static bool write(KeyValueStore& store, const QString& key, const OrderedIds& ids);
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

// The failure text of a setting whose key holds a value of another store type.
QString wrongTypeAt(const QString& key);

// Reads settings into their fields one after another. A missing key leaves the field as it is,
// or sets the setting's fallback when asked; the first key that holds a value of another type
// stops the reading, and failure() names it.
class SettingReader {
public:
    explicit SettingReader(const KeyValueStore& store) : m_store(store) {}

    template <typename T, typename Codec>
    void read(const Setting<T, Codec>& setting, T& field, bool fallbackWhenMissing)
    {
        if (m_failure)
            return;
        StoreRead<T> stored = setting.read(m_store);
        if (stored.wrongType)
            m_failure = wrongTypeAt(setting.key());
        else if (stored.value)
            field = std::move(*stored.value);
        else if (fallbackWhenMissing)
            field = setting.fallback();
    }

    const std::optional<QString>& failure() const { return m_failure; }

private:
    const KeyValueStore& m_store;
    std::optional<QString> m_failure;
};

} // namespace zedaz
