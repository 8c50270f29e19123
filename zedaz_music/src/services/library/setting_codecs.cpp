/*
 * Translates between the store's texts, text lists and integers and the typed settings of the
 * music service. Each read() fetches the raw value, hands on the flag for a key of another store
 * type, and yields either a value or nothing; each write() returns the store's own result.
 * Settings kept as JSON objects go through storedObject() and writeObject(), while playlists use
 * the helpers that keep the order of the names. The codecs differ in how they meet a bad entry:
 * some drop or convert it, others give up the whole setting.
 */
#include "library/setting_codecs.h"
#include "library/music_json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <limits>

namespace zedaz {

namespace {

// The JSON object a text key holds; nothing when the key holds another store type (flagged)
// or a text that is not an object.
StoreRead<QJsonObject> storedObject(const KeyValueStore& store, const QString& key)
{
    StoreRead<QJsonObject> result;
    const StoreRead<QString> read = store.text(key);
    result.wrongType = read.wrongType;
    if (!read.value)
        return result;
    // A text that does not parse gives a null document, which is not an object, so damaged JSON
    // and a JSON array both end without a value.
    const QJsonDocument document = QJsonDocument::fromJson(read.value->toUtf8());
    if (document.isObject())
        result.value = document.object();
    return result;
}

// Carries the flag of one read over to a result with another value type. With false it means that
// the store type was right but the content could not be used, so SettingReader goes on to the next
// setting and does not report a failure.
template<typename T>
StoreRead<T> nothing(bool wrongType)
{
    StoreRead<T> result;
    result.wrongType = wrongType;
    return result;
}

// QJsonObject sorts its keys, so equal contents give the same text whatever the order of the hash
// they came from.
bool writeObject(KeyValueStore& store, const QString& key, const QJsonObject& object)
{
    return store.setText(key, QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)));
}

std::optional<qint64> truncatedInteger(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = std::trunc(value.toDouble());
    // The largest qint64 has no exact double; the nearest one is 2^63, already out of range. Hence
    // the comparison includes the bound: 1e30 gives the largest qint64, and only numbers that fit
    // reach the cast.
    if (number >= 9.2233720368547758e18)
        return std::numeric_limits<qint64>::max();
    if (number <= -9.2233720368547758e18)
        return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(number);
}

QJsonObject numbersObject(const QHash<QString, qint64>& numbers)
{
    QJsonObject json;
    // JSON numbers pass through double here, which holds whole numbers exactly up to 2^53 in size.
    for (auto it = numbers.cbegin(); it != numbers.cend(); ++it)
        json.insert(it.key(), double(it.value()));
    return json;
}

} // namespace

QString wrongTypeAt(const QString& key)
{
    return QStringLiteral("setting %1 holds a value of the wrong type").arg(key);
}

StoreRead<QHash<QString, qint64>> CountsCodec::read(const KeyValueStore& store, const QString& key)
{
    const StoreRead<QJsonObject> object = storedObject(store, key);
    if (!object.value)
        return nothing<QHash<QString, qint64>>(object.wrongType);
    QHash<QString, qint64> counts;
    for (auto it = object.value->begin(); it != object.value->end(); ++it) {
        // {"a":3.7,"b":"x"} gives a with 3 and no b; the rest of the counts survive a bad entry.
        if (auto number = truncatedInteger(it.value()))
            counts.insert(it.key(), *number);
    }
    return {std::move(counts)};
}

bool CountsCodec::write(KeyValueStore& store, const QString& key, const QHash<QString, qint64>& counts)
{
    return writeObject(store, key, numbersObject(counts));
}

