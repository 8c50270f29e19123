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
        band.x1 = band.x2 = band.y1 = band.y2 = {};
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
// coefficients" (the Audio EQ Cookbook), with the bandwidth given in octaves.
void ParametricEqualizer::design(Band& band) noexcept
{
    band.designed = true;
    const double nyquistGuard = 0.49 * m_sampleRate;
    const double f0 = std::min(std::exp2(band.logFrequency), nyquistGuard);
    const double w0 = 2.0 * std::numbers::pi * f0 / m_sampleRate;
    const double sinW0 = std::sin(w0);
    const double cosW0 = std::cos(w0);
    const double alpha = sinW0 * std::sinh(std::numbers::ln2 / 2.0 * band.octaves * w0 / sinW0);
    const double a = std::pow(10.0, band.gainDb / 40.0);
    const double a0 = 1.0 + alpha / a;
    band.b0 = (1.0 + alpha * a) / a0;
    band.b1 = (-2.0 * cosW0) / a0;
    band.b2 = (1.0 - alpha * a) / a0;
    band.a1 = (-2.0 * cosW0) / a0;
    band.a2 = (1.0 - alpha / a) / a0;
}

namespace {

// Both channels of a stereo frame in one register pair.
typedef double Pair __attribute__((vector_size(16)));

} // namespace

void ParametricEqualizer::run(Band& band, float* interleaved, int frames) noexcept
{
    const int channels = m_channels;
    if (channels == 2) {
        // Direct form I with the feedback of y[n-1] last, so the recursion's critical path is
        // one multiply and one subtraction per frame.
        const Pair b0 = {band.b0, band.b0}, b1 = {band.b1, band.b1}, b2 = {band.b2, band.b2};
        const Pair a1 = {band.a1, band.a1}, a2 = {band.a2, band.a2};
        Pair x1 = {band.x1[0], band.x1[1]}, x2 = {band.x2[0], band.x2[1]};
        Pair y1 = {band.y1[0], band.y1[1]}, y2 = {band.y2[0], band.y2[1]};
        float* p = interleaved;
        for (int i = 0; i < frames; ++i, p += 2) {
            const Pair x = {p[0], p[1]};
            const Pair feedForward = b0 * x + b1 * x1 + b2 * x2 - a2 * y2;
            const Pair y = feedForward - a1 * y1;
            x2 = x1;
            x1 = x;
            y2 = y1;
            y1 = y;
            p[0] = static_cast<float>(y[0]);
            p[1] = static_cast<float>(y[1]);
        }
        for (int c = 0; c < 2; ++c) {
            band.x1[c] = x1[c];
            band.x2[c] = x2[c];
            band.y1[c] = std::abs(y1[c]) < 1e-25 ? 0.0 : y1[c];
            band.y2[c] = std::abs(y2[c]) < 1e-25 ? 0.0 : y2[c];
        }
        return;
    }
    for (int c = 0; c < channels; ++c) {
        double x1 = band.x1[c], x2 = band.x2[c], y1 = band.y1[c], y2 = band.y2[c];
        const double b0 = band.b0, b1 = band.b1, b2 = band.b2, a1 = band.a1, a2 = band.a2;
        float* p = interleaved + c;
        for (int i = 0; i < frames; ++i, p += channels) {
            const double x = *p;
            const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
            x2 = x1;
            x1 = x;
            y2 = y1;
            y1 = y;
            *p = static_cast<float>(y);
        }
        // Keep denormals out of the recursion once the signal has died away.
        auto tiny = [](double& v) { if (std::abs(v) < 1e-25) v = 0; };
        tiny(y1);
        tiny(y2);
        band.x1[c] = x1;
        band.x2[c] = x2;
        band.y1[c] = y1;
        band.y2[c] = y2;
    }
}

// A skipped band is flat. Any history whose inputs equal its outputs makes a flat biquad pass
// its input exactly (b1 = a1 and b2 = a2), so it can resume from a zero history without a step.
void ParametricEqualizer::bypass(Band& band) noexcept
{
    band.x1 = band.x2 = band.y1 = band.y2 = {};
}

