#pragma once
// Songs of noise at a chosen loudness, written with libsndfile as 16-bit FLAC: seeded Gaussian
// white noise on both channels, which EBU R 128 measures at about 6 dB above its level in
// dBFS (K-weighting and the two channels), so a loudness can be asked for.

#include <QString>

#include <sndfile.h>

#include <cmath>
#include <random>
#include <vector>

namespace zedaz::test {

inline bool writeNoiseSong(const QString& path, double lufs, double seconds, unsigned seed = 1,
                           const QString& album = QString(), int rate = 44100)
{
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 2;
    info.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.toStdString().c_str(), SFM_WRITE, &info);
    if (!file)
        return false;
    if (!album.isEmpty())
        sf_set_string(file, SF_STR_ALBUM, album.toStdString().c_str());
    const double sigma = std::pow(10.0, (lufs - 6.0) / 20.0);
    std::mt19937 random(seed);
    std::normal_distribution<double> noise(0.0, sigma);
    const auto frames = static_cast<std::size_t>(seconds * rate);
    std::vector<float> data(frames * 2);
    for (float& sample : data)
        sample = static_cast<float>(std::clamp(noise(random), -1.0, 1.0));
    const bool ok = sf_writef_float(file, data.data(), static_cast<sf_count_t>(frames)) == sf_count_t(frames);
    sf_close(file);
    return ok;
}

} // namespace zedaz::test
