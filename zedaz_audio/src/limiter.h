#pragma once
// A look-ahead peak limiter for interleaved float audio. Levels up to the threshold pass
// unchanged; above it, peaks are bent softly toward the output ceiling, which the output never
// exceeds. The gain is planned over a look-ahead window, so it is already down when a peak
// arrives, and released smoothly afterwards. Adds latencyFrames() of delay.

#include <atomic>
#include <vector>

namespace zedaz::audio {

class Limiter
{
public:
    Limiter();

    // Setters: a value outside -60 .. 0 dB is ignored with a logged warning (false).
    bool setThreshold(float db);
    bool setCeiling(float db);
    float threshold() const { return m_thresholdDb.load(); }
    float ceiling() const { return m_ceilingDb.load(); }

    void prepare(double sampleRate, int channels);
    void reset();
    void process(float* interleaved, int frames) noexcept;
    int latencyFrames() const { return m_lookahead - 1; }

private:
    double requiredGain(double peak, double thresholdDb, double ceilingDb) const noexcept;

    std::atomic<float> m_thresholdDb{0.0f};
    std::atomic<float> m_ceilingDb{0.0f};
    double m_sampleRate = 44100;
    int m_channels = 2;
    int m_lookahead = 1;
    double m_release = 0;

    // Audio thread state, sized in prepare().
    std::vector<float> m_delay;     // m_lookahead frames of input
    std::vector<double> m_smooth;   // the last m_lookahead envelope values (box filter)
    std::vector<double> m_minValue; // monotonic queue for the sliding minimum
    std::vector<long long> m_minIndex;
    int m_minHead = 0;
    int m_minSize = 0;
    double m_smoothSum = 0;
    double m_envelope = 1;
    long long m_index = 0;
};

} // namespace zedaz::audio
