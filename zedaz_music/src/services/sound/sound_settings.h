#pragma once
// Sound settings: the eight-band equaliser with its presets and the amplify gain, globally and
// per song, and the notification settings. They are heard only for songs that play on the
// engine adapter (every audio format the library lists), which gets the settings in force for the current song.
// Every change reports itself, then writes its setting. UI thread only.

#include "library/song.h"

#include <QHash>
#include <QList>

#include <functional>
#include <optional>

namespace zedaz {

class EngineMusic;
class KeyValueStore;

class SoundSettings {
public:
    // `levelOf` gives the levelling gain of a song (millibels), `current` the current song.
    SoundSettings(KeyValueStore& store, EngineMusic& engine, std::function<void()> changed,
                  std::function<int(const Song&)> levelOf = {},
                  std::function<std::optional<Song>()> current = {});

    // Reads the stored settings; a failure text when a key held a value of the wrong type
    // (the song settings, kept as JSON, are read leniently).
    std::optional<QString> readSettings();

    bool eqOn() const { return m_eqOn; }
    const QList<int>& eqLevels() const { return m_eqLevels; }
    int amplifyMb() const { return m_amplifyMb; }
    bool duckOnNotifications() const { return m_duckOnNotifications; }
    bool silenceNotifications() const { return m_silenceNotifications; }

    // The eight bands, their range and the preset names.
    static EqualizerInfo equalizer();
    // The levels of preset `i`, or an empty list when out of range.
    static QList<int> presetLevels(int i);
    // Global levels in millibels, stored as given; `on` switches the equaliser when given.
    // `store` false: heard at once but not written (a control still being dragged).
    void setEqualizer(QList<int> levels, std::optional<bool> on, bool store = true);
    // Global amplify, clamped to 0..1500 millibels.
    void setAmplify(int mb, bool store = true);

    // The song's own settings when it has them, else the global ones.
    SongSound soundFor(const Song& song) const;
    bool hasOwnSound(const Song& song) const { return m_songSounds.contains(song.id()); }
    // Whether the settings are heard for the song: it plays on the engine.
    static bool workFor(const Song& song);
    // Gives the song own settings, starting from those in force for it; amplify is clamped.
    // `isCurrent`: the song is the queue's current one, so the settings are in force at once.
    void setSongSound(const Song& song, std::optional<int> amplifyMb, std::optional<QList<int>> levels,
                      std::optional<bool> on, bool isCurrent);
    void resetSongSound(const Song& song, bool isCurrent);

    // The sound the song plays with: the settings in force for it, with its levelling gain
    // added to the amplify (so the levelling comes before the chain and amplify on top).
    SongSound playedSound(const Song& song) const;
    // The song starts playing: its own settings, or the global ones, are in force, with its
    // levelling.
    void songStarted(const Song& song);
    // The levelling may have changed (settings, a song's loudness found): the current song's
    // gain is worked out again and sent when it changed.
    void relevel();
    // Hands the settings in force to the engine adapter.
    void send();

private:
    SongSound defaults() const { return SongSound{m_eqOn, m_eqLevels, m_amplifyMb}; }
    void saveSongSounds();

    KeyValueStore& m_store;
    EngineMusic& m_engine;
    std::function<void()> m_changed;
    std::function<int(const Song&)> m_levelOf;
    std::function<std::optional<Song>()> m_current;
    int m_currentLevelMb = 0; // the levelling gain of the current song, as sent

    bool m_eqOn = false;
    QList<int> m_eqLevels;
    int m_amplifyMb = 0;
    bool m_duckOnNotifications = true;
    bool m_silenceNotifications = false;
    QHash<QString, SongSound> m_songSounds;
    std::optional<SongSound> m_currentSound; // the current song's own settings, when it has them
};

} // namespace zedaz
