/*
 * Holds the global equaliser and amplify settings beside a table of per-song ones, and works out
 * which of them the engine gets. A setter changes the members, reports the change, writes the
 * store unless told not to, and then calls send(), which joins the sound in force with the current
 * song's levelling gain. Two cached members decide what goes out: the current song's own sound, if
 * it has one, and its gain. songStarted() fills both, so it has to run at a song change; relevel()
 * refreshes the gain alone.
 */
#include "sound/sound_settings.h"

#include "library/setting_codecs.h"
#include "playback/engine_music.h"

#include <algorithm>
#include <array>

namespace zedaz {

namespace {

const Setting<QHash<QString, SongSound>, SongSoundsCodec> songSoundSetting{QStringLiteral("music.songSound")};
const Setting<bool> eqOnSetting{QStringLiteral("music.eqOn"), false};
const Setting<QList<int>, LevelsCodec> eqLevelsSetting{QStringLiteral("music.eqLevels")};
const Setting<int, IntCodec> amplifySetting{QStringLiteral("music.amplify"), 0};
const Setting<bool> duckSetting{QStringLiteral("music.duckOnNotifications"), true};
const Setting<bool> silenceSetting{QStringLiteral("music.silenceNotifications"), false};

// 15 dB, as a hundred millibels make one decibel. The limit holds for the amplify setting alone:
// send() adds the levelling gain afterwards and does not clamp the sum.
constexpr int maxAmplifyMb = 1500;

struct Preset {
    const char* name;
    std::array<int, 8> levels;
};

// Levels in millibels, band 63 Hz first.
constexpr std::array<Preset, 7> presets{{
    {"Bass boost", {600, 450, 200, 0, 0, 0, 0, 0}},
    {"Treble boost", {0, 0, 0, 0, 200, 400, 550, 600}},
    {"Vocal", {-200, -100, 100, 350, 350, 150, 0, -100}},
    {"Rock", {450, 300, -100, -200, 0, 250, 400, 450}},
    {"Pop", {-100, 100, 300, 400, 300, 0, -100, -150}},
    {"Classical", {400, 250, 0, 0, 0, 0, 200, 350}},
    {"Loudness", {500, 300, 0, -100, 0, 150, 400, 500}},
}};

int clampAmplify(int mb)
{
    return std::clamp(mb, 0, maxAmplifyMb);
}

} // namespace

// `store` and `engine` are kept by reference and have to outlive this object. `changed` is called
// without a test, so it must hold a function; `levelOf` and `current` may be empty, which gives a
// levelling gain of 0.
SoundSettings::SoundSettings(KeyValueStore& store, EngineMusic& engine, std::function<void()> changed,
                             std::function<int(const Song&)> levelOf, std::function<std::optional<Song>()> current)
    : m_store(store), m_engine(engine), m_changed(std::move(changed)), m_levelOf(std::move(levelOf)),
      m_current(std::move(current))
{
}

// Fills the members without reporting a change or calling send(), so the engine hears of the
// values at the next send.
std::optional<QString> SoundSettings::readSettings()
{
    const KeyValueStore& store = m_store;
    m_songSounds = songSoundSetting.value(store);
    SettingReader reader(store);
    reader.read(eqOnSetting, m_eqOn, false);
    reader.read(eqLevelsSetting, m_eqLevels, true);
    reader.read(amplifySetting, m_amplifyMb, false);
    reader.read(duckSetting, m_duckOnNotifications, false);
    reader.read(silenceSetting, m_silenceNotifications, false);
    return reader.failure();
}

EqualizerInfo SoundSettings::equalizer()
{
    EqualizerInfo info;
    info.bands = {63, 160, 400, 1000, 2500, 6300, 12000, 16000};
    info.minMb = -1200;
    info.maxMb = 1200;
    for (const Preset& preset : presets)
        info.presets.append(QString::fromLatin1(preset.name));
    return info;
}

QList<int> SoundSettings::presetLevels(int i)
{
    if (i < 0 || i >= int(presets.size()))
        return {};
    const auto& levels = presets[size_t(i)].levels;
    return QList<int>(levels.begin(), levels.end());
}

void SoundSettings::setEqualizer(QList<int> levels, std::optional<bool> on, bool store)
{
    if (on)
        m_eqOn = *on;
    m_eqLevels = std::move(levels);
    m_changed();
    if (!store) {
        send();
        return;
    }
    // Both keys go in one transaction, so the store does not end up with new levels beside an old
    // switch.
    KeyValueStore::Transaction transaction(m_store);
    eqOnSetting.write(m_store, m_eqOn);
    eqLevelsSetting.write(m_store, m_eqLevels);
    transaction.commit();
    send();
}

void SoundSettings::setAmplify(int mb, bool store)
{
    m_amplifyMb = clampAmplify(mb);
    m_changed();
    if (store)
        amplifySetting.write(m_store, m_amplifyMb);
    send();
}

SongSound SoundSettings::soundFor(const Song& song) const
{
    const auto own = m_songSounds.constFind(song.id());
    return own == m_songSounds.cend() ? defaults() : *own;
}

bool SoundSettings::workFor(const Song& song)
{
    const std::optional<QString> path = song.path();
    return path && EngineMusic::opens(*path);
}

void SoundSettings::setSongSound(const Song& song, std::optional<int> amplifyMb, std::optional<QList<int>> levels,
                                 std::optional<bool> on, bool isCurrent)
{
    if (amplifyMb)
        amplifyMb = clampAmplify(*amplifyMb);
    // Starts from soundFor(), so a song's first own settings are a full copy of the global ones
    // with the given parts replaced; later global changes no longer reach that song.
    const SongSound sound = soundFor(song).copyWith(amplifyMb, std::move(levels), on);
    QHash<QString, SongSound> sounds = m_songSounds;
    sounds.insert(song.id(), sound);
    m_songSounds = std::move(sounds);
    if (isCurrent)
        m_currentSound = sound;
    m_changed();
    saveSongSounds();
    send();
}

void SoundSettings::resetSongSound(const Song& song, bool isCurrent)
{
    QHash<QString, SongSound> sounds = m_songSounds;
    sounds.remove(song.id());
    m_songSounds = std::move(sounds);
    if (isCurrent)
        m_currentSound.reset();
    m_changed();
    saveSongSounds();
    send();
}

void SoundSettings::saveSongSounds()
{
    songSoundSetting.write(m_store, m_songSounds);
}

SongSound SoundSettings::playedSound(const Song& song) const
{
    SongSound sound = soundFor(song);
    if (m_levelOf)
        sound.amplifyMb += m_levelOf(song);
    return sound;
}

void SoundSettings::songStarted(const Song& song)
{
    const auto own = m_songSounds.constFind(song.id());
    // Left empty for a song without own settings instead of being filled with the defaults: send()
    // then looks the global values up afresh, so a later setAmplify() is heard in the middle of
    // the song.
    m_currentSound = own == m_songSounds.cend() ? std::nullopt : std::optional<SongSound>(*own);
    m_currentLevelMb = m_levelOf ? m_levelOf(song) : 0;
    send();
}

void SoundSettings::relevel()
{
    const std::optional<Song> current = m_current ? m_current() : std::nullopt;
    const int level = current && m_levelOf ? m_levelOf(*current) : 0;
    if (level == m_currentLevelMb)
        return;
    m_currentLevelMb = level;
    send();
}

void SoundSettings::send()
{
    // With an amplify of 300 and a levelling gain of -500 the engine gets -200; the amplify
    // setting itself stays 300.
    const SongSound sound = m_currentSound.value_or(defaults());
    m_engine.apply(sound.on, sound.levels, sound.amplifyMb + m_currentLevelMb);
}

} // namespace zedaz
