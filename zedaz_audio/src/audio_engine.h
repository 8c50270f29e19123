#pragma once
// The audio engine: voices that play sources at a volume, a mixer, and the global output
// chain (parametric equaliser, then limiter) after the voices' volumes. The mixer runs on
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
    // Fades the voice out and ends it; the handle is invalid at once. No end event follows.
    void stop(VoiceHandle handle);
    // The mixer no longer touches the voice (after stop(), within one device buffer).
    bool isReleased(VoiceHandle handle) const;

    // The global filters; the chain runs equaliser then limiter, each once activated.
    ParametricEqualizer& equalizer() { return m_equalizer; }
    Limiter& limiter() { return m_limiter; }
    void setEqualizerActive(bool active) { m_equalizerActive.store(active); }
    void setLimiterActive(bool active) { m_limiterActive.store(active); }

    // Offline output: mixes `frames` interleaved stereo frames into `out`.
    void render(float* out, int frames) noexcept;

    // Releases finished voices and emits voiceEnded for those that ended by themselves.
    void deliverEvents();

    // Wall time of the most recent device callbacks, in microseconds (diagnostics).
    std::vector<float> callbackMicroseconds() const;

signals:
    void voiceEnded(quint32 handle);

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
    };

    Voice* find(VoiceHandle handle) const;
    void mix(float* out, int frames) noexcept;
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
    QTimer m_housekeeping;
    std::array<std::atomic<float>, 4096> m_callbackTimes{};
    std::atomic<std::uint64_t> m_callbackCount{0};
};

} // namespace zedaz::audio
