// Reading the stored music settings, once per run, at the start of the first load.
#include "music_player.h"
#include "music_json.h"
#include "music_settings_keys.h"

#include "key_value_store.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <limits>

namespace zedaz {

namespace {

// A JSON object stored as text; nullopt when the key holds another type or bad JSON.
std::optional<QJsonObject> storedObject(const KeyValueStore& store, const QString& key)
{
    const StoreRead<QString> read = store.text(key);
    if (read.wrongType)
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(read.valueOr(QStringLiteral("{}")).toUtf8());
    if (!document.isObject())
        return std::nullopt;
    return document.object();
}

std::optional<qint64> truncatedInteger(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = std::trunc(value.toDouble());
    if (number >= 9.2233720368547758e18)
        return std::numeric_limits<qint64>::max();
    if (number <= -9.2233720368547758e18)
        return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(number);
}

QString wrongTypeAt(const QString& key)
{
    return QStringLiteral("setting %1 holds a value of the wrong type").arg(key);
}

} // namespace

QHash<QString, qint64> MusicPlayer::readCounts(const KeyValueStore& store, const QString& key)
{
    QHash<QString, qint64> counts;
    const auto object = storedObject(store, key);
    if (!object)
        return counts;
    for (auto it = object->begin(); it != object->end(); ++it) {
        if (auto number = truncatedInteger(it.value()))
            counts.insert(it.key(), *number);
    }
    return counts;
}

QCoro::Task<std::optional<QString>> MusicPlayer::readSettings()
{
    if (m_settingsRead)
        co_return std::nullopt;
    m_settingsRead = true;
    const KeyValueStore& store = m_store;

    // Reads one typed key into a field; false (and the field untouched) on a wrong type.
    const auto readInto = [](const auto& read, auto& field) {
        if (read.wrongType)
            return false;
        if (read.value)
            field = *read.value;
        return true;
    };
    const auto readSet = [&](const QString& key, QSet<QString>& field) {
        const StoreRead<QStringList> read = store.textList(key);
        if (read.wrongType)
            return false;
        const QStringList list = read.valueOr({});
        field = QSet<QString>(list.begin(), list.end());
        return true;
    };

    const StoreRead<QString> mode = store.text(keys::mode);
    if (mode.wrongType)
        co_return wrongTypeAt(keys::mode);
    if (auto named = mode.value ? playModeNamed(*mode.value) : std::nullopt) {
        m_mode = *named;
    } else {
        const StoreRead<QString> repeat = store.text(keys::repeat);
        if (repeat.wrongType)
            co_return wrongTypeAt(keys::repeat);
        m_mode = repeat.value == QStringLiteral("off") ? PlayMode::stopAtEnd : PlayMode::inOrder;
    }

    m_plays = readCounts(store, keys::plays);
    m_lastPlayed = readCounts(store, keys::lastPlayed);

    if (!readInto(store.textList(keys::folders), m_folders))
        co_return wrongTypeAt(keys::folders);
    if (!readInto(store.textList(keys::excluded), m_excluded))
        co_return wrongTypeAt(keys::excluded);
    if (!readSet(keys::favourites, m_favourites))
        co_return wrongTypeAt(keys::favourites);
    if (!readSet(keys::soundIds, m_soundIds))
        co_return wrongTypeAt(keys::soundIds);

    m_songSounds = [&] {
        QHash<QString, SongSound> sounds;
        const auto object = storedObject(store, keys::songSound);
        if (!object)
            return sounds;
        for (auto it = object->begin(); it != object->end(); ++it) {
            if (!it.value().isObject())
                return QHash<QString, SongSound>();
            auto sound = SongSound::fromJson(it.value().toObject());
            if (!sound)
                return QHash<QString, SongSound>();
            sounds.insert(it.key(), *sound);
        }
        return sounds;
    }();

    if (!readSet(keys::songIds, m_songIds))
        co_return wrongTypeAt(keys::songIds);
    if (!readSet(keys::videoIds, m_videoIds))
        co_return wrongTypeAt(keys::videoIds);
    if (!readSet(keys::hidden, m_hidden))
        co_return wrongTypeAt(keys::hidden);

    m_playlists = [&] {
        QList<Playlist> playlists;
        const StoreRead<QString> read = store.text(keys::playlists);
        if (read.wrongType)
            return playlists;
        const auto members = json::orderedObject(read.valueOr(QStringLiteral("{}")).toUtf8());
        if (!members)
            return playlists;
        for (const auto& [name, value] : *members) {
            if (!value.isArray())
                return QList<Playlist>();
            QStringList ids;
            for (const QJsonValue& id : value.toArray())
                ids.append(json::toText(id));
            playlists.append({name, ids});
        }
        return playlists;
    }();

    if (!readInto(store.boolean(keys::eqOn), m_eqOn))
        co_return wrongTypeAt(keys::eqOn);
    const StoreRead<QStringList> levels = store.textList(keys::eqLevels);
    if (levels.wrongType)
        co_return wrongTypeAt(keys::eqLevels);
    m_eqLevels.clear();
    for (const QString& level : levels.valueOr({})) {
        bool ok = false;
        const int value = level.toInt(&ok);
        m_eqLevels.append(ok ? value : 0);
    }
    const StoreRead<qint64> amplify = store.integer(keys::amplify);
    if (amplify.wrongType)
        co_return wrongTypeAt(keys::amplify);
    if (amplify.value)
        m_amplifyMb = static_cast<int>(std::clamp<qint64>(*amplify.value, std::numeric_limits<int>::min(),
                                                          std::numeric_limits<int>::max()));

    if (!readInto(store.boolean(keys::duckOnNotifications), m_duckOnNotifications))
        co_return wrongTypeAt(keys::duckOnNotifications);
    if (!readInto(store.boolean(keys::silenceNotifications), m_silenceNotifications))
        co_return wrongTypeAt(keys::silenceNotifications);
    if (!readInto(store.boolean(keys::getDevovEzezoSongs), m_getDevovEzezoSongs))
        co_return wrongTypeAt(keys::getDevovEzezoSongs);

    m_suiteSizes = [&] {
        QHash<QString, qint64> sizes;
        const auto object = storedObject(store, keys::devovEzezoSizes);
        if (!object)
            return sizes;
        for (auto it = object->begin(); it != object->end(); ++it) {
            const auto number = truncatedInteger(it.value());
            if (!number || static_cast<double>(*number) != it.value().toDouble())
                return QHash<QString, qint64>();
            sizes.insert(it.key(), *number);
        }
        return sizes;
    }();

    const StoreRead<QStringList> suitePaths = store.textList(keys::devovEzezoPaths);
    if (suitePaths.wrongType)
        co_return wrongTypeAt(keys::devovEzezoPaths);
    QList<Song> suite;
    for (const QString& path : suitePaths.valueOr({})) {
        if (QFileInfo::exists(path))
            suite.append(Song::fromFile(path));
    }
    m_suiteSongs = suite;

    m_titleOverrides = [&] {
        QHash<QString, QString> titles;
        const auto object = storedObject(store, keys::titleOverrides);
        if (!object)
            return titles;
        for (auto it = object->begin(); it != object->end(); ++it)
            titles.insert(it.key(), json::toText(it.value()));
        return titles;
    }();

    co_await sendSoundSettings();
    co_return std::nullopt;
}

} // namespace zedaz
