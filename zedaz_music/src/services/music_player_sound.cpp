// Sound settings: the eight-band equaliser with its presets and the amplify gain, globally
// and per song, stored in the key-value store and handed to the engine adapter. They are
// heard only for songs that play on the engine (MP3, FLAC, OGG, WAV).
#include "music_player.h"

#include "engine_music.h"
#include "music_settings.h"

#include <algorithm>
#include <array>

namespace zedaz {

namespace {

// In millibels, so the gain ends at 15 dB.
constexpr int maxAmplifyMb = 1500;

// The position of a preset in the table is its public number: equalizer() lists the names in this
// order and presetLevels() takes the same index. Reordering the table changes what an index means.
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

// The gain can only amplify: -200 becomes 0, 900 stays and 2000 becomes 1500.
int clampAmplify(int mb)
{
    return std::clamp(mb, 0, maxAmplifyMb);
}

} // namespace

QCoro::Task<EqualizerInfo> MusicPlayer::equalizer()
{
    EqualizerInfo info;
    // Centre frequencies in Hz, in the same order as the eight levels of each preset; the two
    // lists must stay aligned.
    info.bands = {63, 160, 400, 1000, 2500, 6300, 12000, 16000};
    info.minMb = -1200;
    info.maxMb = 1200;
    for (const Preset& preset : presets)
        info.presets.append(QString::fromLatin1(preset.name));
    co_return info;
}

// Asks equalizer() once and answers later calls from m_equalizerInfo.
QCoro::Task<EqualizerInfo> MusicPlayer::equalizerInfo()
{
    if (!m_equalizerInfo)
        m_equalizerInfo = co_await equalizer();
    // A copy: co_return of a non-const lvalue moves from it, which would empty the cache.
    co_return EqualizerInfo(*m_equalizerInfo);
}

// An index outside the table gives an empty list instead of an error; index 2 gives the eight
// levels of "Vocal".
QCoro::Task<QList<int>> MusicPlayer::presetLevels(int i)
{
    if (i < 0 || i >= int(presets.size()))
        co_return QList<int>{};
    const auto& levels = presets[size_t(i)].levels;
    co_return QList<int>(levels.begin(), levels.end());
}

// Without a value for on, the switch stays as it is. A live write changes the fields and the
// engine but not the store, so it lasts beyond this run only if a later stored write saves the
// fields.
QCoro::Task<void> MusicPlayer::setEqualizer(QList<int> levels, std::optional<bool> on, SoundWrite write)
{
    if (on)
        m_eqOn = *on;
    m_eqLevels = std::move(levels);
    notify();
    if (write == SoundWrite::live) {
        co_await sendSoundSettings();
        co_return;
    }
    // One transaction for both keys, so the store does not end up with new levels beside an old
    // switch.
    KeyValueStore::Transaction transaction(m_store);
    settings::eqOn.write(m_store, m_eqOn);
    settings::eqLevels.write(m_store, m_eqLevels);
    transaction.commit();
    co_await sendSoundSettings();
}

QCoro::Task<void> MusicPlayer::setAmplify(int mb, SoundWrite write)
{
    m_amplifyMb = clampAmplify(mb);
    notify();
    if (write == SoundWrite::stored)
        settings::amplify.write(m_store, m_amplifyMb);
    co_await sendSoundSettings();
}

SongSound MusicPlayer::defaults() const
{
    return SongSound{m_eqOn, m_eqLevels, m_amplifyMb};
}

// A song's own entry replaces the defaults as a whole; the two are not merged field by field.
SongSound MusicPlayer::soundFor(const Song& song) const
{
    const auto own = m_songSounds.constFind(song.id());
    return own == m_songSounds.cend() ? defaults() : *own;
}

bool MusicPlayer::hasOwnSound(const Song& song) const
{
    return m_songSounds.contains(song.id());
}

// Looks only at the path, not at whether the file exists. A song without a path gives false, as it
// cannot play on the engine.
bool MusicPlayer::soundSettingsWorkFor(const Song& song) const
{
    const std::optional<QString> path = song.path();
    return path && EngineMusic::opens(*path);
}

QCoro::Task<void> MusicPlayer::setSongSound(Song song, std::optional<int> amplifyMb,
                                            std::optional<QList<int>> levels, std::optional<bool> on)
{
    if (amplifyMb)
        amplifyMb = clampAmplify(*amplifyMb);
    // Starts from the song's own entry or, if it has none, from the present defaults, and stores a
    // complete SongSound. From then on changes to the global settings no longer reach this song.
    const SongSound sound = soundFor(song).copyWith(amplifyMb, std::move(levels), on);
    QHash<QString, SongSound> sounds = m_songSounds;
    sounds.insert(song.id(), sound);
    m_songSounds = std::move(sounds);
    // m_currentSound is a copy made when the song started. Without this update sendSoundSettings()
    // would go on sending the old sound until the song is started again.
    const std::optional<Song> playing = current();
    if (playing && playing->id() == song.id())
        m_currentSound = sound;
    notify();
    co_await saveSongSound();
    co_await sendSoundSettings();
}

QCoro::Task<void> MusicPlayer::resetSongSound(Song song)
{
    QHash<QString, SongSound> sounds = m_songSounds;
    sounds.remove(song.id());
    m_songSounds = std::move(sounds);
    const std::optional<Song> playing = current();
    // Empty means "use the defaults", so the send below switches the playing song back to the
    // global sound at once.
    if (playing && playing->id() == song.id())
        m_currentSound.reset();
    notify();
    co_await saveSongSound();
    co_await sendSoundSettings();
}

QCoro::Task<void> MusicPlayer::saveSongSound()
{
    settings::songSound.write(m_store, m_songSounds);
    co_return;
}

// The one place that hands sound to the engine; playCurrent() awaits it before the engine starts a
// song. While the current song has its own sound, a global change is stored but this sends the
// song's unchanged values: with an own gain of 300, setAmplify(900) still applies 300.
QCoro::Task<void> MusicPlayer::sendSoundSettings()
{
    const SongSound sound = m_currentSound.value_or(defaults());
    EngineMusic::instance().apply(sound.on, sound.levels, sound.amplifyMb);
    co_return;
}

} // namespace zedaz
