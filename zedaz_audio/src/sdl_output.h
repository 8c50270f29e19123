#pragma once
// The output device through SDL2 audio. SDL calls the render function on its own audio
// thread; the function fills interleaved stereo float frames, which this class converts to
// whatever format and channel count SDL granted.

#include <functional>
#include <vector>

namespace zedaz::audio {

class SdlOutput
{
public:
    using Render = std::function<void(float* stereo, int frames)>;

    SdlOutput() = default;
    ~SdlOutput();
    SdlOutput(const SdlOutput&) = delete;
    SdlOutput& operator=(const SdlOutput&) = delete;

    // Opens the default device, paused; throws EngineError with SDL's text on failure.
    void open(int sampleRate, int channels, int bufferFrames, Render render);
    void start();
    void close();

    int sampleRate() const { return m_rate; }
    int channels() const { return m_channels; }
    int bufferFrames() const { return m_frames; }
    unsigned short format() const { return m_format; } // an SDL_AudioFormat
    const char* driverName() const;

private:
    static void callback(void* user, unsigned char* stream, int bytes);
    void fill(unsigned char* stream, int bytes) noexcept;

    unsigned m_device = 0;
    bool m_ownsSubsystem = false;
    int m_rate = 0;
    int m_channels = 0;
    int m_frames = 0;
    unsigned short m_format = 0;
    int m_bytesPerSample = 4;
    Render m_render;
    std::vector<float> m_mix;
};

} // namespace zedaz::audio
