#pragma once
// The ID3v2 cover-picture walk, free of Qt so the fuzzer and benchmarks can build it alone.
// Every read is checked against the buffer it is given: no input makes it read past the end.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace zedaz::id3 {

using Bytes = std::span<const unsigned char>;

inline constexpr std::size_t headerSize = 10;
inline constexpr std::uint32_t maxTagSize = 64u * 1024u * 1024u;

// The fields of a 10-byte tag header that the picture walk needs.
struct TagHeader {
    int major = 0;
    int flags = 0;
    std::uint32_t size = 0;
};

// The header at the start of `first` (at least 10 bytes): none unless it is an ID3 tag of
// version 3 or later with a size of 1 byte to 64 MiB.
std::optional<TagHeader> tagHeader(Bytes first);

// 32-bit readers of the four bytes at `offset`; 0 when they do not all lie inside `bytes`.
std::uint32_t syncsafe(Bytes bytes, std::size_t offset);
std::uint32_t plain(Bytes bytes, std::size_t offset);

// Where the chosen picture lies inside `tag`.
struct Span {
    std::size_t offset = 0;
    std::size_t length = 0;
};

// The picture of the tag body (the bytes after the header): the first front cover, else the
// first APIC picture of any type, else none. Unsynchronised tags give none.
std::optional<Span> pictureSpan(Bytes tag, int major, int flags);

} // namespace zedaz::id3
