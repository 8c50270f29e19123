// Packed rows of the tag cache, as a damaged or tampered settings file may hold them: decoding
// never crashes nor reads past the row, what comes back (loudness too) stays within what the
// library keeps,
// and the scan's decoder (FolderDetails) finds exactly the entries the cache's own reader
// gives, each with the same details.
#include "details/tag_cache.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace zedaz;

namespace {

bool sameText(const QString* shared, const QString& text)
{
    return shared ? *shared == text : text.isNull();
}

bool sane(const SongLoudness& loudness)
{
    for (const qint16 level : {loudness.track, loudness.trackPeak, loudness.album}) {
        if (level != SongLoudness::none && (level < SongLoudness::lowest || level > SongLoudness::highest))
            return false;
    }
    return loudness.source <= SongLoudness::Source::failed;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray row(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const auto entries = TagCache::entriesOf(row);
    for (const auto& [name, entry] : entries) {
        // A size or time no file has (a negative size in the older layout) only never matches.
        if (name.isEmpty() || entry.tags.durationMs < 0 || entry.tags.track < 0
            || entry.tags.track > 9999 || entry.tags.year < 0 || entry.tags.year > 9999 || !sane(entry.tags.loudness))
            std::abort();
        for (const QString* text : {&entry.tags.title, &entry.tags.artist, &entry.tags.album}) {
            if (!text->isNull() && (text->isEmpty() || text->size() > 512 || text->trimmed() != *text))
                std::abort();
        }
    }
    FolderDetails::Texts texts;
    FolderDetails details(row, texts);
    for (const auto& [name, entry] : entries) {
        const SongDetails* found = details.find(name, entry.size, entry.modifiedMs);
        if (!found || !sameText(found->title, entry.tags.title) || !sameText(found->artist, entry.tags.artist)
            || !sameText(found->album, entry.tags.album) || found->durationMs != entry.tags.durationMs
            || found->track != entry.tags.track || found->year != entry.tags.year
            || found->loudness != entry.tags.loudness)
            std::abort();
    }
    if (details.namesUnasked())
        std::abort();
    return 0;
}
