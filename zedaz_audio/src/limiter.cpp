#include "limiter.h"

#include <QtGlobal>

#include <algorithm>
#include <cmath>

namespace zedaz::audio {

namespace {

constexpr double kLookaheadSeconds = 0.005;
constexpr double kReleaseSeconds = 0.08;

bool outside(const char* what, float value)
{
    if (value >= -60.0f && value <= 0.0f)
        return false;
    qWarning("audio: limiter %s %g dB outside -60..0; ignored", what, double(value));
    return true;
}

} // namespace

Limiter::Limiter()
{
    prepare(44100, 2);
}

bool Limiter::setThreshold(float db)
{
    if (outside("threshold", db))
        return false;
    m_thresholdDb.store(db);
    return true;
}

bool Limiter::setCeiling(float db)
{
    if (outside("ceiling", db))
        return false;
    m_ceilingDb.store(db);
    return true;
}

void Limiter::prepare(double sampleRate, int channels)
{
    m_sampleRate = sampleRate;
    m_channels = std::max(1, channels);
    m_lookahead = std::max(1, static_cast<int>(std::lround(kLookaheadSeconds * sampleRate)));
    m_release = 1.0 - std::exp(-1.0 / (kReleaseSeconds * sampleRate));
    m_delay.assign(static_cast<std::size_t>(m_lookahead * m_channels), 0.0f);
    m_smooth.assign(static_cast<std::size_t>(m_lookahead), 1.0);
    m_minValue.assign(static_cast<std::size_t>(m_lookahead + 1), 1.0);
    m_minIndex.assign(static_cast<std::size_t>(m_lookahead + 1), 0);
    reset();
}

void Limiter::reset()
{
    std::fill(m_delay.begin(), m_delay.end(), 0.0f);
    std::fill(m_smooth.begin(), m_smooth.end(), 1.0);
    m_smoothSum = m_lookahead;
    m_minHead = m_minSize = 0;
    m_envelope = 1;
    m_index = 0;
}

// The gain that brings a peak to its output level: unchanged up to the threshold, then an
// exponential knee that approaches the ceiling and never reaches above it.
double Limiter::requiredGain(double peak, double thresholdDb, double ceilingDb) const noexcept
{
    const double peakDb = 20.0 * std::log10(peak);
    const double span = ceilingDb - thresholdDb;
    const double outDb = span < 1e-3 ? ceilingDb
                                     : thresholdDb + span * (1.0 - std::exp(-(peakDb - thresholdDb) / span));
    return std::pow(10.0, (outDb - peakDb) / 20.0);
}

// The output at n is the input at n - L + 1 times the mean of the last L envelope values; each
// of those is at most the minimum required gain over a window that contains n - L + 1, so the
// output never exceeds the ceiling (the final clamp only absorbs rounding).
void Limiter::process(float* interleaved, int frames) noexcept
{
    const double ceilingDb = m_ceilingDb.load(std::memory_order_relaxed);
    const double thresholdDb = std::min<double>(m_thresholdDb.load(std::memory_order_relaxed), ceilingDb);
    const double thresholdLin = std::pow(10.0, thresholdDb / 20.0);
    const float ceilingLin = static_cast<float>(std::pow(10.0, ceilingDb / 20.0));
    const int channels = m_channels;
    const int length = m_lookahead;
    const int capacity = length + 1;

    for (int i = 0; i < frames; ++i) {
        float* frame = interleaved + static_cast<std::ptrdiff_t>(i) * channels;
        double peak = 0;
        for (int c = 0; c < channels; ++c)
            peak = std::max(peak, double(std::abs(frame[c])));
        const double required = peak > thresholdLin ? requiredGain(peak, thresholdDb, ceilingDb) : 1.0;

        // Sliding minimum of the required gain over the last `length` frames.
        while (m_minSize > 0 && m_minValue[(m_minHead + m_minSize - 1) % capacity] >= required)
            --m_minSize;
        m_minValue[(m_minHead + m_minSize) % capacity] = required;
        m_minIndex[(m_minHead + m_minSize) % capacity] = m_index;
        ++m_minSize;
        while (m_minIndex[m_minHead] <= m_index - length) {
            m_minHead = (m_minHead + 1) % capacity;
            --m_minSize;
        }
        const double held = m_minValue[m_minHead];

        // Attack at once to the held minimum; release smoothly, never above it.
        if (held < m_envelope)
            m_envelope = held;
        else if (m_envelope < held) {
            m_envelope += (held - m_envelope) * m_release;
            if (held - m_envelope < 1e-7)
                m_envelope = held;
        }

        const int slot = static_cast<int>(m_index % length);
        m_smoothSum += m_envelope - m_smooth[slot];
        m_smooth[slot] = m_envelope;
        const float gain = static_cast<float>(std::min(1.0, m_smoothSum / length));

        float* delayed = &m_delay[static_cast<std::size_t>(slot * channels)];
        const int readSlot = static_cast<int>((m_index + 1) % length);
        float* oldest = &m_delay[static_cast<std::size_t>(readSlot * channels)];
        for (int c = 0; c < channels; ++c)
            delayed[c] = frame[c];
        for (int c = 0; c < channels; ++c) {
            const float out = gain == 1.0f ? oldest[c] : oldest[c] * gain;
            frame[c] = std::clamp(out, -ceilingLin, ceilingLin);
        }
        ++m_index;
    }

    // Rebuild the running sum so rounding never accumulates.
    double sum = 0;
    for (double v : m_smooth)
        sum += v;
    m_smoothSum = sum;
}

} // namespace zedaz::audio
