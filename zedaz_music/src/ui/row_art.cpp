/*
 * Asks ArtImages for a row's picture and, while that is pending, returns the one the row had
 * before, if any.
 */
#include "row_art.h"

namespace zedaz {

ArtImages::Art RowArt::at(int row, const Song& song, int artSize, int edgePx, int radiusPx)
{
    const ArtImages::Art art = ArtImages::instance().art(song, artSize, edgePx, radiusPx, true);
    if (art.state == ArtImages::State::pending) {
        const auto shown = m_shown.constFind(row);
        return shown != m_shown.cend() ? *shown : art;
    }
    // Replacing a known row's entry does not grow the record, so it needs no clearing.
    if (m_shown.size() >= limit && !m_shown.contains(row))
        m_shown.clear();
    m_shown.insert(row, art);
    return art;
}

} // namespace zedaz
