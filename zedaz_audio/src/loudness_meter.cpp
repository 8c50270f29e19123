#include "loudness_meter.h"

#include "audio_decoder.h"
#include "audio_error.h"

#include <ebur128.h>

#include <algorithm>
#include <array>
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

// True peak by 4x oversampling with the polyphase FIR of ITU-R BS.1770-4, Annex 2 (48 taps, 12 a
// phase). A block is only interpolated when it could raise the peak found so far: an
// interpolated sample is a sum of at most 12 samples, each weighed by a tap, so it never exceeds
// the block's largest sample times the largest sum of a phase's absolute taps. Music reaches its
// peak early and stays near it in few blocks, so most blocks cost one pass for their largest
// sample. (libebur128's own true peak interpolates every sample, which costs more than the rest
// of the measurement together.)
class TruePeak
{
public:
    static constexpr int kTaps = 12;
    static constexpr int kPhases = 4;

    // `phaseStep` 1 interpolates 4x (rates under 96 kHz), 2 interpolates 2x (under 192 kHz), 4 only
    // takes the samples.
    TruePeak(int channels, int rate)
        : m_channels(channels), m_phaseStep(rate < 96000 ? 1 : rate < 192000 ? 2 : kPhases),
          m_history(static_cast<std::size_t>(channels), std::vector<float>(kTaps - 1, 0.0f))
    {
        for (const auto& phase : kFilter) {
            float sum = 0;
            for (const float tap : phase)
                sum += std::abs(tap);
            m_bound = std::max(m_bound, sum);
        }
    }

    // Frames of `stride` interleaved samples, of which the first `channels` count.
    void add(const float* frames, std::size_t count, int stride)
    {
        for (int c = 0; c < m_channels; ++c) {
            float largest = 0;
            for (std::size_t i = 0; i < count; ++i)
                largest = std::max(largest, std::abs(frames[i * static_cast<std::size_t>(stride) + static_cast<std::size_t>(c)]));
            std::vector<float>& history = m_history[static_cast<std::size_t>(c)];
            float held = 0;
            for (const float sample : history)
                held = std::max(held, std::abs(sample));
            m_peak = std::max(m_peak, largest);
            if (std::max(largest, held) * m_bound > m_peak && m_phaseStep < kPhases)
                interpolate(frames, count, stride, c);
            keepHistory(frames, count, stride, c);
        }
    }

    float peak() const { return m_peak; }

private:
    void interpolate(const float* frames, std::size_t count, int stride, int channel)
    {
        // The channel's samples after its history, oldest first.
        std::vector<float>& history = m_history[static_cast<std::size_t>(channel)];
        m_line.resize(history.size() + count);
        std::copy(history.begin(), history.end(), m_line.begin());
        for (std::size_t i = 0; i < count; ++i)
            m_line[history.size() + i] = frames[i * static_cast<std::size_t>(stride) + static_cast<std::size_t>(channel)];
        float peak = m_peak;
        for (std::size_t n = 0; n < count; ++n) {
            const float* window = m_line.data() + n; // samples n - 11 .. n of the block
            for (int p = 0; p < kPhases; p += m_phaseStep) {
                const auto& taps = kFilter[static_cast<std::size_t>(p)];
                float y = 0;
                for (int k = 0; k < kTaps; ++k)
                    y += taps[static_cast<std::size_t>(k)] * window[kTaps - 1 - k];
                peak = std::max(peak, std::abs(y));
            }
        }
        m_peak = peak;
    }

    void keepHistory(const float* frames, std::size_t count, int stride, int channel)
    {
        std::vector<float>& history = m_history[static_cast<std::size_t>(channel)];
        const std::size_t keep = history.size();
        if (count >= keep) {
            for (std::size_t i = 0; i < keep; ++i)
                history[i] = frames[(count - keep + i) * static_cast<std::size_t>(stride) + static_cast<std::size_t>(channel)];
            return;
        }
        std::rotate(history.begin(), history.begin() + static_cast<std::ptrdiff_t>(count), history.end());
        for (std::size_t i = 0; i < count; ++i)
            history[keep - count + i] = frames[i * static_cast<std::size_t>(stride) + static_cast<std::size_t>(channel)];
    }

    // ITU-R BS.1770-4, Annex 2, Table 1: phase p's taps, the newest sample's first.
    static constexpr std::array<std::array<float, kTaps>, kPhases> kFilter{{
        {0.0017089843750f, 0.0109863281250f, -0.0196533203125f, 0.0332031250000f, -0.0594482421875f, 0.1373291015625f,
         0.9721679687500f, -0.1022949218750f, 0.0476074218750f, -0.0266113281250f, 0.0148925781250f, -0.0083007812500f},
        {-0.0291748046875f, 0.0292968750000f, -0.0517578125000f, 0.0891113281250f, -0.1665039062500f, 0.4650878906250f,
         0.7797851562500f, -0.2003173828125f, 0.1015625000000f, -0.0582275390625f, 0.0330810546875f, -0.0189208984375f},
        {-0.0189208984375f, 0.0330810546875f, -0.0582275390625f, 0.1015625000000f, -0.2003173828125f, 0.7797851562500f,
         0.4650878906250f, -0.1665039062500f, 0.0891113281250f, -0.0517578125000f, 0.0292968750000f, -0.0291748046875f},
        {-0.0083007812500f, 0.0148925781250f, -0.0266113281250f, 0.0476074218750f, -0.1022949218750f, 0.9721679687500f,
         0.1373291015625f, -0.0594482421875f, 0.0332031250000f, -0.0196533203125f, 0.0109863281250f, 0.0017089843750f},
    }};

    int m_channels;
    int m_phaseStep;
    std::vector<std::vector<float>> m_history;
    std::vector<float> m_line;
    float m_bound = 0;
    float m_peak = 0;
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
        EBUR128_MODE_I | EBUR128_MODE_HISTOGRAM));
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

    // The played channels: mono, or the front pair.
    TruePeak truePeak(std::min(channels, 2), rate);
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
        truePeak.add(block.data(), got, channels);
        frames += static_cast<std::int64_t>(got);
    }
    if (frames == 0)
        throw EngineError(name + ": no audio could be decoded");

    LoudnessMeasurement measured;
    measured.seconds = static_cast<double>(frames) / rate;
    if (ebur128_loudness_global(state.get(), &measured.integratedLufs) != EBUR128_SUCCESS)
        throw EngineError(name + ": the loudness meter failed");
    const double peak = truePeak.peak();
    measured.truePeakDb = peak > 0 ? 20.0 * std::log10(peak) : -std::numeric_limits<double>::infinity();
    return measured;
}

} // namespace zedaz::audio
