// The output filters on their own: the peaking equaliser's gain at each band centre, its
// bit-exact flat state, parameter ranges, and the limiter's ceiling and transparency.
#include "limiter.h"
#include "parametric_equalizer.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

namespace zedaz::audio {
namespace {

// Synthetic tones and noise are run through the equaliser and the limiter in place, and the result
// is compared with the input, a level or a reference. Signals are interleaved stereo, so a frame
// index is doubled to reach its sample, and process() takes a frame count. The equaliser tests
// share a fixture that GoogleTest builds anew for each test, while the limiter tests make their
// own objects. Both filters carry state from call to call, which is why a signal may be fed in
// pieces and why settling time matters.
constexpr int kRate = 44100;
constexpr float kCentres[] = {63, 160, 400, 1000, 2500, 6300, 12000, 16000};

std::vector<float> sine(double hz, double seconds, double amplitude)
{
    std::vector<float> out(static_cast<std::size_t>(seconds * kRate) * 2);
    for (std::size_t i = 0; i < out.size() / 2; ++i)
        out[2 * i] = out[2 * i + 1] = static_cast<float>(amplitude * std::sin(2 * std::numbers::pi * hz * i / kRate));
    return out;
}

// The fixed seed makes a failure repeatable. Left and right get separate draws, so a mix-up of
// channels would show, unlike with sine().
std::vector<float> noise(double seconds, double amplitude, unsigned seed = 7)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    std::vector<float> out(static_cast<std::size_t>(seconds * kRate) * 2);
    for (float& v : out)
        v = static_cast<float>(amplitude) * uniform(random);
    return out;
}

// Mean square over both channels from fromFrame to the end, in dB: a sine of amplitude 0.1 has
// mean square 0.005, so -23 dB. fromFrame must lie before the end, or the unsigned subtraction
// gives zero or wraps.
double rmsDb(const std::vector<float>& x, std::size_t fromFrame)
{
    double sum = 0;
    for (std::size_t i = fromFrame * 2; i < x.size(); ++i)
        sum += double(x[i]) * x[i];
    return 10 * std::log10(sum / double(x.size() - fromFrame * 2));
}

struct Equalizer : ::testing::Test
{
    Equalizer()
    {
        eq.prepare(kRate, 2);
        eq.setBandCount(8);
        for (int i = 0; i < 8; ++i)
            eq.setBandFrequency(i, kCentres[i]);
    }
    ParametricEqualizer eq;
};

TEST_F(Equalizer, EachBandRaisesOrLowersATonAtItsCentreByItsGain)
{
    // Peaking filters have exactly their gain at the centre; 0.05 dB covers the measurement.
    for (int band = 0; band < 8; ++band) {
        // +12 dB and -12 dB.
        for (float gain : {3.981f, 0.251f}) {
            SCOPED_TRACE("band " + std::to_string(band) + " gain " + std::to_string(gain));
            eq.reset();
            for (int i = 0; i < 8; ++i)
                eq.setBandGain(i, i == band ? gain : 1.0f);
            auto signal = sine(kCentres[band], 1.0, 0.1);
            // Measuring from 0.5 s on leaves out the gain glide and the filters' run-in. The
            // centres are whole hertz, so the remaining half second holds whole half-periods and
            // the mean square has no cut-off remainder.
            const double in = rmsDb(signal, kRate / 2);
            eq.process(signal.data(), static_cast<int>(signal.size() / 2));
            EXPECT_NEAR(rmsDb(signal, kRate / 2) - in, 20 * std::log10(gain), 0.05);
        }
    }
}

TEST_F(Equalizer, FlatIsBitExactAlsoAfterAChangeHasGlidedBack)
{
    const auto input = noise(0.5, 0.5);
    auto output = input;
    eq.process(output.data(), static_cast<int>(output.size() / 2));
    EXPECT_EQ(output, input);

    eq.setBandGain(3, 2.0f);
    auto changed = input;
    eq.process(changed.data(), static_cast<int>(changed.size() / 2));
    EXPECT_NE(changed, input);
    eq.setBandGain(3, 1.0f);
    // This pass takes up the glide back to 1 and the filters' ringing, so its output is not
    // compared; the pass after it must be exact.
    auto settling = input;
    eq.process(settling.data(), static_cast<int>(settling.size() / 2));
    auto settled = input;
    eq.process(settled.data(), static_cast<int>(settled.size() / 2));
    EXPECT_EQ(settled, input);
}

TEST_F(Equalizer, AGainChangeGlidesWithoutAStep)
{
    auto signal = sine(1000, 0.6, 0.1);
    const int half = kRate / 4;
    eq.process(signal.data(), half);
    // The tone ends at amplitude 0.4, where neighbouring samples differ by at most 0.057; with 5 %
    // margin the limit is 0.060.
    eq.setBandGain(3, 4.0f);
    eq.process(signal.data() + 2 * half, static_cast<int>(signal.size() / 2) - half);
    // A sine of amplitude a never moves more than a * 2 pi f / rate between samples.
    const double limit = 4 * 0.1 * 2 * std::numbers::pi * 1000 / kRate * 1.05;
    for (std::size_t i = 1; i < signal.size() / 2; ++i)
        ASSERT_LT(std::abs(signal[2 * i] - signal[2 * (i - 1)]), limit) << "at frame " << i;
}

// The cookbook's peaking biquad in double, direct form: the reference the equaliser's float
// filters are held to.
struct ReferenceBand
{
    // Coefficients already divided by a0. The histories below are indexed by channel.
    double b0, b1, b2, a1, a2;
    std::array<double, 2> x1{}, x2{}, y1{}, y2{};

