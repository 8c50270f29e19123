// The FLAC decoder: libFLAC's stream decoder, its frames converted straight into the caller's
// buffer. libsndfile decodes FLAC through libFLAC too, but copies every frame through a buffer
// of its own and converts it sample by sample; FFmpeg's decoder is slower still for FLAC, its
// demuxer scanning the whole stream for frame headers. Seeks are sample-exact (libFLAC decodes
// the frame that holds the target and skips to it), and the length is STREAMINFO's.
#include "audio_decoder.h"
#include "audio_error.h"

#include <FLAC/stream_decoder.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace zedaz::audio::detail {

namespace {

class FlacDecoder final : public Decoder
{
public:
    FlacDecoder(const std::string& path, MemoryFile* memory) : m_memory(memory)
    {
        m_decoder = FLAC__stream_decoder_new();
        if (!m_decoder)
            throw EngineError(path + ": out of memory");
        FLAC__stream_decoder_set_md5_checking(m_decoder, false);
        FLAC__StreamDecoderInitStatus status;
        if (memory) {
            status = FLAC__stream_decoder_init_stream(m_decoder, readMemory, seekMemory, tellMemory, lengthMemory,
                                                      eofMemory, writeFrame, readMetadata, readError, this);
        } else {
            errno = 0;
            status = FLAC__stream_decoder_init_file(m_decoder, path.c_str(), writeFrame, readMetadata, readError, this);
        }
        if (status != FLAC__STREAM_DECODER_INIT_STATUS_OK) {
            const int error = errno;
            FLAC__stream_decoder_delete(m_decoder);
            throw EngineError(path + ": "
                              + (status == FLAC__STREAM_DECODER_INIT_STATUS_ERROR_OPENING_FILE && error != 0
                                     ? std::strerror(error)
                                     : FLAC__StreamDecoderInitStatusString[status]));
        }
        if (!FLAC__stream_decoder_process_until_end_of_metadata(m_decoder) || m_rate <= 0 || m_channels <= 0) {
            const std::string reason = m_rate <= 0 ? "not a FLAC stream"
                                                   : FLAC__StreamDecoderStateString[FLAC__stream_decoder_get_state(m_decoder)];
            FLAC__stream_decoder_delete(m_decoder);
            throw EngineError(path + ": " + reason);
        }
        m_name = "libFLAC";
    }

    ~FlacDecoder() override
    {
        FLAC__stream_decoder_finish(m_decoder);
        FLAC__stream_decoder_delete(m_decoder);
    }

    std::size_t read(float* out, std::size_t frames) override
    {
        const auto ch = static_cast<std::size_t>(m_channels);
        std::size_t done = 0;
        while (done < frames) {
            if (m_spare.empty()) {
                // libFLAC's next frame: written straight into `out` when it fits.
                m_out = out + done * ch;
                m_room = frames - done;
                m_direct = 0;
                const bool decoded = FLAC__stream_decoder_process_single(m_decoder);
                m_out = nullptr;
                done += m_direct;
                if (m_direct > 0)
                    continue;
                if (m_spare.empty()) {
                    // No frame came: the end, or a stream libFLAC cannot go on with.
                    const FLAC__StreamDecoderState state = FLAC__stream_decoder_get_state(m_decoder);
                    if (!decoded || state == FLAC__STREAM_DECODER_END_OF_STREAM || state == FLAC__STREAM_DECODER_ABORTED
                        || state == FLAC__STREAM_DECODER_MEMORY_ALLOCATION_ERROR || ++m_emptySteps > kMaxEmptySteps)
                        break;
                    continue;
                }
            }
            done += m_spare.takeInto(out + done * ch, frames - done, m_channels);
        }
        return done;
    }

    bool seek(std::int64_t frame) override
    {
        if (m_totalFrames > 0 && frame >= m_totalFrames)
            return false;
        m_spare.clear();
        m_emptySteps = 0;
        if (FLAC__stream_decoder_seek_absolute(m_decoder, static_cast<FLAC__uint64>(frame))) {
            // libFLAC decoded the target's frame and handed it over (from the target on) already.
            return true;
        }
        // A failed seek leaves the decoder in an error state until it is flushed.
        FLAC__stream_decoder_flush(m_decoder);
        m_spare.clear();
        return false;
    }

private:
    static constexpr int kMaxEmptySteps = 64; // steps in a row that yield no frame before giving up

    static FlacDecoder& self(void* client) { return *static_cast<FlacDecoder*>(client); }

    static FLAC__StreamDecoderReadStatus readMemory(const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* bytes,
                                                    void* client)
    {
        MemoryFile& m = *self(client).m_memory;
        const auto left = static_cast<std::int64_t>(m.bytes.size()) - m.position;
        const auto n = static_cast<std::size_t>(std::clamp<std::int64_t>(left, 0, static_cast<std::int64_t>(*bytes)));
        if (n == 0) {
            *bytes = 0;
            return FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM;
        }
        std::memcpy(buffer, m.bytes.data() + m.position, n);
        m.position += static_cast<std::int64_t>(n);
        *bytes = n;
        return FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
    }

