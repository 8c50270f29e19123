#include "parametric_equalizer.h"

#include <QtGlobal>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace zedaz::audio {

namespace {

constexpr double kGlideSeconds = 0.02; // time constant of every parameter glide
constexpr double kFloorDb = -60.0;     // a gain of 0 is designed as -60 dB
constexpr int kChunk = 4096;

double toDb(float gain) { return gain <= 0.0f ? kFloorDb : std::max(kFloorDb, 20.0 * std::log10(double(gain))); }

bool badBand(int band)
{
    if (band >= 0 && band < ParametricEqualizer::kMaxBands)
        return false;
    qWarning("zedaz engine: equaliser band %d outside 0..%d; ignored", band, ParametricEqualizer::kMaxBands - 1);
    return true;
}

bool outside(const char* what, double value, double low, double high)
{
    if (value >= low && value <= high) // also false for NaN
        return false;
    qWarning("zedaz engine: equaliser %s %g outside %g..%g; ignored", what, value, low, high);
    return true;
}

} // namespace

ParametricEqualizer::ParametricEqualizer()
{
    prepare(44100, 2);
}

bool ParametricEqualizer::setBandCount(int count)
{
    if (outside("band count", count, 1, kMaxBands))
        return false;
    m_count.store(count);
    return true;
}

bool ParametricEqualizer::setBandGain(int band, float gain)
{
    if (badBand(band) || outside("band gain", gain, 0, 4))
        return false;
    m_bands[band].gain.store(gain);
    return true;
}

bool ParametricEqualizer::setBandFrequency(int band, float hz)
{
    if (badBand(band) || outside("band frequency", hz, 10, 24000))
        return false;
    m_bands[band].frequency.store(hz);
    return true;
}

bool ParametricEqualizer::setBandWidth(int band, float octaves)
{
    if (badBand(band) || outside("band width", octaves, 0.1, 20))
        return false;
    m_bands[band].width.store(octaves);
    return true;
}

bool ParametricEqualizer::setMix(float mix)
{
    if (outside("mix", mix, 0, 1))
        return false;
    m_mix.store(mix);
    return true;
}

bool ParametricEqualizer::setBlockSize(int frames)
{
    if (outside("block size", frames, 32, 4096) || (frames & (frames - 1)) != 0) {
        if ((frames & (frames - 1)) != 0 && frames >= 32 && frames <= 4096)
            qWarning("zedaz engine: equaliser block size %d is not a power of two; ignored", frames);
        return false;
    }
    m_blockSize.store(frames);
    return true;
}

float ParametricEqualizer::bandGain(int band) const { return m_bands[std::clamp(band, 0, kMaxBands - 1)].gain.load(); }

float ParametricEqualizer::bandFrequency(int band) const
{
    return m_bands[std::clamp(band, 0, kMaxBands - 1)].frequency.load();
}

void ParametricEqualizer::prepare(double sampleRate, int channels)
{
    m_sampleRate = sampleRate;
    m_channels = std::clamp(channels, 1, kMaxChannels);
    m_dry.assign(static_cast<std::size_t>(kChunk * m_channels), 0.0f);
    reset();
}

void ParametricEqualizer::reset()
{
    for (Band& band : m_bands) {
        band.gainDb = 0;
        band.logFrequency = std::log2(double(band.frequency.load()));
        band.octaves = band.width.load();
        band.designed = false;
        band.seenGain = band.seenFrequency = -1;
        band.ic1 = band.ic2 = {};
    }
    m_mixNow = m_mix.load();
}

void ParametricEqualizer::snapGains(const float* gains, int count) noexcept
{
    const int inChain = m_count.load(std::memory_order_relaxed);
    for (int b = 0; b < std::min(count, kMaxBands); ++b) {
        Band& band = m_bands[b];
        band.gain.store(gains[b], std::memory_order_relaxed);
        settled(band, b < inChain); // converts the new targets
        band.gainDb = band.gainTarget;
        band.logFrequency = band.frequencyTarget;
        band.octaves = band.width.load(std::memory_order_relaxed);
        design(band);
    }
}

