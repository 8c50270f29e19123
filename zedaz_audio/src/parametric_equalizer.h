#pragma once
// A parametric equaliser of peaking filters in series, one per band, for interleaved float
// audio. Parameters are set from any thread (atomics); the audio thread picks them up at the
// start of each block and glides to them (gain in dB, centre on a log scale, width), so no
// change clicks. A band at exactly 0 dB is skipped, so a flat equaliser is bit-exact.

#include <array>
#include <atomic>
#include <vector>

namespace zedaz::audio {

class ParametricEqualizer
{
public:
    static constexpr int kMaxBands = 64;
    static constexpr int kMaxChannels = 2;

    ParametricEqualizer();

    // Setters: a value outside the accepted range is ignored with a logged warning (false).
    bool setBandCount(int count);                // 1 .. 64
    bool setBandGain(int band, float gain);      // linear factor 0 .. 4
    bool setBandFrequency(int band, float hz);   // 10 .. 24000
    bool setBandWidth(int band, float octaves);  // bandwidth in octaves, 0.1 .. 20
    bool setMix(float mix);                      // 0 (dry) .. 1 (wet)
    bool setBlockSize(int frames);               // power of two, 32 .. 4096

    int bandCount() const { return m_count.load(); }
    float bandGain(int band) const;
    float bandFrequency(int band) const;

    // Audio thread, between two process() calls: bands 0 .. count-1 take `gains` at once,
    // without a glide (a song joined by the next one brings its own levels from its first frame).
    void snapGains(const float* gains, int count) noexcept;

    void prepare(double sampleRate, int channels);
    void reset();
    void process(float* interleaved, int frames) noexcept;

private:
    struct Band
    {
        // Targets, written by any thread.
        std::atomic<float> gain{1.0f};
        std::atomic<float> frequency{1000.0f};
        std::atomic<float> width{1.0f};
        // Audio thread: the glide and the filter.
        double gainDb = 0;
        double logFrequency = 0;
        double octaves = 1;
        bool designed = false;
        float seenGain = -1, seenFrequency = -1; // the targets' raw values last converted
        double gainTarget = 0, frequencyTarget = 0;
        double a1 = 0, a2 = 0, a3 = 0, m1 = 0; // state-variable form (design())
        std::array<float, kMaxChannels> ic1{}, ic2{}; // the two integrators' state, per channel
    };

    bool settled(Band& band, bool inChain) noexcept;
    bool glide(Band& band, bool inChain, double amount) noexcept;
    void design(Band& band) noexcept;
    void run(Band& band, float* interleaved, int frames) noexcept;
    static void runStereoBands(Band* const* bands, int count, float* interleaved, int frames) noexcept;
    static void bypass(Band& band) noexcept;

    std::array<Band, kMaxBands> m_bands;
    std::atomic<int> m_count{1};
    std::atomic<float> m_mix{1.0f};
    std::atomic<int> m_blockSize{64};
    double m_sampleRate = 44100;
    int m_channels = 2;
    double m_mixNow = 1;
    std::vector<float> m_dry;
};

} // namespace zedaz::audio
