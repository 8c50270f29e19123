// libFuzzer target for the ID3v2 picture walk (built by scripts/fuzz.sh with clang).
// Each input is read twice: as a whole file, the way the cover-art loader reads one, and as a
// bare tag body whose version and flags come from the first two bytes, to reach every path
// of the walk without the header's size checks in the way.
#include "details/id3_picture.h"

#include <algorithm>
#include <cstdlib>

namespace {

void checkWalk(zedaz::id3::Bytes tag, int major, int flags)
{
    const auto span = zedaz::id3::pictureSpan(tag, major, flags);
    if (span && (span->length == 0 || span->offset > tag.size() || span->length > tag.size() - span->offset))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size)
{
    const zedaz::id3::Bytes input(data, size);
    if (const auto header = zedaz::id3::tagHeader(input)) {
        const auto rest = input.subspan(zedaz::id3::headerSize);
        checkWalk(rest.first(std::min<std::size_t>(rest.size(), header->size)), header->major, header->flags);
    }
    if (size >= 2)
        checkWalk(input.subspan(2), data[0] % 6, data[1]);
    return 0;
}