// Reads a band's targets (converting only what changed); true when the band has reached them.
bool ParametricEqualizer::settled(Band& band, bool inChain) noexcept
{
    const float gain = inChain ? band.gain.load(std::memory_order_relaxed) : 1.0f;
    if (gain != band.seenGain) {
        band.seenGain = gain;
        band.gainTarget = toDb(gain);
    }
    const float frequency = band.frequency.load(std::memory_order_relaxed);
    if (frequency != band.seenFrequency) {
        band.seenFrequency = frequency;
        band.frequencyTarget = std::log2(double(frequency));
    }
    return band.designed && band.gainDb == band.gainTarget && band.logFrequency == band.frequencyTarget
        && band.octaves == double(band.width.load(std::memory_order_relaxed));
}

// Moves a band's parameters one step toward their targets; true when the band is flat and
// settled (it can be skipped).
bool ParametricEqualizer::glide(Band& band, bool inChain, double amount) noexcept
{
    if (settled(band, inChain))
        return band.gainDb == 0.0;
    auto step = [&](double& now, double target, double snap) {
        now += (target - now) * amount;
        if (std::abs(target - now) < snap)
            now = target;
    };
    step(band.gainDb, band.gainTarget, 0.005);
    step(band.logFrequency, band.frequencyTarget, 0.0005);
    step(band.octaves, band.width.load(std::memory_order_relaxed), 0.0005);
    design(band);
    return band.gainDb == 0.0 && band.gainTarget == 0.0;
}

// Peaking EQ from Robert Bristow-Johnson, "Cookbook formulae for audio EQ biquad filter
// coefficients" (the Audio EQ Cookbook), with the bandwidth given in octaves, run as Andrew
// Simper's trapezoidal state-variable filter ("Linear Trap Integrated SVF"): the same transfer
// function as the cookbook's biquad, H(s) = (s^2 + s A/Q + 1) / (s^2 + s / (A Q) + 1) through the
// bilinear transform warped at the centre, but its rounding stays near float's own precision
// (below -100 dB) where a direct-form biquad in float loses 60 dB at low centres.
void ParametricEqualizer::design(Band& band) noexcept
{
    band.designed = true;
    const double nyquistGuard = 0.49 * m_sampleRate;
    const double f0 = std::min(std::exp2(band.logFrequency), nyquistGuard);
    const double w0 = 2.0 * std::numbers::pi * f0 / m_sampleRate;
    const double sinW0 = std::sin(w0);
    const double alpha = sinW0 * std::sinh(std::numbers::ln2 / 2.0 * band.octaves * w0 / sinW0);
    const double a = std::pow(10.0, band.gainDb / 40.0);
    const double q = sinW0 / (2.0 * alpha);
    const double g = std::tan(w0 / 2.0);
    const double k = 1.0 / (q * a);
    band.a1 = 1.0 / (1.0 + g * (g + k));
    band.a2 = g * band.a1;
    band.a3 = g * band.a2;
    band.m1 = k * (a * a - 1.0);
}

namespace {

// One step of a band's filter: `in` is the input, and the result its output. T is float or a
// vector of floats (one band and channel per lane). The coefficients are design()'s, a1 and a2
// doubled (exactly) as `a1x2` and `a2x2`, a3 doubled as `a3x2`, m1 halved as `m1h`: with
// v3 = in - ic2 and v1 = a1 ic1 + a2 v3, the state moves to 2 v1 - ic1 and
// ic2 + 2 (a2 ic1 + a3 v3), and the output is in + m1 v1.
template<typename T>
T filterStep(T in, T& ic1, T& ic2, T a1x2, T a2x2, T a3x2, T m1h)
{
    const T v3 = in - ic2;
    const T v1x2 = a1x2 * ic1 + a2x2 * v3;
    ic2 = ic2 + (a2x2 * ic1 + a3x2 * v3);
    ic1 = v1x2 - ic1;
    return in + m1h * v1x2;
}

// Keeps denormals out of the recursion once the signal has died away.
float flushTiny(float v) { return std::abs(v) < 1e-25f ? 0.0f : v; }

} // namespace