StoreRead<QHash<QString, qint64>> SizesCodec::read(const KeyValueStore& store, const QString& key)
{
    const StoreRead<QJsonObject> object = storedObject(store, key);
    if (!object.value)
        return nothing<QHash<QString, qint64>>(object.wrongType);
    QHash<QString, qint64> sizes;
    for (auto it = object.value->begin(); it != object.value->end(); ++it) {
        const auto number = truncatedInteger(it.value());
        // Comparing with the original number finds what truncating or clamping altered: 10.5
        // became 10, and 1e30 became the largest qint64. Either one discards the sizes gathered so
        // far.
        if (!number || static_cast<double>(*number) != it.value().toDouble())
            return nothing<QHash<QString, qint64>>(false);
        sizes.insert(it.key(), *number);
    }
    return {std::move(sizes)};
}

bool SizesCodec::write(KeyValueStore& store, const QString& key, const QHash<QString, qint64>& sizes)
{
    return writeObject(store, key, numbersObject(sizes));
}

// List and set must hold the same ids: the list gives the order, the set answers whether an id is
// there. From a, b, a both end up with a and b.
OrderedIds::OrderedIds(const QStringList& ids)
{
    for (const QString& id : ids) {
        if (!m_set.contains(id)) {
            m_set.insert(id);
            m_list.append(id);
        }
    }
}

// Removing from the set also tells whether the id was there. One removal from the list is enough,
// as no id stands in it twice. Toggling a twice in a, b, c gives b, c, a: the old place is lost.
bool OrderedIds::toggle(const QString& id)
{
    if (m_set.remove(id)) {
        m_list.removeOne(id);
        return false;
    }
    m_set.insert(id);
    m_list.append(id);
    return true;
}

StoreRead<OrderedIds> OrderedIdsCodec::read(const KeyValueStore& store, const QString& key)
{
    const StoreRead<QStringList> read = store.textList(key);
    if (!read.value)
        return nothing<OrderedIds>(read.wrongType);
    // The constructor drops repeated ids, so a stored list with duplicates still gives a valid
    // OrderedIds.
    return {OrderedIds(*read.value)};
}

bool OrderedIdsCodec::write(KeyValueStore& store, const QString& key, const OrderedIds& ids)
{
    return store.setTextList(key, ids.list());
}

StoreRead<QSet<QString>> IdSetCodec::read(const KeyValueStore& store, const QString& key)
{
    const StoreRead<QStringList> read = store.textList(key);
    if (!read.value)
        return nothing<QSet<QString>>(read.wrongType);
    return {QSet<QString>(read.value->begin(), read.value->end())};
}

bool IdSetCodec::write(KeyValueStore& store, const QString& key, const QSet<QString>& ids)
{
    QStringList list(ids.begin(), ids.end());
    // A QSet has no fixed order, so without sorting the same ids could be stored as a different
    // list each time.
    std::sort(list.begin(), list.end());
    return store.setTextList(key, list);
}

StoreRead<QList<Playlist>> PlaylistsCodec::read(const KeyValueStore& store, const QString& key)
{
    const StoreRead<QString> read = store.text(key);
    if (!read.value)
        return nothing<QList<Playlist>>(read.wrongType);
    // An empty object is a valid text and gives an empty list of playlists, which replaces the
    // field; only a text that is no object reads as nothing.
    const auto members = json::orderedObject(read.value->toUtf8());
    if (!members)
        return nothing<QList<Playlist>>(false);
    QList<Playlist> playlists;
    for (const auto& [name, value] : *members) {
        // One member that is not an array gives up all playlists, so a shortened list never
        // reaches the field.
        if (!value.isArray())
            return nothing<QList<Playlist>>(false);
        QStringList ids;
        // Ids that are not strings are converted, not dropped: the number 12 becomes "12", and the
        // playlist keeps its length.
        for (const QJsonValue& id : value.toArray())
            ids.append(json::toText(id));
        playlists.append({name, ids});
    }
    return {std::move(playlists)};
}

