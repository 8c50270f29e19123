#include "audio_source.h"

#include <QFile>

#include <soxr.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace zedaz::audio {

namespace {

constexpr std::size_t kChunkFrames = 4096;     // decoded per step, at the file's rate
constexpr std::size_t kRingFrames = 1u << 16;  // about 1.5 s decoded ahead at 44.1 kHz
constexpr std::size_t kPrimeFrames = 1u << 13; // decoded before open() returns

} // namespace

Source::Source(LoadMode mode, int outputRate)
    : m_mode(mode), m_outputRate(outputRate), m_ring(kRingFrames, kChannels)
{
}

std::shared_ptr<Source> Source::open(const QString& path, LoadMode mode, int outputRate)
{
    std::shared_ptr<Source> source(new Source(mode, outputRate));
    source->openDecoder(path);

    // Decode the first frames here, so a file that opens but does not decode fails now.
    while (source->m_ring.availableFrames() < kPrimeFrames && !source->m_done.load())
        source->decodeChunk();
    if (source->m_ring.availableFrames() == 0)
        throw EngineError(path.toStdString() + ": no audio could be decoded");

    source->m_worker = std::thread([s = source.get()] { s->run(); });
    return source;
}

namespace detail {

std::unique_ptr<Decoder> openDecoder(const QString& path, MemoryFile* memory)
{
    const std::string name = path.toStdString();
    const DecoderKind kind = decoderFor(path);
    if (kind == DecoderKind::Ffmpeg)
        return openFfmpeg(name, memory);
    std::string reasons;
    if (kind == DecoderKind::Flac) {
        try {
            return openFlac(name, memory);
        } catch (const EngineError& flac) {
            reasons = std::string(flac.what()) + "; libsndfile: ";
            if (memory)
                memory->position = 0;
        }
    }
    try {
        return openSndfile(name, memory);
    } catch (const EngineError& sndfile) {
        // A file that libsndfile does not read (a WAV of another codec, an MP3 that mpg123
        // rejects) may still be FFmpeg's.
        reasons += sndfile.what();
        if (memory)
            memory->position = 0;
        try {
            return openFfmpeg(name, memory);
        } catch (const EngineError& ffmpeg) {
            throw EngineError(reasons + "; FFmpeg: " + ffmpeg.what());
        }
    }
}

} // namespace detail

void Source::openDecoder(const QString& path)
{
    const std::string name = path.toStdString();
    if (m_mode == LoadMode::Memory) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw EngineError(name + ": " + file.errorString().toStdString());
        const qint64 size = file.size();
        m_memory.bytes.resize(static_cast<std::size_t>(std::max<qint64>(size, 0)));
        if (size > 0 && file.read(m_memory.bytes.data(), size) != size)
            throw EngineError(name + ": " + file.errorString().toStdString());
    }
    m_decoder = detail::openDecoder(path, m_mode == LoadMode::Memory ? &m_memory : nullptr);
    m_fileRate = m_decoder->sampleRate();
    m_fileChannels = m_decoder->channels();
    m_lengthSeconds = m_decoder->lengthSeconds();

    if (m_fileChannels != 2)
        m_decoded.resize(kChunkFrames * static_cast<std::size_t>(m_fileChannels));
    m_stereo.resize(kChunkFrames * kChannels);
    if (m_fileRate != m_outputRate) {
        soxr_error_t error = nullptr;
        const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
        // High quality (20-bit precision, passband to 91 % of the lower Nyquist). The cheaper
        // recipes save little: 5 minutes of stereo from 48 to 44.1 kHz take 0.31-0.33 s of CPU at
        // HQ, 0.29-0.30 s at MQ (16-bit) and 0.31 s at LQ (whose passband ends at 68 %), so
        // nothing is worth giving up for them.
        const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
        m_resampler = soxr_create(m_fileRate, m_outputRate, kChannels, &error, &io, &quality, nullptr);
        if (error) {
            throw EngineError(name + ": resampler: " + error);
        }
        const double ratio = static_cast<double>(m_outputRate) / m_fileRate;
        m_resampled.resize((static_cast<std::size_t>(std::ceil(kChunkFrames * ratio)) + 256) * kChannels);
    }
    m_maxChunkOut = m_resampler ? m_resampled.size() / kChannels : kChunkFrames;
}

Source::~Source()
{
    {
        std::lock_guard lock(m_wakeMutex);
        m_quit.store(true);
    }
    m_wake.notify_all();
    if (m_worker.joinable())
        m_worker.join();
    if (m_resampler)
        soxr_delete(m_resampler);
}

void Source::run()
{
    using namespace std::chrono_literals;
    while (!m_quit.load()) {
        const std::uint64_t request = m_seekRequest.load(std::memory_order_acquire);
        if (request != m_seekServed.load(std::memory_order_relaxed)) {
            serveSeek(request);
            continue;
        }
        const bool idle = m_done.load() || m_ring.freeFrames() < m_maxChunkOut;
        if (idle) {
            std::unique_lock lock(m_wakeMutex);
            m_wake.wait_for(lock, m_done.load() ? 50ms : 5ms, [this] {
                return m_quit.load() || m_seekRequest.load() != m_seekServed.load() || (m_hungry.load() && !m_done.load());
            });
            continue;
        }
        decodeChunk();
    }
}

