#include "loudness_meter.h"

#include "audio_decoder.h"
#include "audio_error.h"

#include <ebur128.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace zedaz::audio {

namespace {

constexpr std::size_t kMeterFrames = 8192;

struct StateDeleter
{
    void operator()(ebur128_state* state) const { ebur128_destroy(&state); }
};

} // namespace

std::optional<LoudnessMeasurement> measureLoudness(const QString& path, const std::atomic<bool>* cancelled)
{
    // Streamed from the file, never read whole.
    const std::unique_ptr<detail::Decoder> decoder = detail::openDecoder(path, nullptr);
    const std::string name = path.toStdString();
    const int channels = decoder->channels();
    const int rate = decoder->sampleRate();
    if (channels <= 0 || rate <= 0)
        throw EngineError(name + ": no audio stream to measure");
    std::unique_ptr<ebur128_state, StateDeleter> state(ebur128_init(
        static_cast<unsigned>(channels), static_cast<unsigned long>(rate),
        EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK | EBUR128_MODE_HISTOGRAM));
    if (!state)
        throw EngineError(name + ": the loudness meter does not take " + std::to_string(channels) + " channels at "
                          + std::to_string(rate) + " Hz");
    // What the engine plays: mono on both sides, else the front pair.
    if (channels == 1) {
        ebur128_set_channel(state.get(), 0, EBUR128_DUAL_MONO);
    } else {
        ebur128_set_channel(state.get(), 0, EBUR128_LEFT);
        ebur128_set_channel(state.get(), 1, EBUR128_RIGHT);
        for (int c = 2; c < channels; ++c)
            ebur128_set_channel(state.get(), static_cast<unsigned>(c), EBUR128_UNUSED);
    }

    std::vector<float> block(kMeterFrames * static_cast<std::size_t>(channels));
    std::int64_t frames = 0;
    for (;;) {
        if (cancelled && cancelled->load(std::memory_order_relaxed))
            return std::nullopt;
        const std::size_t got = decoder->read(block.data(), kMeterFrames);
        if (got == 0)
            break;
        if (ebur128_add_frames_float(state.get(), block.data(), got) != EBUR128_SUCCESS)
            throw EngineError(name + ": the loudness meter failed");
        frames += static_cast<std::int64_t>(got);
    }
    if (frames == 0)
        throw EngineError(name + ": no audio could be decoded");

    LoudnessMeasurement measured;
    measured.seconds = static_cast<double>(frames) / rate;
    if (ebur128_loudness_global(state.get(), &measured.integratedLufs) != EBUR128_SUCCESS)
        throw EngineError(name + ": the loudness meter failed");
    double peak = 0;
    const int played = std::min(channels, 2);
    for (int c = 0; c < played; ++c) {
        double channelPeak = 0;
        if (ebur128_true_peak(state.get(), static_cast<unsigned>(c), &channelPeak) == EBUR128_SUCCESS)
            peak = std::max(peak, channelPeak);
    }
    measured.truePeakDb = peak > 0 ? 20.0 * std::log10(peak) : -std::numeric_limits<double>::infinity();
    return measured;
}

} // namespace zedaz::audio
