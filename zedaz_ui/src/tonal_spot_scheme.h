#pragma once
// The Material 3 "tonal spot" colour scheme of a seed colour at standard contrast: five
// tonal palettes from the seed's hue (primary chroma 36, secondary 16, tertiary 24 at the hue
// turned by 60 degrees, neutral 6, neutral variant 8) and the error palette (hue 25, chroma
// 84); every role is one tone of one palette, chosen by brightness.

#include "color_scheme.h"

#include <QRgb>

namespace zedaz {

ColorScheme tonalSpotScheme(QRgb seed, bool dark);

} // namespace zedaz
