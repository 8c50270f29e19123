/*
 * Locates the cover picture in an ID3v2 tag without copying anything. The caller checks the header
 * with tagHeader(), then passes the body with the header's version and flags to pictureSpan(),
 * which steps from frame to frame and lets apicPicture() skip the text fields ahead of the image.
 * Results are offsets into the body, so they hold only for that same buffer.
 */
#include "details/id3_picture.h"

namespace zedaz::id3 {

namespace {

constexpr int unsynchronisation = 0x80;
constexpr int extendedHeader = 0x40;
constexpr unsigned char v4Compression = 0x08;
constexpr unsigned char v4Encryption = 0x04;
constexpr unsigned char v4DataLength = 0x01;
constexpr unsigned char frontCover = 3;

// Reads four bytes unchecked; the loop in pictureSpan() guarantees ten from `p`.
bool isApic(Bytes tag, std::size_t p)
{
    return tag[p] == 'A' && tag[p + 1] == 'P' && tag[p + 2] == 'I' && tag[p + 3] == 'C';
}

// The picture inside one APIC frame whose data runs from `d` to `next` (next <= tag size),
// with its picture type; none when a field reaches the frame's end.
std::optional<std::pair<Span, unsigned char>> apicPicture(Bytes tag, std::size_t d, std::size_t next)
{
    if (d >= next)
        return std::nullopt;
    const unsigned char encoding = tag[d++];
    while (d < next && tag[d] != 0)
        ++d;
    // Without a terminator this leaves `d` at next + 1, which the following test rejects.
    ++d; // MIME terminator
    if (d >= next)
        return std::nullopt;
    const unsigned char type = tag[d++];
    // These encodings are UTF-16, where the description ends with two zero bytes. Going in pairs
    // matters: "A" is 41 00 in little-endian order, and its single zero is no end.
    if (encoding == 1 || encoding == 2) {
        while (d + 1 < next && (tag[d] != 0 || tag[d + 1] != 0))
            d += 2;
        d += 2;
    } else {
        while (d < next && tag[d] != 0)
            ++d;
        ++d;
    }
    if (d >= next)
        return std::nullopt;
    return std::pair{Span{d, next - d}, type};
}

} // namespace

std::uint32_t syncsafe(Bytes bytes, std::size_t offset)
{
    // Subtracting after the first test avoids offset + 4, which could wrap around.
    if (offset > bytes.size() || bytes.size() - offset < 4)
        return 0;
    // Seven bits count per byte: 00 00 02 01 gives 2 * 128 + 1 = 257.
    return (std::uint32_t(bytes[offset] & 0x7F) << 21) | (std::uint32_t(bytes[offset + 1] & 0x7F) << 14)
        | (std::uint32_t(bytes[offset + 2] & 0x7F) << 7) | std::uint32_t(bytes[offset + 3] & 0x7F);
}

std::uint32_t plain(Bytes bytes, std::size_t offset)
{
    if (offset > bytes.size() || bytes.size() - offset < 4)
        return 0;
    return (std::uint32_t(bytes[offset]) << 24) | (std::uint32_t(bytes[offset + 1]) << 16)
        | (std::uint32_t(bytes[offset + 2]) << 8) | std::uint32_t(bytes[offset + 3]);
}

std::optional<TagHeader> tagHeader(Bytes first)
{
    if (first.size() < headerSize || first[0] != 'I' || first[1] != 'D' || first[2] != '3')
        return std::nullopt;
    TagHeader header{first[3], first[5], syncsafe(first, 6)};
    if (header.major < 3 || header.size == 0 || header.size > maxTagSize)
        return std::nullopt;
    return header;
}

std::optional<Span> pictureSpan(Bytes tag, int major, int flags)
{
    if (flags & unsynchronisation)
        return std::nullopt;
    const bool v4 = major == 4;
    // With 64 bits, p + 10 + size cannot wrap even for the largest 32-bit size.
    const std::uint64_t length = tag.size();
    std::uint64_t p = 0;
    if (flags & extendedHeader) {
        if (length < 4)
            return std::nullopt;
        // Version 4 counts the extended header's own size field, version 3 does not.
        p = v4 ? syncsafe(tag, 0) : std::uint64_t(plain(tag, 0)) + 4;
    }
    std::optional<Span> fallback;
    // A zero where a frame name should start is padding and ends the walk.
    while (p + 10 <= length && tag[p] != 0) {
        const std::uint64_t size = v4 ? syncsafe(tag, p + 4) : plain(tag, p + 4);
        const std::uint64_t next = p + 10 + size;
        if (size == 0 || next > length)
            break;
        const unsigned char formatFlags = tag[p + 9];
        const bool skip = v4 && (formatFlags & (v4Compression | v4Encryption));
        if (isApic(tag, p) && !skip) {
            // The data length flag puts four more bytes between the 10-byte frame header and the
            // data.
            const std::uint64_t d = p + ((v4 && (formatFlags & v4DataLength)) ? 14 : 10);
            if (const auto picture = apicPicture(tag, d, next)) {
                if (picture->second == frontCover)
                    return picture->first;
                if (!fallback)
                    fallback = picture->first;
            }
        }
        p = next;
    }
    return fallback;
}

} // namespace zedaz::id3