    // At the centre the response is (alpha * a) / (alpha / a) = a * a, hence the square root of
    // the gain. The gain must be above 0 and hz below half the rate, or a division by zero
    // follows.
    ReferenceBand(double hz, double gain, double octaves)
    {
        const double w0 = 2 * std::numbers::pi * hz / kRate;
        const double alpha = std::sin(w0) * std::sinh(std::numbers::ln2 / 2 * octaves * w0 / std::sin(w0));
        const double a = std::sqrt(gain);
        const double a0 = 1 + alpha / a;
        b0 = (1 + alpha * a) / a0;
        b1 = a1 = -2 * std::cos(w0) / a0;
        b2 = (1 - alpha * a) / a0;
        a2 = (1 - alpha / a) / a0;
    }

    double step(double x, int c)
    {
        const double y = b0 * x + b1 * x1[c] + b2 * x2[c] - a1 * y1[c] - a2 * y2[c];
        // The older value moves first; the other order would lose it.
        x2[c] = x1[c];
        x1[c] = x;
        y2[c] = y1[c];
        y1[c] = y;
        return y;
    }
};

// The player's levels over noise with a strong low tone (where float filters lose precision
// first): within float rounding of the double reference, and the same to the bit however the
// signal is cut into calls (each call fills and drains the bands' pipeline exactly).
TEST_F(Equalizer, MatchesTheDoubleCookbookFilterAndAnyBlockingGivesTheSameBits)
{
    // Hundredths of a decibel: 300 is +3 dB, a gain of 10^0.15 = 1.41.
    const int levelsMb[] = {300, 200, 0, -200, 100, 1200, 400, -1200};
    std::vector<ReferenceBand> reference;
    std::array<float, 8> gains{};
    for (int b = 0; b < 8; ++b) {
        gains[static_cast<std::size_t>(b)] = std::pow(10.0f, levelsMb[b] / 2000.0f);
        // At gain 1 numerator and denominator are equal and the band passes its input through, so
        // the reference can leave it out.
        if (levelsMb[b] != 0)
            reference.emplace_back(kCentres[b], double(gains[static_cast<std::size_t>(b)]), 1.0);
    }
    // The reference has its full gains from the first sample and the error is summed from there,
    // so a glide would count as error.
    eq.snapGains(gains.data(), 8);
    auto input = noise(2.0, 0.4);
    const auto low = sine(50, 2.0, 0.4);
    for (std::size_t i = 0; i < input.size(); ++i)
        input[i] += low[i];

    auto whole = input;
    eq.process(whole.data(), static_cast<int>(whole.size() / 2));
    double error = 0, energy = 0;
    for (std::size_t i = 0; i < input.size(); ++i) {
        double y = input[i];
        for (ReferenceBand& band : reference)
            y = band.step(y, static_cast<int>(i % 2));
        error += (whole[i] - y) * (whole[i] - y);
        energy += y * y;
    }
    // Error energy below 1e-10 of the signal's, an RMS error of one part in 100,000.
    EXPECT_LT(10 * std::log10(error / energy), -100.0);

    // A second equaliser with the same setup, because eq still holds the history of the whole run.
    ParametricEqualizer cut;
    cut.prepare(kRate, 2);
    cut.setBandCount(8);
    for (int b = 0; b < 8; ++b)
        cut.setBandFrequency(b, kCentres[b]);
    cut.snapGains(gains.data(), 8);
    auto pieces = input;
    for (std::size_t at = 0, k = 0; at < pieces.size() / 2; ++k) {
        // Sizes stay within 1 to 700 and wrap round: k = 18 gives 667, k = 19 gives 4. The last
        // piece is cut to what remains.
        const auto n = std::min<std::size_t>(pieces.size() / 2 - at, 1 + k * 37 % 700); // 1, 38, 75, ...
        cut.process(pieces.data() + 2 * at, static_cast<int>(n));
        at += n;
    }
    EXPECT_EQ(pieces, whole);
}

TEST_F(Equalizer, ValuesOutsideTheirRangeAreIgnored)
{
    EXPECT_FALSE(eq.setBandCount(0));
    EXPECT_FALSE(eq.setBandCount(65));
    EXPECT_FALSE(eq.setBandGain(0, 4.01f));
    EXPECT_FALSE(eq.setBandGain(0, -0.1f));
    // NaN compares false with everything, so a check for "below minimum or above maximum" alone
    // would let it through.
    EXPECT_FALSE(eq.setBandGain(0, std::nanf("")));
    EXPECT_FALSE(eq.setBandGain(64, 1.0f));
    EXPECT_FALSE(eq.setBandFrequency(0, 9.0f));
    EXPECT_FALSE(eq.setBandFrequency(0, 24001.0f));
    EXPECT_FALSE(eq.setBandWidth(0, 0.05f));
    EXPECT_FALSE(eq.setMix(1.5f));
    EXPECT_FALSE(eq.setBlockSize(48));
    EXPECT_FALSE(eq.setBlockSize(8192));
    // The refused calls must have left the earlier values in place; this has to be read before the
    // accepted calls below change band 0.
    EXPECT_EQ(eq.bandCount(), 8);
    EXPECT_EQ(eq.bandGain(0), 1.0f);
    EXPECT_EQ(eq.bandFrequency(0), 63.0f);
    EXPECT_TRUE(eq.setBandGain(0, 0.0f));
    EXPECT_TRUE(eq.setBandGain(0, 4.0f));
    EXPECT_TRUE(eq.setBlockSize(4096));

    Limiter limiter;
    EXPECT_FALSE(limiter.setThreshold(0.5f));
    EXPECT_FALSE(limiter.setCeiling(-61.0f));
    EXPECT_TRUE(limiter.setCeiling(-60.0f));
    EXPECT_EQ(limiter.threshold(), 0.0f);
}

struct LimiterCase
{
    const char* name;
    std::vector<float> signal;
};

TEST(LimiterTest, OutputNeverExceedsTheCeilingWithFifteenDecibelsOfAmplify)
{
    const float amplify = std::pow(10.0f, 1500.0f / 2000.0f);
    std::vector<float> clicks(static_cast<std::size_t>(kRate) * 2, 0.0f);
    // The odd step alternates even and odd indices, so single-sample clicks of +1 on the left take
    // turns with -1 on the right.
    for (std::size_t i = 1000; i < clicks.size(); i += 9001)
        clicks[i] = (i % 2 ? -1.0f : 1.0f);
    const LimiterCase cases[] = {
        {"sine 1 kHz", sine(1000, 1.0, 1.0)},
        {"sine 40 Hz", sine(40, 1.0, 1.0)},
        {"noise", noise(1.0, 1.0)},
        {"isolated clicks", clicks},
    };
    const float ceiling = std::pow(10.0f, -0.5f / 20.0f);
    for (const LimiterCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new limiter for each signal, so no gain reduction or delayed audio carries over.
        Limiter limiter;
        limiter.prepare(kRate, 2);
        limiter.setThreshold(-1.0f);
        limiter.setCeiling(-0.5f);
        auto signal = c.signal;
        // A gain of 5.62 puts full-scale peaks far above the ceiling of 0.944.
        for (float& v : signal)
            v *= amplify;
        // Uneven block sizes, as a device asks for them.
        for (std::size_t at = 0; at < signal.size() / 2;) {
            // 333, 666, 1332, 964 frames and so on, at most 2032.
            const int n = static_cast<int>(std::min<std::size_t>(signal.size() / 2 - at, 333 + at % 1700));
            limiter.process(signal.data() + 2 * at, n);
            at += static_cast<std::size_t>(n);
        }
        float peak = 0;
        for (float v : signal)
            peak = std::max(peak, std::abs(v));
        EXPECT_LE(peak, ceiling);
        // The planned gain alone keeps peaks below the ceiling; the final clamp never acts.
        EXPECT_LT(peak, ceiling * 0.9999f);
        EXPECT_GT(peak, 0.9f * ceiling) << "it limits, it does not mute";
    }
}

TEST(LimiterTest, BelowTheThresholdTheSignalOnlyComesLater)
{
    Limiter limiter;
    limiter.prepare(kRate, 2);
    limiter.setThreshold(-1.0f);
    limiter.setCeiling(-0.5f);
    // Peaks of 0.8 stay under the threshold of -1 dB, which is 0.891, so the gain stays at 1 and
    // samples can be compared exactly.
    const auto input = noise(0.3, 0.8);
    auto output = input;
    limiter.process(output.data(), static_cast<int>(output.size() / 2));
    const std::size_t delay = static_cast<std::size_t>(limiter.latencyFrames()) * 2;
    // The last latencyFrames() of input are still inside the limiter when the call returns, so
    // they are not compared. Adding the delay to i avoids an unsigned wrap.
    for (std::size_t i = 0; i + delay < input.size(); ++i)
        ASSERT_EQ(output[i + delay], input[i]) << "at " << i;
}

} // namespace
} // namespace zedaz::audio
