// Song details from any bytes, their type told by content as TagLib detects it: never a crash,
// and whatever comes back stays within what the library keeps (clean, capped texts; numbers in
// range). TagLib itself is not instrumented, so the mutations that reach deep into its parsers
// come from the seeds: the real-world and damaged media files of the tests.
#include "details/tag_reader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const zedaz::SongTags tags = zedaz::tagsOfBytes(bytes);
    for (const QString* text : {&tags.title, &tags.artist, &tags.album}) {
        if (text->isNull())
            continue;
        if (text->size() > 512 || text->trimmed() != *text || text->isEmpty())
            std::abort();
        for (QChar c : *text) {
            if (c.unicode() < 0x20)
                std::abort();
        }
    }
    if (tags.track < 0 || tags.track > 9999 || tags.year < 0 || tags.year > 9999 || tags.durationMs < 0)
        std::abort();
    return 0;
}