    static FLAC__StreamDecoderSeekStatus seekMemory(const FLAC__StreamDecoder*, FLAC__uint64 offset, void* client)
    {
        MemoryFile& m = *self(client).m_memory;
        if (offset > m.bytes.size())
            return FLAC__STREAM_DECODER_SEEK_STATUS_ERROR;
        m.position = static_cast<std::int64_t>(offset);
        return FLAC__STREAM_DECODER_SEEK_STATUS_OK;
    }

    static FLAC__StreamDecoderTellStatus tellMemory(const FLAC__StreamDecoder*, FLAC__uint64* offset, void* client)
    {
        *offset = static_cast<FLAC__uint64>(self(client).m_memory->position);
        return FLAC__STREAM_DECODER_TELL_STATUS_OK;
    }

    static FLAC__StreamDecoderLengthStatus lengthMemory(const FLAC__StreamDecoder*, FLAC__uint64* length, void* client)
    {
        *length = self(client).m_memory->bytes.size();
        return FLAC__STREAM_DECODER_LENGTH_STATUS_OK;
    }

    static FLAC__bool eofMemory(const FLAC__StreamDecoder*, void* client)
    {
        const MemoryFile& m = *self(client).m_memory;
        return m.position >= static_cast<std::int64_t>(m.bytes.size());
    }

    static void readMetadata(const FLAC__StreamDecoder*, const FLAC__StreamMetadata* metadata, void* client)
    {
        if (metadata->type != FLAC__METADATA_TYPE_STREAMINFO)
            return;
        FlacDecoder& d = self(client);
        const FLAC__StreamMetadata_StreamInfo& info = metadata->data.stream_info;
        d.m_rate = static_cast<int>(info.sample_rate);
        d.m_channels = static_cast<int>(info.channels);
        d.m_totalFrames = static_cast<std::int64_t>(info.total_samples);
        if (info.total_samples > 0 && info.sample_rate > 0)
            d.m_lengthSeconds = static_cast<double>(info.total_samples) / info.sample_rate;
    }

    // A damaged frame is reported here; libFLAC then goes on at the next frame it finds.
    static void readError(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*) {}

    static FLAC__StreamDecoderWriteStatus writeFrame(const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                                     const FLAC__int32* const buffer[], void* client)
    {
        FlacDecoder& d = self(client);
        const FLAC__FrameHeader& header = frame->header;
        const auto n = static_cast<std::size_t>(header.blocksize);
        // A frame that disagrees with STREAMINFO (a damaged or spliced stream) plays as silence.
        const bool fits = static_cast<int>(header.channels) == d.m_channels && header.bits_per_sample > 0
            && header.bits_per_sample <= 32;
        float* out = d.m_out;
        if (out && n <= d.m_room) {
            d.m_direct = n;
        } else {
            out = d.m_spare.fill(n, d.m_channels);
        }
        d.m_emptySteps = 0;
        if (!fits) {
            std::fill(out, out + n * static_cast<std::size_t>(d.m_channels), 0.0f);
            return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
        }
        const float scale = 1.0f / static_cast<float>(1ull << (header.bits_per_sample - 1));
        if (d.m_channels == 2) {
            const FLAC__int32* left = buffer[0];
            const FLAC__int32* right = buffer[1];
            for (std::size_t i = 0; i < n; ++i) {
                out[2 * i] = static_cast<float>(left[i]) * scale;
                out[2 * i + 1] = static_cast<float>(right[i]) * scale;
            }
        } else {
            const auto ch = static_cast<std::size_t>(d.m_channels);
            for (std::size_t c = 0; c < ch; ++c)
                for (std::size_t i = 0; i < n; ++i)
                    out[i * ch + c] = static_cast<float>(buffer[c][i]) * scale;
        }
        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    }

    MemoryFile* m_memory = nullptr;
    FLAC__StreamDecoder* m_decoder = nullptr;
    std::int64_t m_totalFrames = 0; // 0: STREAMINFO does not say

    float* m_out = nullptr; // the caller's buffer while a frame is decoded, with room for m_room frames
    std::size_t m_room = 0;
    std::size_t m_direct = 0; // frames the last frame wrote straight into m_out
    SpareFrames m_spare; // a frame that did not fit
    int m_emptySteps = 0;
};

} // namespace

std::unique_ptr<Decoder> openFlac(const std::string& path, MemoryFile* memory)
{
    return std::make_unique<FlacDecoder>(path, memory);
}

} // namespace zedaz::audio::detail
