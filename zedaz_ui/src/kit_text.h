#pragma once
// Small helpers the kit's controls share for their texts: a label in a type-scale style
// and a colour role that follows a change of theme.

#include "theme.h"

#include <QLabel>

namespace zedaz {

// The colour of texts and glyphs of `widget` and its children.
void setInk(QWidget* widget, const QColor& color);

// A label in `style` whose colour is the scheme's `role`, kept in step with the theme.
QLabel* kitLabel(const QString& text, TextStyle style, int weight, QColor ColorScheme::*role,
                 QWidget* parent = nullptr);

// A word-wrapped message in body-medium with line height 1.4.
QLabel* kitMessage(const QString& text, QColor ColorScheme::*role, QWidget* parent = nullptr);

} // namespace zedaz

namespace zedaz {

// A one-line label that ends in an ellipsis when it is too narrow for its text.
class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

ElidedLabel* kitElidedLabel(const QString& text, TextStyle style, int weight, QColor ColorScheme::*role,
                            QWidget* parent = nullptr);

} // namespace zedaz
