#pragma once
// A single-producer, single-consumer ring of interleaved float frames. The producer (a decoder
// worker) and the consumer (the audio thread) never block each other and never allocate after
// construction. Positions are monotonically increasing frame counters; capacity is a power of two.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace zedaz::audio {

class SpscRing
{
public:
    SpscRing(std::size_t capacityFrames, int channels)
        : m_channels(channels)
    {
        std::size_t capacity = 1;
        while (capacity < capacityFrames)
            capacity <<= 1;
        m_capacity = capacity;
        m_mask = capacity - 1;
        m_data.assign(capacity * static_cast<std::size_t>(channels), 0.0f);
    }

    std::size_t capacity() const { return m_capacity; }

    // Producer side.
    std::size_t freeFrames() const noexcept
    {
        return m_capacity - (m_write.load(std::memory_order_relaxed) - m_read.load(std::memory_order_acquire));
    }

    std::size_t write(const float* frames, std::size_t count) noexcept
    {
        const std::uint64_t w = m_write.load(std::memory_order_relaxed);
        count = std::min(count, freeFrames());
        copyIn(w, frames, count);
        m_write.store(w + count, std::memory_order_release);
        return count;
    }

    // Consumer side.
    std::size_t availableFrames() const noexcept
    {
        return m_write.load(std::memory_order_acquire) - m_read.load(std::memory_order_relaxed);
    }

    std::size_t read(float* frames, std::size_t count) noexcept
    {
        const std::uint64_t r = m_read.load(std::memory_order_relaxed);
        count = std::min(count, availableFrames());
        copyOut(r, frames, count);
        m_read.store(r + count, std::memory_order_release);
        return count;
    }

    // Drops everything buffered. Only while neither side runs (the caller excludes both).
    void clear() noexcept { m_read.store(m_write.load(std::memory_order_acquire), std::memory_order_release); }

private:
    void copyIn(std::uint64_t at, const float* src, std::size_t count) noexcept
    {
        const std::size_t start = static_cast<std::size_t>(at & m_mask);
        const std::size_t first = std::min(count, m_capacity - start);
        const std::size_t ch = static_cast<std::size_t>(m_channels);
        std::copy(src, src + first * ch, m_data.data() + start * ch);
        std::copy(src + first * ch, src + count * ch, m_data.data());
    }

    void copyOut(std::uint64_t at, float* dst, std::size_t count) const noexcept
    {
        const std::size_t start = static_cast<std::size_t>(at & m_mask);
        const std::size_t first = std::min(count, m_capacity - start);
        const std::size_t ch = static_cast<std::size_t>(m_channels);
        std::copy(m_data.data() + start * ch, m_data.data() + (start + first) * ch, dst);
        std::copy(m_data.data(), m_data.data() + (count - first) * ch, dst + first * ch);
    }

    int m_channels;
    std::size_t m_capacity = 0;
    std::size_t m_mask = 0;
    std::vector<float> m_data;
    alignas(64) std::atomic<std::uint64_t> m_write{0};
    alignas(64) std::atomic<std::uint64_t> m_read{0};
};

} // namespace zedaz::audio