bool PlaylistsCodec::write(KeyValueStore& store, const QString& key, const QList<Playlist>& playlists)
{
    QList<std::pair<QString, QJsonValue>> members;
    members.reserve(playlists.size());
    // Names need to be unique. Two playlists with one name would both be written, but
    // orderedObject() would read them back as one, in the first place with the ids of the second.
    for (const Playlist& playlist : playlists)
        members.append({playlist.name, QJsonArray::fromStringList(playlist.ids)});
    return store.setText(key, QString::fromUtf8(json::compactObject(members)));
}

StoreRead<QHash<QString, QString>> TextsCodec::read(const KeyValueStore& store, const QString& key)
{
    const StoreRead<QJsonObject> object = storedObject(store, key);
    if (!object.value)
        return nothing<QHash<QString, QString>>(object.wrongType);
    QHash<QString, QString> texts;
    // Entries of other types are kept as their JSON form, so {"a":5} gives the text "5" for a.
    for (auto it = object.value->begin(); it != object.value->end(); ++it)
        texts.insert(it.key(), json::toText(it.value()));
    return {std::move(texts)};
}

bool TextsCodec::write(KeyValueStore& store, const QString& key, const QHash<QString, QString>& texts)
{
    QJsonObject object;
    for (auto it = texts.cbegin(); it != texts.cend(); ++it)
        object.insert(it.key(), it.value());
    return writeObject(store, key, object);
}

StoreRead<QHash<QString, SongSound>> SongSoundsCodec::read(const KeyValueStore& store, const QString& key)
{
    const StoreRead<QJsonObject> object = storedObject(store, key);
    if (!object.value)
        return nothing<QHash<QString, SongSound>>(object.wrongType);
    QHash<QString, SongSound> sounds;
    for (auto it = object.value->begin(); it != object.value->end(); ++it) {
        if (!it.value().isObject())
            return nothing<QHash<QString, SongSound>>(false);
        // SongSound decides whether an entry is usable; a single refusal also discards the sounds
        // already read.
        auto sound = SongSound::fromJson(it.value().toObject());
        if (!sound)
            return nothing<QHash<QString, SongSound>>(false);
        sounds.insert(it.key(), *sound);
    }
    return {std::move(sounds)};
}

bool SongSoundsCodec::write(KeyValueStore& store, const QString& key, const QHash<QString, SongSound>& sounds)
{
    QJsonObject json;
    for (auto it = sounds.cbegin(); it != sounds.cend(); ++it)
        json.insert(it.key(), it.value().toJson());
    return writeObject(store, key, json);
}

StoreRead<QList<int>> LevelsCodec::read(const KeyValueStore& store, const QString& key)
{
    const StoreRead<QStringList> read = store.textList(key);
    if (!read.value)
        return nothing<QList<int>>(read.wrongType);
    QList<int> levels;
    levels.reserve(read.value->size());
    for (const QString& level : *read.value) {
        bool ok = false;
        const int value = level.toInt(&ok);
        // A bad text keeps its place as 0, so the levels after it do not move to other positions:
        // "3", "x", "-2" gives 3, 0, -2. A number too large for int also counts as bad.
        levels.append(ok ? value : 0);
    }
    return {std::move(levels)};
}

bool LevelsCodec::write(KeyValueStore& store, const QString& key, const QList<int>& levels)
{
    QStringList texts;
    texts.reserve(levels.size());
    for (const int level : levels)
        texts.append(QString::number(level));
    return store.setTextList(key, texts);
}

StoreRead<int> IntCodec::read(const KeyValueStore& store, const QString& key)
{
    const StoreRead<qint64> read = store.integer(key);
    if (!read.value)
        return nothing<int>(read.wrongType);
    // Clamping comes before the cast, which would otherwise keep just the low bits: 5000000000
    // gives 2147483647 and not 705032704.
    return {static_cast<int>(std::clamp<qint64>(*read.value, std::numeric_limits<int>::min(),
                                                std::numeric_limits<int>::max()))};
}

// An int always fits the store's wider integer, so only reading needs a clamp.
bool IntCodec::write(KeyValueStore& store, const QString& key, int value)
{
    return store.setInteger(key, value);
}

} // namespace zedaz
