#include "limiter.h"

#include <QtGlobal>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace zedaz::audio {

namespace {

constexpr double kLookaheadSeconds = 0.005;
constexpr double kReleaseSeconds = 0.08;

bool outside(const char* what, float value)
{
    if (value >= -60.0f && value <= 0.0f)
        return false;
    qWarning("zedaz engine: limiter %s %g dB outside -60..0; ignored", what, double(value));
    return true;
}

// The gain that brings a peak to its output level: unchanged up to the threshold t, then a
// knee t + (c - t) * x / (1 + x), x = (peak - t) / (c - t), that leaves the threshold with slope
// 1 and approaches the ceiling c without reaching it (linear amplitudes).
double requiredGain(double peak, double threshold, double ceiling)
{
    const double span = ceiling - threshold;
    if (span <= 1e-9)
        return ceiling / peak;
    // (threshold + span x / (1 + x)) / peak with x = over / span, over = peak - threshold: one
    // division instead of three.
    const double over = peak - threshold;
    return (threshold * (span + over) + span * over) / (peak * (span + over));
}

typedef float Quad __attribute__((vector_size(16)));
typedef int QuadBits __attribute__((vector_size(16)));

// The highest magnitude among `count` samples and `peak`, four samples at a time.
float peakOf(const float* x, int count, float peak)
{
    Quad highest = {peak, peak, peak, peak};
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        Quad v;
        std::memcpy(&v, x + i, sizeof v);
        v = reinterpret_cast<Quad>(reinterpret_cast<QuadBits>(v) & 0x7fffffff);
        highest = v > highest ? v : highest; // a NaN is passed over, as std::max does
    }
    peak = std::max({highest[0], highest[1], highest[2], highest[3]});
    for (; i < count; ++i)
        peak = std::max(peak, std::abs(x[i]));
    return peak;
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
    m_window = std::max(1, static_cast<int>(std::ceil(kLookaheadSeconds * sampleRate / kGroup)));
    m_delayFrames = (m_window + 1) * kGroup;
    m_perWindow = 1.0 / m_window;
    m_release = 1.0 - std::exp(-kGroup / (kReleaseSeconds * sampleRate));
    m_delay.assign(static_cast<std::size_t>(m_delayFrames * m_channels), 0.0f);
    m_held.assign(static_cast<std::size_t>(m_window + 1), Held{});
    m_envelope.assign(static_cast<std::size_t>(m_window), 1.0);
    reset();
}

void Limiter::reset()
{
    std::fill(m_delay.begin(), m_delay.end(), 0.0f);
    m_heldFirst = 0;
    m_heldCount = 0;
    std::fill(m_envelope.begin(), m_envelope.end(), 1.0);
    m_envelopeSum = m_window;
    m_belowOne = 0;
    m_average.fill(1.0);
    m_delayAt = 0;
    m_envelopeNow = 1;
    m_groupPeak = 0;
    m_groupFill = 0;
    m_envelopeAt = 0;
    m_groups = 0;
    m_frames = 0;
}

// Group g's minimum joins the hold; the average that results is at most what groups g - window
// and g - window + 1 need, because every envelope value in it holds both. The hold's minimum
// comes from a queue of the groups that can still be it (rising values, oldest first), the
// average from a running sum: constant time per group.
void Limiter::finishGroup(double required) noexcept
{
    const int holdSize = m_window + 1;
    auto at = [&](int i) -> Held& { // i < 2 holdSize
        return m_held[static_cast<std::size_t>(i < holdSize ? i : i - holdSize)];
    };
    if (m_heldCount > 0 && m_groups - at(m_heldFirst).group >= holdSize) { // it left the hold
        m_heldFirst = m_heldFirst + 1 == holdSize ? 0 : m_heldFirst + 1;
        --m_heldCount;
    }
    while (m_heldCount > 0 && at(m_heldFirst + m_heldCount - 1).required >= required)
        --m_heldCount;
    at(m_heldFirst + m_heldCount++) = Held{required, m_groups};
    const double held = std::min(1.0, at(m_heldFirst).required);

    if (held < m_envelopeNow)
        m_envelopeNow = held;
    else if (m_envelopeNow < held) {
        m_envelopeNow += (held - m_envelopeNow) * m_release;
        if (held - m_envelopeNow < 1e-7)
            m_envelopeNow = held;
    }
    double& oldest = m_envelope[static_cast<std::size_t>(m_envelopeAt)];
    m_belowOne += (m_envelopeNow < 1.0) - (oldest < 1.0);
    m_envelopeSum += m_envelopeNow - oldest;
    oldest = m_envelopeNow;
    m_envelopeAt = m_envelopeAt + 1 == m_window ? 0 : m_envelopeAt + 1;
    if (m_envelopeAt == 0) { // once a window, the sum afresh, so rounding never piles up
        m_envelopeSum = 0;
        for (double e : m_envelope)
            m_envelopeSum += e;
    }
    m_average[static_cast<std::size_t>(m_groups & 3)] = m_belowOne == 0 ? 1.0 : m_envelopeSum * m_perWindow;
    ++m_groups;
}

