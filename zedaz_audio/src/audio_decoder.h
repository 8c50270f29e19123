#pragma once
// The decoders behind a source: one file turned into interleaved float frames at the file's own
// rate and channel count. libFLAC reads FLAC; libsndfile reads WAV, MP3 (through mpg123) and Ogg
// Vorbis (libvorbisfile); FFmpeg (libavformat and libavcodec) reads everything else: AAC and ALAC
// in M4A/MP4, raw AAC, Opus, WMA. Measured on 5-minute files (CPU time to decode): FLAC libFLAC
// 0.29-0.31 s, libsndfile 0.31-0.37 s (the same libFLAC, 13 % of it libsndfile's copy and
// conversion), FFmpeg 0.32-0.40 s (its demuxer alone 0.09 s: it scans the stream for frame
// headers); MP3 libsndfile 0.32-0.37 s (mpg123 is 92 % of it), FFmpeg 0.25-0.31 s; Ogg Vorbis
// libsndfile 0.59-0.64 s, FFmpeg 0.25-0.27 s; Opus libsndfile 1.05 s, FFmpeg 0.77-0.82 s, libopus
// (through FFmpeg) 1.16 s. MP3 and Vorbis stay on libsndfile all the same, for exactness: mpg123
// reports an MP3's trimmed length
// (FFmpeg's includes the padding, and a file with bytes after its frames gets a length guessed
// from the bitrate) and seeks frame-exact; FFmpeg 5.1 cuts 128 frames too many off the end of
// some Vorbis files (a tone of 44,100 frames decodes to 43,972), which would be a gap in a joint.
// FFmpeg also trims what encoders add at either end (MP3 LAME/Xing header, the MP4 edit list, Opus
// pre-skip and end trim), and the iTunSMPB tag is honoured on top, so a decoded file holds exactly
// the frames that were encoded and two files cut from one recording join without a gap.
//
// A decoder is used by one thread at a time (the source's worker after open()).

#include <QString>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zedaz::audio::detail {

// A file read whole into memory, as the decoders' virtual I/O sees it.
struct MemoryFile
{
    std::vector<char> bytes;
    std::int64_t position = 0;
};

// Decoded frames that did not fit into the read that decoded them; the next reads hand them out
// first. A decoder writes a frame that fits straight into the caller's buffer instead.
struct SpareFrames
{
    std::vector<float> samples;
    std::size_t at = 0;
    std::size_t frames = 0;

    bool empty() const { return at == frames; }
    void clear() { at = frames = 0; }
    // Room for `n` frames of `channels` samples, to be written now and handed out from the start.
    float* fill(std::size_t n, int channels)
    {
        samples.resize(n * static_cast<std::size_t>(channels));
        at = 0;
        frames = n;
        return samples.data();
    }
    // Copies as many as fit of `room` frames into `out`; how many.
    std::size_t takeInto(float* out, std::size_t room, int channels)
    {
        const std::size_t n = std::min(room, frames - at);
        const auto ch = static_cast<std::size_t>(channels);
        std::copy(samples.begin() + static_cast<std::ptrdiff_t>(at * ch),
                  samples.begin() + static_cast<std::ptrdiff_t>((at + n) * ch), out);
        at += n;
        return n;
    }
};

class Decoder
{
public:
    virtual ~Decoder() = default;

    int sampleRate() const { return m_rate; }
    int channels() const { return m_channels; }
    // Length in seconds; 0 when the file does not say.
    double lengthSeconds() const { return m_lengthSeconds; }
    // Which library decodes the file ("libsndfile", "FFmpeg aac", ...), for logs and tests.
    const std::string& name() const { return m_name; }

    // Up to `frames` interleaved frames of channels() samples; 0 at the end (or after an error
    // that ends the file).
    virtual std::size_t read(float* out, std::size_t frames) = 0;
    // Moves to `frame` (at the file's rate); false when the file cannot seek there.
    virtual bool seek(std::int64_t frame) = 0;

protected:
    int m_rate = 0;
    int m_channels = 0;
    double m_lengthSeconds = 0;
    std::string m_name;
};

// Which decoder a file goes to: libFLAC for .flac, libsndfile for .wav, .mp3 and .ogg, FFmpeg
// otherwise. A file that libFLAC does not read is tried with libsndfile, and one that libsndfile
// does not read with FFmpeg.
enum class DecoderKind { Flac, Sndfile, Ffmpeg };
DecoderKind decoderFor(const QString& path);

// Open `path` (or `memory`, when given, which must outlive the decoder). Throw EngineError
// with the file's name and the decoder's reason.
std::unique_ptr<Decoder> openFlac(const std::string& path, MemoryFile* memory);
std::unique_ptr<Decoder> openSndfile(const std::string& path, MemoryFile* memory);
std::unique_ptr<Decoder> openFfmpeg(const std::string& path, MemoryFile* memory);
// The decoder decoderFor() names, then libsndfile and FFmpeg for a file that it does not read (a
// WAV of another codec, an MP3 that mpg123 rejects, a .flac that holds something else). Throws
// EngineError with the reasons.
std::unique_ptr<Decoder> openDecoder(const QString& path, MemoryFile* memory);

} // namespace zedaz::audio::detail