void Source::decodeChunk()
{
    // Stereo files decode straight into the stereo buffer.
    float* target = m_fileChannels == 2 ? m_stereo.data() : m_decoded.data();
    const std::size_t got = m_decoder->read(target, kChunkFrames);
    if (got == 0) {
        drainResampler();
        m_done.store(true, std::memory_order_release);
        std::lock_guard lock(m_wakeMutex);
        m_hungry.store(false);
        m_fed.notify_all();
        return;
    }
    const std::size_t frames = got;
    const auto ch = static_cast<std::size_t>(m_fileChannels);
    // Mono goes to both sides; beyond two channels the front pair plays.
    for (std::size_t i = 0; i < frames && ch != 2; ++i) {
        const float left = m_decoded[i * ch];
        m_stereo[2 * i] = left;
        m_stereo[2 * i + 1] = ch > 1 ? m_decoded[i * ch + 1] : left;
    }
    if (!m_resampler) {
        push(m_stereo.data(), frames);
        return;
    }
    std::size_t used = 0;
    std::size_t made = 0;
    soxr_process(m_resampler, m_stereo.data(), frames, &used, m_resampled.data(),
                 m_resampled.size() / kChannels, &made);
    push(m_resampled.data(), made);
}

void Source::drainResampler()
{
    if (!m_resampler)
        return;
    for (;;) {
        std::size_t made = 0;
        soxr_process(m_resampler, nullptr, 0, nullptr, m_resampled.data(), m_resampled.size() / kChannels, &made);
        if (made == 0 || !push(m_resampled.data(), made))
            return;
    }
}

// Writes every frame, waiting for room; false when a seek or shutdown made them obsolete.
bool Source::push(const float* frames, std::size_t count)
{
    const bool fed = pushFrames(frames, count);
    // An offline render waits for a good part of the ring, so the two threads take turns a few
    // times a second of audio rather than once a chunk.
    if (m_hungry.load() && (m_ring.availableFrames() >= m_fedAt.load() || m_ring.freeFrames() < m_maxChunkOut)
        && m_hungry.exchange(false)) {
        std::lock_guard lock(m_wakeMutex);
        m_fed.notify_all();
    }
    return fed;
}

bool Source::pushFrames(const float* frames, std::size_t count)
{
    const std::uint64_t request = m_seekRequest.load(std::memory_order_acquire);
    while (count > 0) {
        const std::size_t written = m_ring.write(frames, count);
        frames += written * kChannels;
        count -= written;
        if (count == 0)
            break;
        if (m_quit.load() || m_seekRequest.load(std::memory_order_acquire) != request)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

void Source::serveSeek(std::uint64_t request)
{
    const double target = std::max(0.0, m_seekTarget.load());
    const auto fileFrame = static_cast<std::int64_t>(std::llround(target * m_fileRate));
    const bool done = !m_decoder->seek(fileFrame);
    if (m_resampler)
        soxr_clear(m_resampler);
    {
        std::lock_guard lock(m_flush);
        m_ring.clear();
        m_positionFrames.store(static_cast<std::int64_t>(std::llround(target * m_outputRate)));
        m_done.store(done, std::memory_order_release);
        m_seekServed.store(request, std::memory_order_release);
    }
}

bool Source::seekPending() const noexcept
{
    return m_seekRequest.load(std::memory_order_acquire) != m_seekServed.load(std::memory_order_acquire);
}

std::size_t Source::read(float* out, std::size_t frames) noexcept
{
    if (seekPending() || !m_flush.try_lock())
        return 0;
    const std::size_t got = m_ring.read(out, frames);
    m_positionFrames.fetch_add(static_cast<std::int64_t>(got), std::memory_order_relaxed);
    m_flush.unlock();
    return got;
}

bool Source::drained() const noexcept
{
    return m_done.load(std::memory_order_acquire) && !seekPending() && m_ring.availableFrames() == 0;
}

std::size_t Source::framesLeft() const noexcept
{
    if (seekPending() || !m_done.load(std::memory_order_acquire))
        return SIZE_MAX;
    return m_ring.availableFrames();
}

double Source::position() const noexcept
{
    if (seekPending())
        return std::max(0.0, m_seekTarget.load());
    return static_cast<double>(m_positionFrames.load(std::memory_order_relaxed)) / m_outputRate;
}

void Source::seek(double seconds)
{
    m_seekTarget.store(std::max(0.0, seconds));
    {
        std::lock_guard lock(m_wakeMutex);
        m_seekRequest.fetch_add(1, std::memory_order_acq_rel);
    }
    m_wake.notify_all();
}

bool Source::waitForFrames(std::size_t frames, int timeoutMs) const
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // Once it has to wait, it waits for a quarter of the ring (or the end), not just `frames`.
    m_fedAt.store(std::max(frames, std::min(m_ring.capacity() / 4, m_ring.capacity() - m_maxChunkOut)));
    while (seekPending() || (m_ring.availableFrames() < frames && !m_done.load(std::memory_order_acquire))) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::unique_lock lock(m_wakeMutex);
        m_hungry.store(true);
        m_wake.notify_all();
        m_fed.wait_for(lock, std::chrono::milliseconds(2));
    }
    return m_ring.availableFrames() >= frames;
}

} // namespace zedaz::audio
