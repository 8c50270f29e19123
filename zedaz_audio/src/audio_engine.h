#pragma once
// The audio engine: voices that play sources at a volume (and go on into a queued next source
// without a gap), a mixer, and the global output
// chain (parametric equaliser, then limiter) after the voices' volumes, and last the output
// gain (the player's volume), so the limiter works on the same level whatever the volume. The mixer runs on
// SDL's audio thread (device output) or inside render() (offline output, for tests and
// benchmarks); it takes no lock the UI thread holds, allocates nothing and logs nothing.
//
// Threads: every member except render() and load() belongs to the thread that made the
// engine (the UI thread). load() may run on any thread. Voice ends are delivered on the
// owning thread by voiceEnded(), from a 10 ms housekeeping timer or deliverEvents().

#include "audio_error.h"
#include "audio_source.h"
#include "limiter.h"
#include "parametric_equalizer.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace zedaz::audio {

class SdlOutput;

using VoiceHandle = std::uint32_t; // 0 is never a voice

struct EngineOptions
{
    enum class Output { Device, Offline };
    Output output = Output::Device;
    int sampleRate = 44100;
    int channels = 2;
    int bufferFrames = 2048;
    // Offline only: render() waits for streamed sources to decode, so renders are complete.
    bool waitForStreams = true;
};

class Engine : public QObject
{
    Q_OBJECT
public:
    static constexpr int kMaxVoices = 16;

    // The process-wide engine on the default output device; lives until the process ends.
    static Engine& instance();

    explicit Engine(EngineOptions options = {}, QObject* parent = nullptr);
    ~Engine() override;

    // Starts the output (device: SDL on the default device, in the format SDL grants). Does
    // nothing when already started; throws EngineError when the device cannot be opened.
    void init();
    bool isInitialised() const { return m_initialised; }
    int sampleRate() const { return m_rate; }
    int outputChannels() const;
    int bufferFrames() const;
    // The sample format SDL granted (an SDL_AudioFormat); 0 offline.
    unsigned short outputFormat() const;

    // Loads a file for playing; any thread, after init(). Throws EngineError.
    std::shared_ptr<Source> load(const QString& path, LoadMode mode) const;

    // Starts a voice; throws EngineError before init(), when the source already plays or
    // when every voice is busy.
    VoiceHandle play(const std::shared_ptr<Source>& source, float volume, bool paused = false);
    bool isValidVoiceHandle(VoiceHandle handle) const;
    void setVolume(VoiceHandle handle, float volume);
    void setPause(VoiceHandle handle, bool paused);
    void seek(VoiceHandle handle, double seconds); // negative is zero
    double position(VoiceHandle handle) const;     // seconds; 0 for an invalid handle
    // Gapless: hands the voice the source that follows its current one. The voice goes on into
    // it in the same block, at the frame after the last of the current source, with the
    // source's sound (SourceSound) in force from that frame; voiceJoined follows. False for a
    // voice that is not live; throws as play() does for a source it cannot take. A source
    // already queued is taken back first.
    bool queueNext(VoiceHandle handle, const std::shared_ptr<Source>& source);
    // Takes back the queued source; false when none was queued or the voice already went on
    // into it (voiceJoined then comes).
    bool cancelNext(VoiceHandle handle);
    // Fades the voice out and ends it; the handle is invalid at once. No end event follows.
    void stop(VoiceHandle handle);
    // The mixer no longer touches the voice (after stop(), within one device buffer).
    bool isReleased(VoiceHandle handle) const;

    // The global filters; the chain runs equaliser then limiter, each once activated.
    ParametricEqualizer& equalizer() { return m_equalizer; }
    Limiter& limiter() { return m_limiter; }
    void setEqualizerActive(bool active) { m_equalizerActive.store(active); }
    void setLimiterActive(bool active) { m_limiterActive.store(active); }
    // The gain applied last, after the limiter (linear, 0 to 1 and beyond); changes glide.
    void setOutputGain(float gain) { m_outputGain.store(std::max(gain, 0.0f), std::memory_order_relaxed); }
    float outputGain() const { return m_outputGain.load(std::memory_order_relaxed); }

    // Offline output: mixes `frames` interleaved stereo frames into `out`.
    void render(float* out, int frames) noexcept;

    // Releases finished voices and emits voiceEnded for those that ended by themselves.
    void deliverEvents();

    // Wall time of the most recent device callbacks, in microseconds (diagnostics); and of the
    // most recent ones whose block held a joint (a voice went on into its next source).
    std::vector<float> callbackMicroseconds() const;
    std::vector<float> jointCallbackMicroseconds() const;

signals:
    void voiceEnded(quint32 handle);
    // The voice went on into its queued source (before voiceEnded, when both come at once).
    void voiceJoined(quint32 handle);

private:
    struct Voice
    {
        enum State : int { Free, Active, Stopping, Finished };
        std::atomic<int> state{Free};
        std::atomic<VoiceHandle> handle{0};
        std::atomic<float> volume{1};
        std::atomic<bool> paused{false};
        std::atomic<bool> endedByItself{false};
        bool stopRequested = false;       // owning thread
        std::shared_ptr<Source> owner;    // owning thread
        Source* source = nullptr;         // published before state becomes Active
        float volumeNow = 1;              // audio thread
        float gate = 1;                   // audio thread: pause and stop fades
        // Gapless: the owner publishes `next`; the audio thread takes it at the joint and counts
        // the join; the owner then moves nextOwner into owner.
        std::atomic<Source*> next{nullptr};
        std::shared_ptr<Source> nextOwner;  // owning thread
        std::atomic<std::uint32_t> joins{0};
        std::uint32_t joinsSeen = 0;        // owning thread
        bool joinUnreported = false;        // owning thread: voiceJoined still to be emitted
    };

    Voice* find(VoiceHandle handle) const;
    // Throws unless the engine runs and `source` was loaded for it.
    void checkPlayable(const std::shared_ptr<Source>& source) const;
    // Owning thread: takes over a source the voice went on into.
    void settleJoin(Voice& voice) const;
    // Audio thread: the frames `voice` plays before its joint (at most `frames`), joining first
    // when the joint is now.
    int untilJoint(Voice& voice, int frames) noexcept;
    void join(Voice& voice) noexcept;
    void mix(float* out, int frames) noexcept;
    void applyOutputGain(float* out, int frames) noexcept;
    void mixVoice(Voice& voice, float* out, int frames) noexcept;
    void deviceRender(float* out, int frames) noexcept;

    const EngineOptions m_options;
    bool m_initialised = false;
    int m_rate = 0;
    std::unique_ptr<SdlOutput> m_output;
    mutable std::array<Voice, kMaxVoices> m_voices;
    VoiceHandle m_lastHandle = 0;
    std::vector<float> m_voiceBuffer;
    ParametricEqualizer m_equalizer;
    Limiter m_limiter;
    std::atomic<bool> m_equalizerActive{false};
    std::atomic<bool> m_limiterActive{false};
    std::atomic<float> m_outputGain{1};
    float m_outputGainNow = 1; // audio thread
    QTimer m_housekeeping;
    std::array<std::atomic<float>, 4096> m_callbackTimes{};
    std::atomic<std::uint64_t> m_callbackCount{0};
    std::uint32_t m_joinsMixed = 0; // audio thread: joins made by the mixer
    std::array<std::atomic<float>, 256> m_jointTimes{};
    std::atomic<std::uint64_t> m_jointCount{0};
};

} // namespace zedaz::audio