void Limiter::process(float* interleaved, int frames) noexcept
{
    const double ceilingDb = m_ceilingDb.load(std::memory_order_relaxed);
    const double thresholdDb = std::min<double>(m_thresholdDb.load(std::memory_order_relaxed), ceilingDb);
    const float thresholdLin = static_cast<float>(std::pow(10.0, thresholdDb / 20.0));
    const float ceilingLin = static_cast<float>(std::pow(10.0, ceilingDb / 20.0));
    const int channels = m_channels;

    // Segments never cross a group boundary. The delay is whole groups, so the frames leaving
    // during a segment all belong to one earlier group m, whose gain ramp is known: from the
    // average of group m + window - 1 to that of group m + window, both at most what m needs.
    for (int done = 0; done < frames;) {
        const int n = std::min(frames - done, kGroup - m_groupFill);
        float* block = interleaved + static_cast<std::ptrdiff_t>(done) * channels;
        const int count = n * channels;

        // The lowest gain a group needs is the one its highest peak needs.
        m_groupPeak = peakOf(block, count, m_groupPeak);

        float* delayed = &m_delay[static_cast<std::size_t>(m_delayAt * channels)];
        const long long leaving = m_frames - m_delayFrames;
        double from = 1.0, to = 1.0;
        if (leaving >= 0) {
            const long long group = leaving / kGroup;
            from = m_average[static_cast<std::size_t>((group + m_window - 1) & 3)];
            to = m_average[static_cast<std::size_t>((group + m_window) & 3)];
        }
        if (from == 1.0 && to == 1.0) {
            for (int i = 0; i < count; ++i)
                std::swap(block[i], delayed[i]);
        } else {
            // Each frame's gain on the ramp from `from` to `to`, computed on its own rather than
            // stepped from the one before, so no frame waits for the previous frame's addition.
            const double step = (to - from) / kGroup;
            auto gainAt = [&](int i) { return static_cast<float>(from + step * (m_groupFill + i)); };
            auto limit = [&](int at, float g) {
                const float in = block[at];
                block[at] = std::min(std::max(delayed[at] * g, -ceilingLin), ceilingLin);
                delayed[at] = in;
            };
            if (channels == 2) {
                // Two frames at a time, their gains (in float) side by side.
                const Quad low = {-ceilingLin, -ceilingLin, -ceilingLin, -ceilingLin};
                const Quad high = -low;
                const auto start = static_cast<float>(from + step * m_groupFill);
                const auto stride = static_cast<float>(step);
                const Quad base = {start, start, start + stride, start + stride};
                const Quad two = {2 * stride, 2 * stride, 2 * stride, 2 * stride};
                int i = 0;
                for (; i + 2 <= n; i += 2) {
                    Quad in, out;
                    std::memcpy(&in, block + 2 * i, sizeof in);
                    std::memcpy(&out, delayed + 2 * i, sizeof out);
                    const auto pairs = static_cast<float>(i / 2);
                    out *= base + two * Quad{pairs, pairs, pairs, pairs};
                    out = out < low ? low : out; // as std::max(out, low) and std::min(out, high), NaN too
                    out = high < out ? high : out;
                    std::memcpy(block + 2 * i, &out, sizeof out);
                    std::memcpy(delayed + 2 * i, &in, sizeof in);
                }
                for (; i < n; ++i) {
                    limit(2 * i, gainAt(i));
                    limit(2 * i + 1, gainAt(i));
                }
            } else {
                for (int i = 0; i < n; ++i)
                    for (int c = 0; c < channels; ++c)
                        limit(i * channels + c, gainAt(i));
            }
        }

        m_delayAt += n;
        if (m_delayAt == m_delayFrames)
            m_delayAt = 0;
        m_frames += n;
        m_groupFill += n;
        if (m_groupFill == kGroup) {
            m_groupFill = 0;
            finishGroup(m_groupPeak > thresholdLin ? requiredGain(m_groupPeak, thresholdLin, ceilingLin) : 1.0);
            m_groupPeak = 0;
        }
        done += n;
    }
}

} // namespace zedaz::audio
