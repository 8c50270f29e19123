#pragma once
// EngineMusic: the one object through which MusicPlayer plays audio files (MP3, M4A, AAC, FLAC,
// OGG, Opus, WAV, WMA) on our audio engine (zedaz_audio), with the eight-band equaliser, amplify and the limiter on the
// output. It holds at most one loaded file and one live voice, and knows nothing of songs.
//
// Contract (every call on the UI thread; no call throws):
// - opens(path) decides the backend: true for a path ending in one of the library's audio
//   extensions (audioExtensions(), any case) whose last dot is not its first character.
//   Everything else, and a file whose play() fails, goes to the platform player.
// - apply() sets the sound settings; it may come before the engine ever started, and its
//   values take effect at the first play().
// - play(file) stops what played before, starts the engine on first use, loads the file (MP3 up
//   to 40 MiB whole into memory, everything else streamed) and finishes once the voice runs,
//   with the file's length (zero when unknown). It fails with the error text when the engine
//   cannot start or the file is missing, unreadable or not decodable; after a failure
//   handle() is empty and the next play() works. Only the play() that started last keeps its
//   voice: an overtaken one releases what it loaded and finishes superseded.
// - ended() comes exactly once for a voice that plays to its end, after handle() was cleared;
//   never for a voice ended by stop() or replaced by a later play().
// - prepareNext(file, sound) loads the next file while the voice plays and queues it on the
//   voice: at the end of the current file the voice goes on into it in the same audio block,
//   with the song's own sound from its first sample, and joined() comes instead of ended(); the
//   handle stays. dropNext(), play() and stop() take a queued file back.
// - stop() is always safe: twice in a row, or with nothing loaded, it does nothing and logs
//   nothing. It waits at most about 300 ms for the engine to release the voice.
// - pause(), resume(), seek() and position() never wait and are safe at any time: without a live
//   voice they do nothing or answer zero. While a voice plays unpaused, positionChanged() comes
//   every 500 ms; pause and resume report themselves through playingChanged().
// - handle() is empty after the voice ended by itself (start the song again on a toggle instead
//   of resuming) and after stop().

#include "playback/playback_backend.h"

#include <QList>
#include <QMetaObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

class QTimer;

namespace zedaz::audio {
class Engine;
class Source;
struct SourceSound;
enum class LoadMode;
}

namespace zedaz {

class EngineMusic : public PlaybackBackend
{
    Q_OBJECT
public:
    // The process-wide adapter over the process-wide engine (default output device).
    static EngineMusic& instance();

    // An adapter over an engine of the caller's (tests render offline or use the dummy driver).
    explicit EngineMusic(audio::Engine& engine, QObject* parent = nullptr);
    ~EngineMusic() override;
    EngineMusic(const EngineMusic&) = delete;
    EngineMusic& operator=(const EngineMusic&) = delete;

    // Whether this adapter plays the file at `path`; a null or empty path is false.
    static bool opens(const QString& path);

    // How play() loads a file of `sizeBytes` at `path`: memory for an MP3 of at most
    // 41,943,040 bytes, streamed in every other case.
    static audio::LoadMode loadModeFor(const QString& path, qint64 sizeBytes);

    // Files that opens() takes; an address is never one.
    bool handles(const PlaybackSource& source) const override { return source.isFile && opens(source.location); }
    QCoro::Task<PlayResult> play(PlaybackSource source) override;
    QCoro::Task<void> stop() override;
    void pause() override;
    void resume() override;
    void seek(std::chrono::milliseconds position) override;
    std::chrono::milliseconds position() const override;
    bool canResume() const override { return m_handle.has_value(); }
    // The engine's output gain, after the limiter.
    void setVolume(double gain) override;
    // Loads the next file on a worker while the voice plays and queues it on the voice with its
    // own sound; joined() follows at the joint. A failure to load is logged
    // ("music zedaz engine next: ") and the voice then ends as it would have.
    QCoro::Task<bool> prepareNext(PlaybackSource source, SongSound sound) override;
    bool dropNext() override;

    // Equaliser switch, levels in millibels (index = band; only the first eight count, each
    // clamped to -1200..1200) and amplify in millibels (factor 10^(mB/2000), not clamped here).
    void apply(bool on, const QList<int>& levels, int amplifyMb);

    // The live voice, if any.
    std::optional<std::uint32_t> handle() const { return m_handle; }
    // A next file is loaded and queued on the voice (prepareNext() finished with true).
    bool nextQueued() const { return m_next != nullptr; }

    // The load mode of the file loaded by the last play(), if one is loaded (for diagnostics).
    std::optional<audio::LoadMode> loadedMode() const;

private:
    // Throws what keeps the engine from starting.
    QCoro::Task<void> ready();
    QCoro::Task<PlayResult> start(QString path);
    QCoro::Task<void> stopVoice();
    void applyEq();
    double volume() const;
    // The engine's form of a song's sound: the voice's volume and the eight band gains.
    audio::SourceSound sourceSound(const SongSound& sound) const;

    audio::Engine& m_engine;
    std::shared_ptr<audio::Source> m_source;
    std::optional<std::uint32_t> m_handle;
    std::optional<QMetaObject::Connection> m_events; // the engine's end-of-voice feed
    std::optional<QMetaObject::Connection> m_joins;  // and its joins
    std::shared_ptr<audio::Source> m_next;           // queued on the voice to follow m_source
    SongSound m_nextSound;
    std::uint64_t m_nextGeneration = 0;              // bumped by every prepareNext(), dropNext(), play(), stop()
    bool m_filtersReady = false;
    bool m_eqOn = false;
    QList<int> m_levels;
    int m_amplifyMb = 0;
    std::uint64_t m_playGeneration = 0; // bumped by every play() and stop(); overtakes older plays
    QTimer* m_ticker = nullptr;          // the position poll while a voice plays unpaused
};

} // namespace zedaz