void ParametricEqualizer::run(Band& band, float* interleaved, int frames) noexcept
{
    const int channels = m_channels;
    const auto a1 = static_cast<float>(2 * band.a1), a2 = static_cast<float>(2 * band.a2);
    const auto a3 = static_cast<float>(2 * band.a3), m1 = static_cast<float>(band.m1 / 2);
    for (int c = 0; c < channels; ++c) {
        float ic1 = band.ic1[c], ic2 = band.ic2[c];
        float* p = interleaved + c;
        for (int i = 0; i < frames; ++i, p += channels)
            *p = filterStep(*p, ic1, ic2, a1, a2, a3, m1);
        band.ic1[c] = flushTiny(ic1);
        band.ic2[c] = flushTiny(ic2);
    }
}

// A skipped band is flat (m1 = 0): it passes its input exactly whatever its state, and resumes
// from a zero state, whose transient is scaled by its still tiny m1 as it glides away from flat.
void ParametricEqualizer::bypass(Band& band) noexcept
{
    band.ic1 = band.ic2 = {};
}

namespace {

// A vector of floats, one band and channel per lane: four (SSE: two bands) or eight (AVX: four).
typedef float Quad __attribute__((vector_size(16)));
typedef int QuadMask __attribute__((vector_size(16)));
typedef float Oct __attribute__((vector_size(32)));
typedef int OctMask __attribute__((vector_size(32)));

template<typename V>
struct Lanes;
template<>
struct Lanes<Quad>
{
    using Mask = QuadMask;
    static constexpr int kCount = 4;
    // The frame at `p` (zeros without one) in lanes 0 and 1, then lanes 0 .. 1 of `last`.
    [[gnu::always_inline]] static inline void shiftIn(const float* p, const Quad& last, Quad& into)
    {
        const Quad frame = p ? Quad{p[0], p[1], 0, 0} : Quad{};
        into = __builtin_shufflevector(frame, last, 0, 1, 4, 5);
    }
};
template<>
struct Lanes<Oct>
{
    using Mask = OctMask;
    static constexpr int kCount = 8;
    [[gnu::always_inline]] static inline void shiftIn(const float* p, const Oct& last, Oct& into)
    {
        const Oct frame = p ? Oct{p[0], p[1], 0, 0, 0, 0, 0, 0} : Oct{};
        into = __builtin_shufflevector(frame, last, 0, 1, 8, 9, 10, 11, 12, 13);
    }
};

// Up to Vectors * lanes / 2 bands in series over stereo frames, all in one pass: band k works
// one frame behind band k - 1, so every band's recursion advances in the same step, side by side
// in the vectors' lanes, and a frame waits for one filter per step instead of for the whole
// chain. Band k sits in vector k % Vectors, lanes 2 (k / Vectors) and 2 (k / Vectors) + 1, so a
// vector's input is the previous vector's output as it stands, and only the first vector's is
// moved up by one band (the new frame coming in at its bottom). The first and last steps of a
// call run only the bands that hold a frame of it, so each call is exact at its edges and the
// next one goes on from the same state. Slots beyond the bands pass their input unchanged.
//
// The step is filterStep() rearranged so that an output waits for three operations after its
// input rather than five (the recursion through the bands is what bounds the speed): with
// v3 = in - ic2, out = (in + k1 ic1) + k2 v3, ic2 moves to (ic2 + a2 ic1) + a3 v3 and ic1 to
// b1 ic1 + a2 v3, where a2 and a3 are filterStep()'s doubled ones, b1 = 2 a1 - 1, k1 = m1 a1 and
// k2 = m1 a2 (design()'s a1, a2, m1).
template<typename V, int Vectors>
struct StereoChain
{
    using Mask = typename Lanes<V>::Mask;
    static constexpr int kLanes = Lanes<V>::kCount;
    static constexpr int kSlots = Vectors * kLanes / 2;
    V a2[Vectors], a3[Vectors], b1[Vectors], k1[Vectors], k2[Vectors];
    V ic1[Vectors], ic2[Vectors];
    V out[Vectors]; // each band's output of the previous step

    static constexpr int vectorOf(int band) { return band % Vectors; }
    static constexpr int laneOf(int band) { return 2 * (band / Vectors); }

