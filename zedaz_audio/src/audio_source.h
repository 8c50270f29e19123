#pragma once
// A source is one audio file decoded by libFLAC (FLAC), libsndfile (WAV, MP3, Ogg Vorbis) or FFmpeg
// (M4A, AAC, Opus, WMA and the rest; audio_decoder.h),
// turned into stereo at the engine's output rate (libsoxr when the file's rate differs) by a
// worker thread that decodes ahead into a lock-free ring. The audio thread only reads the ring.
//
// Threads: open() runs on any thread (it reads the file, so not the UI thread); read(),
// drained() and position() are the audio thread's; seek() and the destructor belong to the
// owning (UI) thread. One voice at a time plays a source.

#include "audio_decoder.h"
#include "audio_error.h"
#include "parametric_equalizer.h"
#include "spsc_ring.h"

#include <QString>

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

typedef struct soxr* soxr_t;

namespace zedaz::audio {

// The sound a source brings with it when a voice goes on into it (Engine::queueNext): the
// voice's volume and the equaliser's band gains, in force from its first frame.
struct SourceSound
{
    float volume = 1;
    int bandCount = 0; // bands whose gains follow; 0 leaves the equaliser as it is
    std::array<float, ParametricEqualizer::kMaxBands> gains{};
};

class Source
{
public:
    static constexpr int kChannels = 2;

    // Opens `path`, checks that it decodes, and starts decoding ahead. Throws EngineError.
    static std::shared_ptr<Source> open(const QString& path, LoadMode mode, int outputRate);
    ~Source();
    Source(const Source&) = delete;
    Source& operator=(const Source&) = delete;

    LoadMode mode() const { return m_mode; }
    int fileSampleRate() const { return m_fileRate; }
    int fileChannels() const { return m_fileChannels; }
    int outputRate() const { return m_outputRate; }
    // Length in seconds from the file's header; 0 when the decoder does not know it.
    double lengthSeconds() const { return m_lengthSeconds; }
    // The library that decodes the file ("libsndfile", "FFmpeg aac", ...).
    const std::string& decoderName() const { return m_decoder->name(); }

    // Audio thread: copies up to `frames` stereo frames; fewer on an underrun, during a seek,
    // or at the end. Never blocks.
    std::size_t read(float* out, std::size_t frames) noexcept;
    // Audio thread: the decoder reached the end and every frame was read.
    bool drained() const noexcept;
    // Audio thread: the frames still to be read once the decoder reached the end; SIZE_MAX
    // while it decodes or a seek is pending (the end is not known yet).
    std::size_t framesLeft() const noexcept;

    // The sound this source brings to a voice that goes on into it. Set by the owner before the
    // source is handed to a voice, and not changed while a voice holds it.
    void setSound(const SourceSound& sound) { m_sound = sound; }
    const std::optional<SourceSound>& sound() const { return m_sound; }
    // Play position in seconds (the target of a pending seek).
    double position() const noexcept;

    // Moves playback to `seconds` (negative is zero; past the end ends the source).
    void seek(double seconds);

    // Offline rendering only: waits until `frames` are buffered or the source ended, at most
    // `timeoutMs`; true when the frames are there.
    bool waitForFrames(std::size_t frames, int timeoutMs) const;

    // Set by the engine while a voice plays this source.
    std::atomic<bool> claimed{false};

private:
    Source(LoadMode mode, int outputRate);
    void openDecoder(const QString& path);
    void run();
    void decodeChunk();
    void drainResampler();
    bool push(const float* frames, std::size_t count);
    bool pushFrames(const float* frames, std::size_t count);
    void serveSeek(std::uint64_t request);
    bool seekPending() const noexcept;

    const LoadMode m_mode;
    const int m_outputRate;
    std::optional<SourceSound> m_sound;
    int m_fileRate = 0;
    int m_fileChannels = 0;
    double m_lengthSeconds = 0;

    detail::MemoryFile m_memory;
    std::unique_ptr<detail::Decoder> m_decoder;
    soxr_t m_resampler = nullptr;
    std::vector<float> m_decoded;
    std::vector<float> m_stereo;
    std::vector<float> m_resampled;

    SpscRing m_ring;
    std::atomic<bool> m_done{false};
    std::atomic<std::int64_t> m_positionFrames{0}; // at the output rate

    // Seeks: the owner posts a request; the worker flushes the ring while holding m_flush,
    // which the audio thread only ever try-locks.
    std::atomic<std::uint64_t> m_seekRequest{0};
    std::atomic<std::uint64_t> m_seekServed{0};
    std::atomic<double> m_seekTarget{0};
    std::mutex m_flush;

    std::size_t m_maxChunkOut = 0; // frames one decoded chunk can become
    std::atomic<bool> m_quit{false};
    mutable std::atomic<bool> m_hungry{false}; // offline renders ask the worker to hurry
    mutable std::atomic<std::size_t> m_fedAt{0}; // and to tell them once this many frames wait
    mutable std::mutex m_wakeMutex;
    mutable std::condition_variable m_wake; // the worker waits here
    mutable std::condition_variable m_fed;  // offline renders wait here
    std::thread m_worker;
};

} // namespace zedaz::audio
