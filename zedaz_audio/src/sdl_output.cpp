/*
 * Plays audio through the default SDL2 device, converting the render function's stereo floats to
 * the granted sample format and channel count. open() negotiates the device and leaves it paused,
 * start() lets SDL's audio thread run, and callback() forwards to fill(), which renders and
 * converts. That thread reads the format, channel count and mix buffer without a lock, so open()
 * settles them before start(). close() can be repeated and also cleans up after a failed open.
 */
#include "sdl_output.h"

#include "audio_error.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

namespace zedaz::audio {

namespace {

// These formats must match the cases in fill(), whose default branch writes unsigned 8-bit for
// anything it does not list.
bool supported(SDL_AudioFormat format)
{
    switch (format) {
    case AUDIO_F32SYS:
    case AUDIO_S32SYS:
    case AUDIO_S16SYS:
    case AUDIO_U16SYS:
    case AUDIO_S8:
    case AUDIO_U8:
        return true;
    default:
        return false;
    }
}

// Copying bytes avoids writing through a cast pointer, so the untyped stream raises no alignment
// or aliasing question. The index counts samples, not bytes: 16-bit sample 3 lands at byte 6.
template<typename T>
void store(unsigned char* out, std::size_t index, T value)
{
    std::memcpy(out + index * sizeof(T), &value, sizeof(T));
}

} // namespace

SdlOutput::~SdlOutput()
{
    close();
}

void SdlOutput::open(int sampleRate, int channels, int bufferFrames, Render render)
{
    close();
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1"); // the application handles its own signals
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        throw EngineError(std::string("audio device: ") + SDL_GetError());
    m_ownsSubsystem = true;

    SDL_AudioSpec want{};
    want.freq = sampleRate;
    want.format = AUDIO_F32SYS;
    want.channels = static_cast<Uint8>(channels);
    want.samples = static_cast<Uint16>(bufferFrames);
    want.callback = &SdlOutput::callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    int allowed = SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE
                | SDL_AUDIO_ALLOW_SAMPLES_CHANGE | SDL_AUDIO_ALLOW_FORMAT_CHANGE;
    m_device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, allowed);
    if (m_device != 0 && !supported(have.format)) {
        // A format we do not write: let SDL convert from float instead.
        SDL_CloseAudioDevice(m_device);
        // With this flag cleared, SDL must deliver float, so the second result needs no format
        // check.
        allowed &= ~SDL_AUDIO_ALLOW_FORMAT_CHANGE;
        m_device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, allowed);
    }
    if (m_device == 0) {
        // The text is copied first because the SDL calls in close() could replace it.
        const std::string error = SDL_GetError();
        close();
        throw EngineError("audio device: " + error);
    }
    m_rate = have.freq;
    m_channels = std::max<int>(1, have.channels);
    m_frames = have.samples;
    m_format = have.format;
    m_bytesPerSample = SDL_AUDIO_BITSIZE(have.format) / 8;
    // Setting this after the device opens is fine because a paused device makes no callbacks.
    m_render = std::move(render);
    m_mix.assign(static_cast<std::size_t>(std::max(m_frames, 1) * 2), 0.0f);
}

void SdlOutput::start()
{
    if (m_device != 0)
        SDL_PauseAudioDevice(m_device, 0);
}

void SdlOutput::close()
{
    if (m_device != 0) {
        SDL_CloseAudioDevice(m_device); // waits for a running callback
        m_device = 0;
    }
    if (m_ownsSubsystem) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        m_ownsSubsystem = false;
    }
}

const char* SdlOutput::driverName() const
{
    return SDL_GetCurrentAudioDriver();
}

void SdlOutput::callback(void* user, unsigned char* stream, int bytes)
{
    static_cast<SdlOutput*>(user)->fill(stream, bytes);
}

void SdlOutput::fill(unsigned char* stream, int bytes) noexcept
{
    const int frameBytes = m_bytesPerSample * m_channels;
    int frames = bytes / frameBytes;
    std::size_t outIndex = 0;
    while (frames > 0) {
        // SDL may ask for more than the mix buffer holds, so work goes in chunks: with 512 frames
        // of room, 1200 become 512, 512 and 176.
        const int n = std::min(frames, static_cast<int>(m_mix.size() / 2));
        m_render(m_mix.data(), n);
        for (int i = 0; i < n; ++i) {
            const float left = m_mix[2 * i];
            const float right = m_mix[2 * i + 1];
            for (int c = 0; c < m_channels; ++c) {
                // Mono averages the pair, so 1.0 and 0.5 give 0.75; channels past the second get
                // silence.
                float v = m_channels == 1 ? 0.5f * (left + right) : c == 0 ? left : c == 1 ? right : 0.0f;
                // Converting an out-of-range float to an integer is undefined, so clamping must
                // come first.
                v = std::clamp(v, -1.0f, 1.0f);
                switch (m_format) {
                case AUDIO_F32SYS: store<float>(stream, outIndex, v); break;
                // 2147483520 is the largest float below 2^31; 2147483647 would round up to 2^31
                // and overflow at full scale.
                case AUDIO_S32SYS: store<Sint32>(stream, outIndex, static_cast<Sint32>(v * 2147483520.0f)); break;
                case AUDIO_S16SYS: store<Sint16>(stream, outIndex, static_cast<Sint16>(v * 32767.0f)); break;
                case AUDIO_U16SYS: store<Uint16>(stream, outIndex, static_cast<Uint16>((v + 1.0f) * 32767.5f)); break;
                case AUDIO_S8: store<Sint8>(stream, outIndex, static_cast<Sint8>(v * 127.0f)); break;
                default: store<Uint8>(stream, outIndex, static_cast<Uint8>((v + 1.0f) * 127.5f)); break;
                }
                ++outIndex;
            }
        }
        frames -= n;
    }
}

} // namespace zedaz::audio
