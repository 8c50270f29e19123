#pragma once
// A tonal palette: every tone (0 black to 100 white) of one HCT hue and chroma.

#include "hct.h"

#include <QHash>

namespace zedaz {

class TonalPalette {
public:
    TonalPalette(double hue, double chroma) : m_hue(hue), m_chroma(chroma) {}

    double hue() const { return m_hue; }
    double chroma() const { return m_chroma; }
    QRgb tone(int tone) const;

private:
    double m_hue;
    double m_chroma;
    mutable QHash<int, QRgb> m_cache;
};

} // namespace zedaz
