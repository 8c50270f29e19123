// Reading the stored music settings, once per run, at the start of the first load.
#include "music_player.h"
#include "music_settings.h"

#include <QFileInfo>

namespace zedaz {

namespace {

QString wrongTypeAt(const QString& key)
{
    // The key goes into the text because readSettings returns it as its only sign of failure, so
    // the caller can tell which setting stopped the read.
    return QStringLiteral("setting %1 holds a value of the wrong type").arg(key);
}

} // namespace

// Gives nullopt on success and an error text at the first strictly read key of the wrong type.
// That early return leaves the fields assigned so far in place and the later ones unread, so the
// order of the reads decides what a failed load still has.
QCoro::Task<std::optional<QString>> MusicPlayer::readSettings()
{
    if (m_settingsRead)
        co_return std::nullopt;
    // Set before the first read, so a call that stopped on a wrong type is not repeated: the next
    // call returns nullopt just as after a success.
    m_settingsRead = true;
    const KeyValueStore& store = m_store;

    // Reads one strictly typed setting into a field; false (and the field untouched) when the
    // key holds another store type.
    const auto readInto = [&store](const auto& setting, auto& field) {
        auto read = setting.read(store);
        if (read.wrongType)
            return false;
        // A missing key is no error: the field keeps the value it had before the read.
        if (read.value)
            field = std::move(*read.value);
        return true;
    };
    // As readInto, but a missing key gives the setting's fallback.
    const auto readOrFallback = [&store](const auto& setting, auto& field) {
        auto read = setting.read(store);
        if (read.wrongType)
            return false;
        field = read.value ? std::move(*read.value) : setting.fallback();
        return true;
    };

    const StoreRead<QString> mode = settings::mode.read(store);
    if (mode.wrongType)
        co_return wrongTypeAt(settings::mode.key());
    // A missing or unknown mode name falls through to the repeat setting. There only the text
    // "off" gives stopAtEnd; another text, or no stored value at all, gives inOrder, with which
    // next() wraps from the last song to the first.
    if (auto named = mode.value ? playModeNamed(*mode.value) : std::nullopt) {
        m_mode = *named;
    } else {
        const StoreRead<QString> repeat = settings::repeat.read(store);
        if (repeat.wrongType)
            co_return wrongTypeAt(settings::repeat.key());
        m_mode = repeat.value == QStringLiteral("off") ? PlayMode::stopAtEnd : PlayMode::inOrder;
    }

    // Values kept as JSON texts are read leniently: anything unreadable starts empty.
    m_plays = settings::plays.value(store);
    m_lastPlayed = settings::lastPlayed.value(store);

    if (!readInto(settings::folders, m_folders))
        co_return wrongTypeAt(settings::folders.key());
    if (!readInto(settings::excluded, m_excluded))
        co_return wrongTypeAt(settings::excluded.key());
    if (!readOrFallback(settings::favourites, m_favourites))
        co_return wrongTypeAt(settings::favourites.key());
    if (!readOrFallback(settings::soundIds, m_soundIds))
        co_return wrongTypeAt(settings::soundIds.key());

    m_songSounds = settings::songSound.value(store);

    if (!readOrFallback(settings::songIds, m_songIds))
        co_return wrongTypeAt(settings::songIds.key());
    if (!readOrFallback(settings::videoIds, m_videoIds))
        co_return wrongTypeAt(settings::videoIds.key());
    if (!readOrFallback(settings::hidden, m_hidden))
        co_return wrongTypeAt(settings::hidden.key());

    m_playlists = settings::playlists.value(store);

    if (!readInto(settings::eqOn, m_eqOn))
        co_return wrongTypeAt(settings::eqOn.key());
    if (!readOrFallback(settings::eqLevels, m_eqLevels))
        co_return wrongTypeAt(settings::eqLevels.key());
    if (!readInto(settings::amplify, m_amplifyMb))
        co_return wrongTypeAt(settings::amplify.key());
    if (!readInto(settings::duckOnNotifications, m_duckOnNotifications))
        co_return wrongTypeAt(settings::duckOnNotifications.key());
    if (!readInto(settings::silenceNotifications, m_silenceNotifications))
        co_return wrongTypeAt(settings::silenceNotifications.key());
    if (!readInto(settings::getDevovEzezoSongs, m_getDevovEzezoSongs))
        co_return wrongTypeAt(settings::getDevovEzezoSongs.key());

    m_suiteSizes = settings::devovEzezoSizes.value(store);

    const StoreRead<QStringList> suitePaths = settings::devovEzezoPaths.read(store);
    if (suitePaths.wrongType)
        co_return wrongTypeAt(settings::devovEzezoPaths.key());
    QList<Song> suite;
    // A path whose file is gone is left out of the list in memory; the stored paths are not
    // rewritten here.
    for (const QString& path : suitePaths.valueOr({})) {
        if (QFileInfo::exists(path))
            suite.append(Song::fromFile(path));
    }
    m_suiteSongs = suite;

    m_titleOverrides = settings::titleOverrides.value(store);

    // Comes last because it needs the switch, levels and gain read above. With no current song
    // sound set, it hands exactly these defaults to the engine; after an early error return
    // nothing is sent.
    co_await sendSoundSettings();
    co_return std::nullopt;
}

} // namespace zedaz