namespace {

struct StereoBiquad
{
    Pair b0, b1, b2, a1, a2, x1, x2, y1, y2;

    Pair step(Pair x)
    {
        const Pair feedForward = b0 * x + b1 * x1 + b2 * x2 - a2 * y2;
        const Pair y = feedForward - a1 * y1;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
};

} // namespace

namespace {

template<typename Band>
StereoBiquad loadBiquad(const Band& b)
{
    return StereoBiquad{{b.b0, b.b0}, {b.b1, b.b1}, {b.b2, b.b2}, {b.a1, b.a1}, {b.a2, b.a2},
                        {b.x1[0], b.x1[1]}, {b.x2[0], b.x2[1]}, {b.y1[0], b.y1[1]}, {b.y2[0], b.y2[1]}};
}

template<typename Band>
void saveBiquad(const StereoBiquad& s, Band& b)
{
    for (int c = 0; c < 2; ++c) {
        b.x1[c] = s.x1[c];
        b.x2[c] = s.x2[c];
        b.y1[c] = std::abs(s.y1[c]) < 1e-25 ? 0.0 : s.y1[c];
        b.y2[c] = std::abs(s.y2[c]) < 1e-25 ? 0.0 : s.y2[c];
    }
}

void store(float* p, Pair y)
{
    p[0] = static_cast<float>(y[0]);
    p[1] = static_cast<float>(y[1]);
}

} // namespace

// Two or three bands in one pass, each one frame behind the one before: their recursions are
// independent, so they run side by side instead of one after the other.
void ParametricEqualizer::runPair(Band& first, Band& second, float* p, int frames) noexcept
{
    if (frames <= 0)
        return;
    StereoBiquad a = loadBiquad(first);
    StereoBiquad b = loadBiquad(second);
    Pair carried = a.step(Pair{p[0], p[1]});
    for (int i = 1; i < frames; ++i, p += 2) {
        const Pair fromFirst = a.step(Pair{p[2], p[3]});
        store(p, b.step(carried));
        carried = fromFirst;
    }
    store(p, b.step(carried));
    saveBiquad(a, first);
    saveBiquad(b, second);
}

void ParametricEqualizer::runTriple(Band& first, Band& second, Band& third, float* p, int frames) noexcept
{
    if (frames < 2) {
        run(first, p, frames);
        run(second, p, frames);
        run(third, p, frames);
        return;
    }
    StereoBiquad a = loadBiquad(first);
    StereoBiquad b = loadBiquad(second);
    StereoBiquad c = loadBiquad(third);
    Pair fromA = a.step(Pair{p[0], p[1]});
    Pair fromB = b.step(fromA);
    fromA = a.step(Pair{p[2], p[3]});
    for (int i = 2; i < frames; ++i, p += 2) {
        const Pair nextA = a.step(Pair{p[4], p[5]});
        const Pair nextB = b.step(fromA);
        store(p, c.step(fromB));
        fromA = nextA;
        fromB = nextB;
    }
    store(p, c.step(fromB));
    store(p + 2, c.step(b.step(fromA)));
    saveBiquad(a, first);
    saveBiquad(b, second);
    saveBiquad(c, third);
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
        int next = 0;
        if (channels == 2) {
            auto band = [&](int k) -> Band& { return *running[static_cast<std::size_t>(k)]; };
            for (; runs - next >= 2 && runs - next != 3; next += 2)
                runPair(band(next), band(next + 1), block, n);
            if (runs - next == 3)
                runTriple(band(next), band(next + 1), band(next + 2), block, n), next += 3;
        }
        for (; next < runs; ++next)
            run(*running[static_cast<std::size_t>(next)], block, n);

        if (blend) {
            const float wet = static_cast<float>(m_mixNow);
            for (int i = 0; i < n * channels; ++i)
                block[i] = m_dry[i] + (block[i] - m_dry[i]) * wet;
        }
        done += n;
    }
}

} // namespace zedaz::audio
