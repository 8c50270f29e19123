#pragma once
// A look-ahead peak limiter for interleaved float audio. Levels up to the threshold pass
// unchanged; above it, peaks are bent softly toward the output ceiling, which the output never
// exceeds. The gain is planned over a look-ahead window, so it is already down when a peak
// arrives, and released smoothly afterwards. Adds latencyFrames() of delay.
//
// The gain is planned per group of kGroup frames: the gain the group's highest peak needs (the
// lowest any of its frames needs, since the knee's gain falls as peaks rise), held over the
// look-ahead window plus one group, released, and averaged over the window. The gain of every
// frame is interpolated between two consecutive averages, both of which are at most what that
// frame needs, so the ceiling holds exactly (a final clamp absorbs only rounding).

#include <array>
#include <atomic>
#include <vector>

namespace zedaz::audio {

class Limiter
{
public:
    static constexpr int kGroup = 16;

    Limiter();

    // Setters: a value outside -60 .. 0 dB is ignored with a logged warning (false).
    bool setThreshold(float db);
    bool setCeiling(float db);
    float threshold() const { return m_thresholdDb.load(); }
    float ceiling() const { return m_ceilingDb.load(); }

    void prepare(double sampleRate, int channels);
    void reset();
    void process(float* interleaved, int frames) noexcept;
    int latencyFrames() const { return m_delayFrames; }

private:
    void finishGroup(double required) noexcept;

    std::atomic<float> m_thresholdDb{0.0f};
    std::atomic<float> m_ceilingDb{0.0f};
    double m_sampleRate = 44100;
    int m_channels = 2;
    int m_window = 1;      // look-ahead in groups
    double m_perWindow = 1; // 1 / m_window
    int m_delayFrames = 1; // (window + 1) groups
    double m_release = 0;  // per group

    // Audio thread state, sized in prepare().
    std::vector<float> m_delay;      // m_delayFrames frames of input
    int m_delayAt = 0;
    struct Held
    {
        double required = 1;
        long long group = 0;
    };
    std::vector<Held> m_held;        // ring: the groups of the last window + 1 that can be their minimum
    int m_heldFirst = 0;
    int m_heldCount = 0;
    std::vector<double> m_envelope;  // the last window envelope values
    int m_envelopeAt = 0;
    double m_envelopeSum = 0;        // of m_envelope
    int m_belowOne = 0;              // values in m_envelope below 1
    double m_envelopeNow = 1;
    float m_groupPeak = 0;           // the highest peak of the group being filled
    int m_groupFill = 0;
    std::array<double, 4> m_average{}; // averaged gains by group number modulo 4
    long long m_groups = 0;            // groups completed
    long long m_frames = 0;            // frames taken in
};

} // namespace zedaz::audio
