#pragma once
// HCT colour space: the hue and chroma of CAM16 (under the default sRGB viewing conditions:
// D65, 200/pi lux adapting luminance, a mid-grey background, average surround) with the tone
// of CIE L*. Solving hue, chroma and tone back to sRGB gives the most chromatic colour with
// that hue and tone when the asked chroma is out of gamut.

#include <QRgb>

namespace zedaz {

class Hct {
public:
    // The HCT coordinates of an opaque sRGB colour.
    static Hct fromArgb(QRgb argb);
    // The sRGB colour of these coordinates, with the chroma reduced to the gamut when needed.
    static Hct from(double hue, double chroma, double tone);
    // Only the sRGB colour of `from`.
    static QRgb solve(double hue, double chroma, double tone);

    double hue() const { return m_hue; }
    double chroma() const { return m_chroma; }
    double tone() const { return m_tone; }
    QRgb argb() const { return m_argb; }

    // CIE L* of an sRGB colour, and the grey of an L*.
    static double lstarFromArgb(QRgb argb);
    static QRgb argbFromLstar(double lstar);
    static double yFromLstar(double lstar);
    static double lstarFromY(double y);

private:
    double m_hue = 0;
    double m_chroma = 0;
    double m_tone = 0;
    QRgb m_argb = 0xFF000000;
};

} // namespace zedaz
