#pragma once
// EBU R 128 measurement of a file as the engine plays it: integrated loudness by libebur128 and
// true peak by the oversampling of ITU-R BS.1770-4, the file decoded block by block by the engine's own decoders, so memory does
// not grow with the file's length (the loudness is gated over a histogram). A mono file counts
// as played on both sides; of more channels, the front pair that the engine plays. Files are
// only ever opened for reading. Any thread; blocking.

#include <QString>

#include <atomic>
#include <optional>

namespace zedaz::audio {

struct LoudnessMeasurement
{
    double integratedLufs = 0; // -infinity for a file of silence
    double truePeakDb = 0;     // dBTP; -infinity for a file of silence
    double seconds = 0;        // how much sound was measured
};

// Measures the file at `path`. None when `cancelled` was set meanwhile; throws EngineError
// (one line, with the file's name) when the file cannot be opened or holds no sound that
// decodes.
std::optional<LoudnessMeasurement> measureLoudness(const QString& path, const std::atomic<bool>* cancelled = nullptr);

} // namespace zedaz::audio