    // One step: each band's input is the previous step's output of the band before it, and
    // the frame at `p` (none: zeros) for the first band.
    [[gnu::always_inline]] inline void step(const float* p)
    {
        V input[Vectors];
        Lanes<V>::shiftIn(p, out[Vectors - 1], input[0]);
#pragma GCC unroll 4
        for (int v = 1; v < Vectors; ++v)
            input[v] = out[v - 1];
#pragma GCC unroll 4
        for (int v = 0; v < Vectors; ++v) {
            const V in = input[v];
            const V v3 = in - ic2[v];
            out[v] = (in + k1[v] * ic1[v]) + k2[v] * v3;
            const V next2 = (ic2[v] + a2[v] * ic1[v]) + a3[v] * v3;
            ic1[v] = b1[v] * ic1[v] + a2[v] * v3;
            ic2[v] = next2;
        }
    }

    // A step at the edge of a call of `frames` frames: band k holds frame t - k, when that is
    // one of the call's; the other bands keep their state.
    [[gnu::always_inline]] inline void edgeStep(const float* p, int t, int frames)
    {
        V s1[Vectors], s2[Vectors];
        for (int v = 0; v < Vectors; ++v) {
            s1[v] = ic1[v];
            s2[v] = ic2[v];
        }
        step(p);
        for (int v = 0; v < Vectors; ++v) {
            Mask on;
            for (int lane = 0; lane < kLanes; ++lane) {
                const int frame = t - (v + Vectors * (lane / 2)); // the frame this lane's band holds
                on[lane] = frame >= 0 && frame < frames ? -1 : 0;
            }
            ic1[v] = on ? ic1[v] : s1[v];
            ic2[v] = on ? ic2[v] : s2[v];
        }
    }

    // The last band's output, frame t - (kSlots - 1), at step t.
    [[gnu::always_inline]] inline void put(float* p, int t) const
    {
        if (t >= kSlots - 1) {
            p[2 * (t - kSlots + 1)] = out[Vectors - 1][kLanes - 2];
            p[2 * (t - kSlots + 1) + 1] = out[Vectors - 1][kLanes - 1];
        }
    }
};

template<typename V, int Vectors, typename Band>
[[gnu::always_inline]] inline void runChain(Band* const* bands, int count, float* p, int frames) noexcept
{
    using Chain = StereoChain<V, Vectors>;
    Chain chain;
    for (int v = 0; v < Vectors; ++v) {
        for (int lane = 0; lane < Chain::kLanes; ++lane) {
            const int k = v + Vectors * (lane / 2), c = lane % 2;
            chain.out[v][lane] = 0;
            if (k >= count) {
                chain.a2[v][lane] = chain.a3[v][lane] = chain.b1[v][lane] = 0;
                chain.k1[v][lane] = chain.k2[v][lane] = 0;
                chain.ic1[v][lane] = chain.ic2[v][lane] = 0;
                continue;
            }
            const Band& band = *bands[k];
            chain.a2[v][lane] = static_cast<float>(2 * band.a2);
            chain.a3[v][lane] = static_cast<float>(2 * band.a3);
            chain.b1[v][lane] = static_cast<float>(2 * band.a1 - 1);
            chain.k1[v][lane] = static_cast<float>(band.m1 * band.a1);
            chain.k2[v][lane] = static_cast<float>(band.m1 * band.a2);
            chain.ic1[v][lane] = band.ic1[c];
            chain.ic2[v][lane] = band.ic2[c];
        }
    }

    constexpr int kSlots = Chain::kSlots;
    int t = 0;
    for (const int ramp = std::min(frames, kSlots - 1); t < ramp; ++t) {
        chain.edgeStep(p + 2 * t, t, frames);
        chain.put(p, t);
    }
    if (t < frames) {
        // The steady part, where every band holds a frame: its state stays in registers.
        Chain fast = chain;
        for (; t < frames; ++t) {
            fast.step(p + 2 * t);
            p[2 * (t - kSlots + 1)] = fast.out[Vectors - 1][Chain::kLanes - 2];
            p[2 * (t - kSlots + 1) + 1] = fast.out[Vectors - 1][Chain::kLanes - 1];
        }
        chain = fast;
    }
    for (; t < frames + kSlots - 1; ++t) {
        chain.edgeStep(t < frames ? p + 2 * t : nullptr, t, frames);
        chain.put(p, t);
    }

    for (int k = 0; k < std::min(count, kSlots); ++k) {
        auto& band = *bands[k];
        const int v = Chain::vectorOf(k), lane = Chain::laneOf(k);
        for (int c = 0; c < 2; ++c) {
            band.ic1[c] = flushTiny(chain.ic1[v][lane + c]);
            band.ic2[c] = flushTiny(chain.ic2[v][lane + c]);
        }
    }
}

// Eight bands at a time, in as few vectors as they need: SSE's four lanes.
template<typename Band>
[[gnu::always_inline]] inline void runStereoSse(Band* const* bands, int count, float* p, int frames) noexcept
{
    for (int next = 0; next < count; next += 8) {
        Band* const* group = bands + next;
        const int size = std::min(8, count - next);
        switch ((size + 1) / 2) {
        case 1: runChain<Quad, 1>(group, size, p, frames); break;
        case 2: runChain<Quad, 2>(group, size, p, frames); break;
        case 3: runChain<Quad, 3>(group, size, p, frames); break;
        default: runChain<Quad, 4>(group, size, p, frames); break;
        }
    }
}

// AVX2's eight lanes, in one or two vectors: the eight bands of the player's equaliser need half
// the instructions of SSE's four vectors. The arithmetic is the same, operation for operation
// (no fused multiply-add), so both give the same bits.
template<typename Band>
[[gnu::target("avx2")]] void runStereoAvx2(Band* const* bands, int count, float* p, int frames) noexcept
{
    for (int next = 0; next < count; next += 8) {
        Band* const* group = bands + next;
        const int size = std::min(8, count - next);
        if (size <= 4)
            runChain<Oct, 1>(group, size, p, frames);
        else
            runChain<Oct, 2>(group, size, p, frames);
    }
}

} // namespace

