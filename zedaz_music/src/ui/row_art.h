#pragma once
// The art of painted rows: each row shows its song's picture as soon as it is cached (decoded
// at once, within ArtImages' budget per pass), and while a row's new picture loads it keeps
// showing what it showed before instead of the placeholder. Rows are counted as painted, so
// the record stays small however far a list scrolls.

#include "art_images.h"

#include <QHash>

namespace zedaz {

class RowArt {
public:
    // What row `row` shows for `song` in a tile of `edgePx` with corners of `radiusPx`.
    ArtImages::Art at(int row, const Song& song, int artSize, int edgePx, int radiusPx);
    void clear() { m_shown.clear(); }

private:
    // Rows remembered at most; past it the record starts again from the rows being painted.
    static constexpr qsizetype limit = 512;
    QHash<int, ArtImages::Art> m_shown;
};

} // namespace zedaz
