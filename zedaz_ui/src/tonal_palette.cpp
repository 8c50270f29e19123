#include "tonal_palette.h"

namespace zedaz {

QRgb TonalPalette::tone(int tone) const
{
    auto it = m_cache.constFind(tone);
    if (it != m_cache.constEnd())
        return *it;
    const QRgb argb = Hct::solve(m_hue, m_chroma, tone);
    m_cache.insert(tone, argb);
    return argb;
}

} // namespace zedaz