void ParametricEqualizer::runStereoBands(Band* const* bands, int count, float* p, int frames) noexcept
{
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2)
        runStereoAvx2(bands, count, p, frames);
    else
        runStereoSse(bands, count, p, frames);
}

void ParametricEqualizer::process(float* interleaved, int frames) noexcept
{
    const int count = m_count.load(std::memory_order_relaxed);
    const int blockSize = m_blockSize.load(std::memory_order_relaxed);
    const double mixTarget = m_mix.load(std::memory_order_relaxed);
    const int channels = m_channels;

    for (int done = 0; done < frames;) {
        // While anything glides, coefficients move once per block; otherwise whole chunks run.
        bool gliding = m_mixNow != mixTarget;
        for (int b = 0; b < kMaxBands && !gliding; ++b)
            gliding = (b < count || m_bands[b].gainDb != 0.0) && !settled(m_bands[b], b < count);
        const int n = std::min({gliding ? blockSize : kChunk, frames - done, kChunk});
        float* block = interleaved + static_cast<std::ptrdiff_t>(done) * channels;
        const double amount = 1.0 - std::exp(-n / (kGlideSeconds * m_sampleRate));

        if (m_mixNow != mixTarget) {
            m_mixNow += (mixTarget - m_mixNow) * amount;
            if (std::abs(mixTarget - m_mixNow) < 1e-4)
                m_mixNow = mixTarget;
        }
        const bool blend = m_mixNow < 1.0;
        if (blend)
            std::copy(block, block + n * channels, m_dry.begin());

        std::array<Band*, kMaxBands> running;
        int runs = 0;
        for (int b = 0; b < kMaxBands; ++b) {
            Band& band = m_bands[b];
            const bool inChain = b < count;
            // Bands beyond the count glide to flat before they leave the chain.
            if ((!inChain && band.gainDb == 0.0) || glide(band, inChain, amount))
                bypass(band);
            else
                running[static_cast<std::size_t>(runs++)] = &band;
        }
        if (channels == 2) {
            runStereoBands(running.data(), runs, block, n);
        } else {
            for (int next = 0; next < runs; ++next)
                run(*running[static_cast<std::size_t>(next)], block, n);
        }

        if (blend) {
            const float wet = static_cast<float>(m_mixNow);
            for (int i = 0; i < n * channels; ++i)
                block[i] = m_dry[i] + (block[i] - m_dry[i]) * wet;
        }
        done += n;
    }
}

} // namespace zedaz::audio
