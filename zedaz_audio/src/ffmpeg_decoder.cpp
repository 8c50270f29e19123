// The FFmpeg decoder: MP3, AAC and ALAC in M4A/MP4, raw AAC (ADTS), Opus, WMA and whatever else
// libavformat opens. One thread (no frame threads: a song decodes far faster than it plays).
//
// Exact length. libavformat and libavcodec trim the encoder's delay and padding where the
// container says how much: the LAME/Xing header of an MP3 (start and end), the MP4 edit list
// (start), Opus pre-skip and the end granule. On top of that:
// - an MP4 file plays no further than its track's duration (the edit list's end, which
//   libavformat reports but does not cut);
// - an iTunSMPB tag ("0 priming padding count") cuts the end at `count` frames, and for an MP3
//   without a LAME header that libavformat used, also skips `priming` frames at the start.
// Positions count frames from the first one kept; a seek lands on its frame by decoding from a
// packet 0.3 s before it and dropping what lies before the target (as the packets' timestamps
// tell it: exact for MP4, Ogg and CBR MP3, as close as the seek table for VBR MP3).
#include "audio_decoder.h"
#include "audio_error.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
}

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <mutex>
#include <optional>

namespace zedaz::audio::detail {

namespace {

constexpr int kIoBufferBytes = 1 << 16;
constexpr int kMaxBadPackets = 64; // damaged packets in a row before the file counts as ended
constexpr double kPrerollSeconds = 0.3; // decoded and dropped before a seek's target

std::string avError(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

int readMemory(void* opaque, std::uint8_t* buffer, int size)
{
    auto* m = static_cast<MemoryFile*>(opaque);
    const std::int64_t left = static_cast<std::int64_t>(m->bytes.size()) - m->position;
    if (left <= 0)
        return AVERROR_EOF;
    const int n = static_cast<int>(std::min<std::int64_t>(size, left));
    std::memcpy(buffer, m->bytes.data() + m->position, static_cast<std::size_t>(n));
    m->position += n;
    return n;
}

std::int64_t seekMemory(void* opaque, std::int64_t offset, int whence)
{
    auto* m = static_cast<MemoryFile*>(opaque);
    const auto size = static_cast<std::int64_t>(m->bytes.size());
    if (whence & AVSEEK_SIZE)
        return size;
    whence &= ~AVSEEK_FORCE;
    std::int64_t next = offset;
    if (whence == SEEK_CUR)
        next = m->position + offset;
    else if (whence == SEEK_END)
        next = size + offset;
    else if (whence != SEEK_SET)
        return AVERROR(EINVAL);
    if (next < 0)
        return AVERROR(EINVAL);
    m->position = std::min(next, size);
    return m->position;
}

// iTunSMPB: " 00000000 00000840 000001CA 00000000003F31F6 ..." (zero, priming, padding, count).
struct Smpb
{
    std::int64_t priming = 0;
    std::int64_t count = 0;
};

std::optional<Smpb> readSmpb(const AVDictionary* metadata)
{
    const AVDictionaryEntry* entry = nullptr;
    while ((entry = av_dict_get(metadata, "", entry, AV_DICT_IGNORE_SUFFIX))) {
        // MP4 files name it plainly; ID3 comments carry it as a description ("comment-iTunSMPB").
        if (!std::strstr(entry->key, "iTunSMPB") && !std::strstr(entry->key, "itunsmpb"))
            continue;
        unsigned long long zero = 0, priming = 0, padding = 0, count = 0;
        if (std::sscanf(entry->value, " %llx %llx %llx %llx", &zero, &priming, &padding, &count) == 4 && count > 0
            && priming < (1u << 20))
            return Smpb{static_cast<std::int64_t>(priming), static_cast<std::int64_t>(count)};
    }
    return std::nullopt;
}

class FfmpegDecoder final : public Decoder
{
public:
    FfmpegDecoder(const std::string& path, MemoryFile* memory) : m_path(path)
    {
        try {
            open(memory);
        } catch (...) {
            release();
            throw;
        }
    }

    ~FfmpegDecoder() override { release(); }

    std::size_t read(float* out, std::size_t frames) override
    {
        const auto ch = static_cast<std::size_t>(m_channels);
        std::size_t done = 0;
        while (done < frames) {
            if (m_spare.empty()) {
                // A decoded frame that fits goes straight to `out`; the rest waits in m_spare.
                if (!refill(out + done * ch, frames - done))
                    break;
                if (m_direct > 0) {
                    done += m_direct;
                    m_direct = 0;
                    continue;
                }
            }
            done += m_spare.takeInto(out + done * ch, frames - done, m_channels);
        }
        return done;
    }

    bool seek(std::int64_t frame) override
    {
        if (m_endFrame >= 0 && frame >= m_endFrame)
            return false;
        const AVStream* stream = m_format->streams[m_stream];
        // A packet well before the target, counted from the first frame kept: MP3 frames lean on
        // the bit reservoir of those before them, AAC and Opus on their overlap, so what follows
        // a seek point decodes to silence or noise for a while; that part is decoded and dropped.
        const std::int64_t preroll = static_cast<std::int64_t>(m_rate * kPrerollSeconds);
        const std::int64_t decoded = std::max<std::int64_t>(0, frame + m_skipStart - preroll);
        const std::int64_t timestamp = m_originPts + av_rescale_q(decoded, AVRational{1, m_rate}, stream->time_base);
        const int error = av_seek_frame(m_format, m_stream, timestamp, AVSEEK_FLAG_BACKWARD);
        if (error < 0)
            return false;
        avcodec_flush_buffers(m_codec);
        m_flushed = false;
        m_finished = false;
        m_spare.clear();
        m_target = frame;
        m_placed = false; // the next frame's timestamp says where the decoder landed
        return true;
    }

private:
    void fail(const std::string& reason) { throw EngineError(m_path + ": " + reason); }

    void open(MemoryFile* memory)
    {
        m_format = avformat_alloc_context();
        if (!m_format)
            fail("out of memory");
        if (memory) {
            auto* buffer = static_cast<unsigned char*>(av_malloc(kIoBufferBytes));
            m_io = buffer ? avio_alloc_context(buffer, kIoBufferBytes, 0, memory, readMemory, nullptr, seekMemory) : nullptr;
            if (!m_io) {
                av_free(buffer);
                fail("out of memory");
            }
            m_format->pb = m_io;
            m_format->flags |= AVFMT_FLAG_CUSTOM_IO;
        }
        int error = avformat_open_input(&m_format, memory ? nullptr : m_path.c_str(), nullptr, nullptr);
        if (error < 0) // the context is freed and nulled
            fail(avError(error));
        error = avformat_find_stream_info(m_format, nullptr);
        if (error < 0)
            fail(avError(error));
        const AVCodec* codec = nullptr;
        m_stream = av_find_best_stream(m_format, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
        if (m_stream == AVERROR_DECODER_NOT_FOUND)
            fail("no decoder for its audio");
        if (m_stream < 0)
            fail("no audio stream");
        for (unsigned i = 0; i < m_format->nb_streams; ++i) // cover art and video are not read
            if (static_cast<int>(i) != m_stream)
                m_format->streams[i]->discard = AVDISCARD_ALL;
        AVStream* stream = m_format->streams[m_stream];
        m_codec = avcodec_alloc_context3(codec);
        if (!m_codec)
            fail("out of memory");
        if ((error = avcodec_parameters_to_context(m_codec, stream->codecpar)) < 0)
            fail(avError(error));
        m_codec->pkt_timebase = stream->time_base;
        m_codec->thread_count = 1;
        if ((error = avcodec_open2(m_codec, codec, nullptr)) < 0)
            fail(std::string(codec->name) + ": " + avError(error));
        m_packet = av_packet_alloc();
        m_frame = av_frame_alloc();
        if (!m_packet || !m_frame)
            fail("out of memory");
        m_name = std::string("FFmpeg ") + codec->name;

        // The exact length, beyond what libavformat trims itself.
        const bool mp4 = std::strstr(m_format->iformat->name, "mp4") != nullptr;
        const bool mp3 = std::strcmp(m_format->iformat->name, "mp3") == 0;
        std::optional<Smpb> smpb = readSmpb(m_format->metadata);
        if (!smpb)
            smpb = readSmpb(stream->metadata);

        // The first frame: its timestamp is the origin of positions, and it tells the real rate
        // and channels (HE-AAC doubles the rate its header gives).
        if (!decodeFrame())
            fail("no audio could be decoded");
        m_rate = m_frame->sample_rate > 0 ? m_frame->sample_rate : m_codec->sample_rate;
        m_channels = m_frame->ch_layout.nb_channels > 0 ? m_frame->ch_layout.nb_channels : m_codec->ch_layout.nb_channels;
        if (m_rate <= 0 || m_channels <= 0)
            fail("no audio stream");
        m_originPts = m_frame->pts != AV_NOPTS_VALUE ? m_frame->pts : 0;

        if (smpb) {
            m_endFrame = smpb->count;
            // libavformat skips an MP3's delay only from its LAME header; the stream then starts late.
            const bool delaySkipped = stream->start_time != AV_NOPTS_VALUE && stream->start_time > 0;
            if (mp3 && !delaySkipped)
                m_skipStart = smpb->priming;
        } else if (mp4 && stream->duration != AV_NOPTS_VALUE && stream->duration > 0) {
            m_endFrame = av_rescale_q(stream->duration, stream->time_base, AVRational{1, m_rate});
        }

        double seconds = 0;
        if (m_endFrame >= 0)
            seconds = static_cast<double>(m_endFrame) / m_rate;
        else if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
            seconds = static_cast<double>(stream->duration) * av_q2d(stream->time_base);
        else if (m_format->duration != AV_NOPTS_VALUE && m_format->duration > 0)
            seconds = static_cast<double>(m_format->duration) / AV_TIME_BASE;
        m_lengthSeconds = seconds;

        m_placed = true;
        m_decoded = 0;
        m_target = 0;
        take();
    }

    void release()
    {
        av_frame_free(&m_frame);
        av_packet_free(&m_packet);
        avcodec_free_context(&m_codec);
        avformat_close_input(&m_format);
        if (m_io) {
            av_freep(&m_io->buffer);
            avio_context_free(&m_io);
        }
    }

    // The next decoded frame into m_frame; false at the end of the file.
    bool decodeFrame()
    {
        if (m_finished)
            return false;
        int bad = 0;
        for (;;) {
            const int received = avcodec_receive_frame(m_codec, m_frame);
            if (received == 0)
                return true;
            if (received != AVERROR(EAGAIN) || m_flushed) {
                m_finished = true;
                return false;
            }
            for (;;) {
                const int error = av_read_frame(m_format, m_packet);
                if (error < 0) { // the end, or a read error, which ends the file too
                    avcodec_send_packet(m_codec, nullptr);
                    m_flushed = true;
                    break;
                }
                if (m_packet->stream_index != m_stream) {
                    av_packet_unref(m_packet);
                    continue;
                }
                const int sent = avcodec_send_packet(m_codec, m_packet);
                av_packet_unref(m_packet);
                if (sent < 0 && sent != AVERROR(EAGAIN)) {
                    // A damaged packet is left out; too many in a row end the file.
                    if (++bad >= kMaxBadPackets) {
                        m_finished = true;
                        return false;
                    }
                    continue;
                }
                break;
            }
        }
    }

    // Decodes frames until one holds frames to give, converted into `out` when they fit in
    // `room` frames (m_direct says how many), else into m_spare; false at the end.
    bool refill(float* out, std::size_t room)
    {
        for (;;) {
            if (m_placed && m_endFrame >= 0 && m_decoded - m_skipStart >= m_endFrame)
                return false;
            if (!decodeFrame())
                return false;
            if (take(out, room))
                return true;
        }
    }

    // Converts m_frame, dropping what lies before the target or the start and after the end;
    // true when frames remain.
    bool take(float* out = nullptr, std::size_t room = 0)
    {
        const AVFrame& f = *m_frame;
        const int frames = f.nb_samples;
        if (!m_placed) {
            // After a seek: where the decoder landed, in frames from the first decoded one.
            if (f.pts != AV_NOPTS_VALUE) {
                const AVStream* stream = m_format->streams[m_stream];
                m_decoded = av_rescale_q(f.pts - m_originPts, stream->time_base, AVRational{1, m_rate});
            } else {
                m_decoded = m_target + m_skipStart;
            }
            m_placed = true;
        }
        const std::int64_t first = m_decoded - m_skipStart; // output index of the frame's first sample
        m_decoded += frames;
        std::int64_t from = std::max<std::int64_t>(0, std::max(m_target, std::int64_t(0)) - first);
        std::int64_t to = frames;
        if (m_endFrame >= 0)
            to = std::min<std::int64_t>(to, m_endFrame - first);
        if (from >= to)
            return false;
        m_target = 0;
        const int n = static_cast<int>(to - from);
        if (out && static_cast<std::size_t>(n) <= room) {
            convert(f, static_cast<int>(from), n, out);
            m_direct = static_cast<std::size_t>(n);
            return true;
        }
        convert(f, static_cast<int>(from), n, m_spare.fill(static_cast<std::size_t>(n), m_channels));
        return true;
    }

    // `n` frames of `f` from `from` on, as interleaved floats of m_channels, into `out`.
    void convert(const AVFrame& f, int from, int n, float* out) const
    {
        const int ch = m_channels;
        const int have = std::min(ch, f.ch_layout.nb_channels > 0 ? f.ch_layout.nb_channels : ch);
        const auto format = static_cast<AVSampleFormat>(f.format);
        const bool planar = av_sample_fmt_is_planar(format);
        const int stride = planar ? 1 : (f.ch_layout.nb_channels > 0 ? f.ch_layout.nb_channels : ch);
        if (have < ch)
            std::fill(out, out + static_cast<std::ptrdiff_t>(n) * ch, 0.0f);
        // One loop per sample type, each channel of `f` into its place in `out`.
        auto each = [&](auto sampleType, auto toFloat) {
            using Sample = decltype(sampleType);
            for (int c = 0; c < have; ++c) {
                const auto* in = reinterpret_cast<const Sample*>(planar ? f.extended_data[c] : f.extended_data[0])
                    + static_cast<std::ptrdiff_t>(from) * stride + (planar ? 0 : c);
                float* o = out + c;
                for (int i = 0; i < n; ++i)
                    o[static_cast<std::ptrdiff_t>(i) * ch] = toFloat(in[static_cast<std::ptrdiff_t>(i) * stride]);
            }
        };
        if ((format == AV_SAMPLE_FMT_FLTP || format == AV_SAMPLE_FMT_FLT) && ch == 2 && have == 2) {
            // The common case (AAC, Opus, MP3, Vorbis): two float channels, two loops fewer.
            const auto* left = reinterpret_cast<const float*>(f.extended_data[0]);
            const auto* right = planar ? reinterpret_cast<const float*>(f.extended_data[1]) : left + 1;
            const int step = planar ? 1 : 2;
            left += static_cast<std::ptrdiff_t>(from) * step;
            right += static_cast<std::ptrdiff_t>(from) * step;
            for (int i = 0; i < n; ++i) {
                out[2 * i] = left[static_cast<std::ptrdiff_t>(i) * step];
                out[2 * i + 1] = right[static_cast<std::ptrdiff_t>(i) * step];
            }
            return;
        }
        switch (format) {
        case AV_SAMPLE_FMT_FLT:
        case AV_SAMPLE_FMT_FLTP: each(float{}, [](float v) { return v; }); break;
        case AV_SAMPLE_FMT_DBL:
        case AV_SAMPLE_FMT_DBLP: each(double{}, [](double v) { return static_cast<float>(v); }); break;
        case AV_SAMPLE_FMT_S16:
        case AV_SAMPLE_FMT_S16P: each(std::int16_t{}, [](std::int16_t v) { return v * (1.0f / 32768.0f); }); break;
        case AV_SAMPLE_FMT_S32:
        case AV_SAMPLE_FMT_S32P:
            each(std::int32_t{}, [](std::int32_t v) { return static_cast<float>(v * (1.0 / 2147483648.0)); });
            break;
        case AV_SAMPLE_FMT_S64:
        case AV_SAMPLE_FMT_S64P:
            each(std::int64_t{}, [](std::int64_t v) {
                return static_cast<float>(static_cast<double>(v) * (1.0 / 9223372036854775808.0));
            });
            break;
        case AV_SAMPLE_FMT_U8:
        case AV_SAMPLE_FMT_U8P: each(std::uint8_t{}, [](std::uint8_t v) { return (v - 128) * (1.0f / 128.0f); }); break;
        default: std::fill(out, out + static_cast<std::ptrdiff_t>(n) * ch, 0.0f); break;
        }
    }

    const std::string m_path;
    AVFormatContext* m_format = nullptr;
    AVIOContext* m_io = nullptr;
    AVCodecContext* m_codec = nullptr;
    AVPacket* m_packet = nullptr;
    AVFrame* m_frame = nullptr;
    int m_stream = -1;
    bool m_flushed = false;  // the decoder was told the packets ended
    bool m_finished = false; // and gave its last frame

    std::int64_t m_originPts = 0;  // timestamp of the first decoded frame
    std::int64_t m_decoded = 0;    // frames decoded from the origin, through the current frame
    std::int64_t m_skipStart = 0;  // frames left out at the start (iTunSMPB priming)
    std::int64_t m_endFrame = -1;  // frames kept in all, when known
    std::int64_t m_target = 0;     // a seek's target: frames before it are dropped
    bool m_placed = true;          // m_decoded is known (false right after a seek)

    SpareFrames m_spare; // converted frames that did not fit into a read
    std::size_t m_direct = 0;     // frames the last refill() converted straight into its buffer
};

} // namespace

std::unique_ptr<Decoder> openFfmpeg(const std::string& path, MemoryFile* memory)
{
    // FFmpeg's own log goes to standard error from any thread; what matters reaches the caller
    // as the error of open(), which the adapter logs.
    static std::once_flag quiet;
    std::call_once(quiet, [] { av_log_set_level(AV_LOG_QUIET); });
    return std::make_unique<FfmpegDecoder>(path, memory);
}

DecoderKind decoderFor(const QString& path)
{
    const QString lower = path.toLower();
    if (lower.endsWith(QLatin1String(".flac")))
        return DecoderKind::Flac;
    for (const char* extension : {".wav", ".mp3", ".ogg"})
        if (lower.endsWith(QLatin1String(extension)))
            return DecoderKind::Sndfile;
    return DecoderKind::Ffmpeg;
}

} // namespace zedaz::audio::detail
