#pragma once
// The layout that the rows of a settings list and a settings tile share, so both line up.

#include "theme.h"

#include <QFont>

namespace zedaz::setting_metrics {

constexpr int sidePadding = 16;
constexpr int iconSide = 24;
constexpr int gap = 16;
constexpr int titleLine = 24;
constexpr int verticalPadding = 8;

inline QFont titleFont() { return AppTheme::font(TextStyle::bodyLarge, 500); }
inline QFont subtitleFont() { return AppTheme::font(TextStyle::bodyMedium); }

} // namespace zedaz::setting_metrics
