#pragma once
// EngineMusic: the one object through which MusicPlayer plays MP3, FLAC, OGG and WAV files on
// our audio engine (zedaz_audio), with the eight-band equaliser, amplify and the limiter on the
// output. It holds at most one loaded file and one live voice, and knows nothing of songs.
//
// Contract for MusicPlayer (every call on the UI thread):
// - opens(path) decides the backend: true for a path ending in .mp3/.flac/.ogg/.wav (any case)
//   whose last dot is not its first character. Everything else goes to the platform player.
// - Before each play(): set onEnd, then call apply() with the song's sound settings. apply() may
//   come before the engine ever started; its values take effect at the first play().
// - play(path) stops what played before, starts the engine on first use, loads the file (MP3 up
//   to 40 MiB whole into memory, everything else streamed) and returns once the voice runs, with
//   the file's length (zero when unknown). It THROWS std::exception (what() = the error text)
//   when the engine cannot start or the file is missing, unreadable or not decodable; the caller
//   logs and handles it. After a failure handle() is empty and the next play() works.
// - onEnd is called exactly once, on the UI thread, for a voice that plays to its end, after
//   handle() was cleared; never for a voice ended by stop() or replaced by a later play().
// - stop() is always safe: twice in a row, or with nothing loaded, it does nothing and logs
//   nothing. It waits at most about 300 ms for the engine to release the voice.
// - pause(), resume(), seek() and position() never wait and are safe at any time: without a live
//   voice they do nothing or answer zero. position() is polled; no position updates are pushed.
// - handle() is empty after the voice ended by itself (start the song again on a toggle instead
//   of resuming) and after stop().
// - Overlapping play() calls: only the play() that started last keeps its voice; an overtaken
//   play() stops and releases what it loaded and then throws EngineMusic::Superseded, which the
//   caller may ignore (it is not a playback failure).

#include <QList>
#include <QMetaObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace zedaz::audio {
class Engine;
class Source;
enum class LoadMode;
}

namespace zedaz {

class EngineMusic
{
public:
    // Thrown by a play() that a later play() or stop() overtook before its voice started.
    struct Superseded : std::runtime_error
    {
        Superseded() : std::runtime_error("superseded by a later play") {}
    };

    // The process-wide adapter over the process-wide engine (default output device).
    static EngineMusic& instance();

    // An adapter over an engine of the caller's (tests render offline or use the dummy driver).
    explicit EngineMusic(audio::Engine& engine);
    ~EngineMusic();
    EngineMusic(const EngineMusic&) = delete;
    EngineMusic& operator=(const EngineMusic&) = delete;

    // Whether this adapter plays the file at `path`; a null or empty path is false.
    static bool opens(const QString& path);

    // How play() loads a file of `sizeBytes` at `path`: memory for an MP3 of at most
    // 41,943,040 bytes, streamed in every other case.
    static audio::LoadMode loadModeFor(const QString& path, qint64 sizeBytes);

    QCoro::Task<std::chrono::milliseconds> play(QString path);
    QCoro::Task<void> stop();
    void pause();
    void resume();
    void seek(std::chrono::milliseconds position);
    std::chrono::milliseconds position() const;

    // Equaliser switch, levels in millibels (index = band; only the first eight count, each
    // clamped to -1200..1200) and amplify in millibels (factor 10^(mB/2000), not clamped here).
    void apply(bool on, const QList<int>& levels, int amplifyMb);

    // Called when the live voice ends by itself; set by MusicPlayer before each play().
    std::function<void()> onEnd;

    // The live voice, if any.
    std::optional<std::uint32_t> handle() const { return m_handle; }

    // The load mode of the file loaded by the last play(), if one is loaded (for diagnostics).
    std::optional<audio::LoadMode> loadedMode() const;

private:
    QCoro::Task<void> ready();
    QCoro::Task<void> stopVoice();
    void applyEq();
    double volume() const;

    audio::Engine& m_engine;
    std::shared_ptr<audio::Source> m_source;
    std::optional<std::uint32_t> m_handle;
    std::optional<QMetaObject::Connection> m_events; // the engine's end-of-voice feed
    bool m_filtersReady = false;
    bool m_eqOn = false;
    QList<int> m_levels;
    int m_amplifyMb = 0;
    std::uint64_t m_playGeneration = 0; // bumped by every play() and stop(); overtakes older plays
};

} // namespace zedaz
