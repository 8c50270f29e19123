// Stored settings texts read back in their own key order: any bytes either fail as "not a
// JSON object" or give members that write back to a text which reads as the same members.
#include "library/music_json.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray text(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const auto members = zedaz::json::orderedObject(text);
    if (!members)
        return 0;
    for (const auto& member : *members)
        (void)zedaz::json::toText(member.second);
    const auto again = zedaz::json::orderedObject(zedaz::json::compactObject(*members));
    if (!again || *again != *members)
        std::abort();
    return 0;
}
