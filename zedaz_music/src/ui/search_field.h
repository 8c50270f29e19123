#pragma once
// The look of the music page's search field: the hint "Search songs, artists, albums,
// playlists", a search glyph in front, a clear control at the end, a fill, 12 pixels of
// padding and a round border of radius 24, kept in step with the theme.

#include <QColor>

class QLineEdit;
class QWidget;

namespace zedaz {

// Decorates `field`, filled with `fill`, with `clear` (when given) at its end; the field takes
// `clear` over. Decorating a field again replaces its earlier decoration.
void decorateSearchField(QLineEdit* field, const QColor& fill, QWidget* clear = nullptr);

} // namespace zedaz
