// The libsndfile decoder: WAV, MP3 (through mpg123), Ogg Vorbis, and a .flac that libFLAC does not read.
#include "audio_decoder.h"
#include "audio_error.h"

#include <sndfile.h>

#include <algorithm>
#include <cstring>

namespace zedaz::audio::detail {

namespace {

// libsndfile reads the in-memory file through these.
sf_count_t memoryLength(void* user)
{
    return static_cast<sf_count_t>(static_cast<MemoryFile*>(user)->bytes.size());
}

// Positions past the end are clamped to the size, while a negative one returns -1 and leaves the
// position alone. In a 100-byte file, SEEK_END with -10 gives 90 and SEEK_SET with 150 gives 100.
sf_count_t memorySeek(sf_count_t offset, int whence, void* user)
{
    auto* m = static_cast<MemoryFile*>(user);
    const auto size = static_cast<sf_count_t>(m->bytes.size());
    sf_count_t next = offset;
    if (whence == SEEK_CUR)
        next = m->position + offset;
    else if (whence == SEEK_END)
        next = size + offset;
    if (next < 0)
        return -1;
    m->position = std::min(next, size);
    return m->position;
}

sf_count_t memoryRead(void* ptr, sf_count_t count, void* user)
{
    auto* m = static_cast<MemoryFile*>(user);
    const auto size = static_cast<sf_count_t>(m->bytes.size());
    // A short count, down to 0 at the end of the data, is how libsndfile learns that the file is
    // finished.
    const sf_count_t n = std::max<sf_count_t>(0, std::min(count, size - m->position));
    if (n > 0)
        std::memcpy(ptr, m->bytes.data() + m->position, static_cast<std::size_t>(n));
    m->position += n;
    return n;
}

// The file is opened with SFM_READ only, so this just fills the slot in the callback table.
sf_count_t memoryWrite(const void*, sf_count_t, void*) { return 0; }

sf_count_t memoryTell(void* user) { return static_cast<MemoryFile*>(user)->position; }

class SndfileDecoder final : public Decoder
{
public:
    // When memory is given, path serves only for error messages. The MemoryFile is used by
    // pointer, not owned, and must outlive the decoder because later reads and seeks go through
    // it.
    SndfileDecoder(const std::string& path, MemoryFile* memory)
    {
        SF_INFO info{};
        if (memory) {
            static SF_VIRTUAL_IO io{memoryLength, memorySeek, memoryRead, memoryWrite, memoryTell};
            m_file = sf_open_virtual(&io, SFM_READ, &info, memory);
        } else {
            m_file = sf_open(path.c_str(), SFM_READ, &info);
        }
        if (!m_file)
            throw EngineError(path + ": " + sf_strerror(nullptr));
        if (info.channels <= 0 || info.samplerate <= 0) {
            // The destructor does not run when a constructor throws, so the handle is closed by
            // hand.
            sf_close(m_file);
            throw EngineError(path + ": no audio stream");
        }
        m_rate = info.samplerate;
        m_channels = info.channels;
        m_frames = info.frames;
        // libsndfile reports an unknown length as a huge count.
        if (info.frames > 0 && info.frames < (sf_count_t(1) << 40))
            m_lengthSeconds = static_cast<double>(info.frames) / info.samplerate;
        m_name = "libsndfile";
    }

    ~SndfileDecoder() override { sf_close(m_file); }

    // Counts are in frames, so out needs room for frames times the channel count. A result of 0
    // covers both the end of the stream and an error.
    std::size_t read(float* out, std::size_t frames) override
    {
        const sf_count_t got = sf_readf_float(m_file, out, static_cast<sf_count_t>(frames));
        return got > 0 ? static_cast<std::size_t>(got) : 0;
    }

    bool seek(std::int64_t frame) override
    {
        // m_frames keeps the raw count even when the length is unknown, so it is trusted only once
        // a length was set. With 44100 frames, 44099 is accepted and 44100 refused.
        if (m_lengthSeconds > 0 && frame >= m_frames)
            return false;
        return sf_seek(m_file, static_cast<sf_count_t>(frame), SEEK_SET) >= 0;
    }

private:
    SNDFILE* m_file = nullptr;
    sf_count_t m_frames = 0;
};

} // namespace

std::unique_ptr<Decoder> openSndfile(const std::string& path, MemoryFile* memory)
{
    // Failure arrives as an EngineError from the constructor, never as a null pointer.
    return std::make_unique<SndfileDecoder>(path, memory);
}

} // namespace zedaz::audio::detail
