#pragma once
// Even loudness: the gain that brings each song (or, per album, each album) to one target
// loudness, from its ReplayGain/R128 tags or an EBU R 128 measurement. The gain goes before
// the sound chain, kept so that the song's known true peak stays under the limiter; the song's
// own amplify and equaliser then act on top. Songs not measured yet play at the target less a
// safe margin. Owns the loudness pass: once a pass of details has settled (the start's first),
// the songs without values are measured on a worker of the lowest priority, one at a time,
// and take their loudness as details do. Settings are stored; every change reports itself,
// then writes its setting. UI thread only.

#include "library/song.h"
#include "sound/loudness_pass.h"

#include <QObject>
#include <QThreadPool>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

template <typename T>
class QFutureWatcher;

namespace zedaz {

class KeyValueStore;
class Library;
class LibraryFollower;

class Levelling : public QObject {
    Q_OBJECT

public:
    static constexpr int defaultTarget = -18; // LUFS
    static constexpr int lowestTarget = -23;
    static constexpr int highestTarget = -14;
    // A song not measured yet plays as if it were at the ReplayGain reference, this much
    // quieter: never louder than unlevelled for any target offered.
    static constexpr int unmeasuredMarginMb = 600;
    // The levelled true peak stays at or under this (dBFS × 100): the limiter's threshold,
    // under its ceiling, so the limiter only catches what amplify and the equaliser add.
    static constexpr int peakCeilingMb = -100;
    // The gain is kept within these bounds (millibels).
    static constexpr int lowestGainMb = -4000;
    static constexpr int highestGainMb = 2000;

    // `changed` runs after every change of settings or progress; `levelsChanged` after the
    // settings changed the gains (the sound in force is to be sent again).
    Levelling(KeyValueStore& store, Library& library, LibraryFollower& follower, std::function<void()> changed,
              std::function<void()> levelsChanged, QObject* parent = nullptr);
    ~Levelling() override;

    // Reads the stored settings; a failure text when a key held a value of the wrong type.
    std::optional<QString> readSettings();

    bool on() const { return m_on; }
    bool perAlbum() const { return m_perAlbum; }
    int target() const { return m_target; } // LUFS
    void setOn(bool on);
    void setPerAlbum(bool perAlbum);
    // Clamped to lowestTarget..highestTarget.
    void setTarget(int lufs);

    struct Level {
        enum class State {
            off,         // levelling is off: no gain
            levelled,    // the song's (or its album's) loudness is known
            notYet,      // not measured yet: the margin's gain
            notMeasured, // the file could not be measured: the margin's gain
        };
        State state = State::off;
        int gainMb = 0;
        bool operator==(const Level&) const = default;
    };
    // The levelling of the song by the settings in force.
    Level levelOf(const Song& song) const;
    // The gain for a song and album loudness as they stand (for tests and the bench).
    static int gainFor(int targetLufs, double loudnessLufs, std::optional<double> peakDb);

    // While songs are measured: how many of the library's audio files have their loudness
    // found (or found unmeasurable), and how many there are.
    std::optional<std::pair<int, int>> progress() const { return m_progress; }
    // The loudness pass runs.
    bool measuring() const { return m_pass != nullptr; }
    // Measures the library's songs that need it, when levelling is on; a pass that runs goes on
    // and another follows it for what is left.
    void measure();

private:
    struct AlbumLoudness {
        double lufs = 0;
    };
    std::optional<AlbumLoudness> albumOf(const Song& song) const;
    void passEnded();

    KeyValueStore& m_store;
    Library& m_library;
    LibraryFollower& m_follower;
    std::function<void()> m_changed;
    std::function<void()> m_levelsChanged;

    bool m_on = false;
    bool m_perAlbum = false;
    int m_target = defaultTarget;

    QThreadPool m_workers; // one thread at the lowest priority
    QFutureWatcher<LoudnessBatch>* m_pass = nullptr;
    std::shared_ptr<std::atomic<bool>> m_stop;
    bool m_again = false;
    std::optional<std::pair<int, int>> m_progress;
    int m_foundAtStart = 0;
};

} // namespace zedaz
