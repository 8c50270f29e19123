#pragma once
// Signal helpers for the audio tests: tone files written with libsndfile, offline renders,
// and measurements of level and frequency on interleaved stereo frames.

#include "audio_engine.h"

#include <QString>

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace zedaz::test {

// Writes a sine tone file; `format` is a libsndfile major|minor format.
inline bool writeTone(const QString& path, double hz, double seconds, int rate, int channels, double amplitude,
                      int format = SF_FORMAT_WAV | SF_FORMAT_FLOAT)
{
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* file = sf_open(path.toStdString().c_str(), SFM_WRITE, &info);
    if (!file)
        return false;
    const auto frames = static_cast<std::size_t>(seconds * rate);
    std::vector<float> data(frames * static_cast<std::size_t>(channels));
    for (std::size_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            data[i * channels + c] = static_cast<float>(amplitude * std::sin(2 * std::numbers::pi * hz * i / rate));
    const bool ok = sf_writef_float(file, data.data(), static_cast<sf_count_t>(frames)) == sf_count_t(frames);
    sf_close(file);
    return ok;
}

inline std::vector<float> renderOffline(audio::Engine& engine, double seconds)
{
    std::vector<float> out(static_cast<std::size_t>(seconds * engine.sampleRate()) * 2);
    engine.render(out.data(), static_cast<int>(out.size() / 2));
    return out;
}

// RMS level in dBFS of one channel over frames [from, to).
inline double levelDb(const std::vector<float>& stereo, int channel, std::size_t from, std::size_t to)
{
    to = std::min(to, stereo.size() / 2);
    double sum = 0;
    for (std::size_t i = from; i < to; ++i)
        sum += double(stereo[2 * i + channel]) * stereo[2 * i + channel];
    return 10.0 * std::log10(std::max(sum / double(std::max<std::size_t>(1, to - from)), 1e-30));
}

// Frequency of a steady tone on one channel from its rising zero crossings (interpolated).
inline double frequencyHz(const std::vector<float>& stereo, int channel, int rate, std::size_t from, std::size_t to)
{
    to = std::min(to, stereo.size() / 2);
    double first = -1, last = -1;
    int crossings = 0;
    for (std::size_t i = from + 1; i < to; ++i) {
        const double a = stereo[2 * (i - 1) + channel], b = stereo[2 * i + channel];
        if (a < 0 && b >= 0) {
            const double t = double(i - 1) + a / (a - b);
            if (first < 0)
                first = t;
            last = t;
            ++crossings;
        }
    }
    return crossings < 2 ? 0.0 : (crossings - 1) * rate / (last - first);
}

inline float peak(const std::vector<float>& stereo)
{
    float p = 0;
    for (float v : stereo)
        p = std::max(p, std::abs(v));
    return p;
}

} // namespace zedaz::test
