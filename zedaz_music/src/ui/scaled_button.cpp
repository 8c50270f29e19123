#include "scaled_button.h"

#include <QPainter>

#include <cmath>

namespace zedaz {

void ScaledButton::setScale(qreal scale)
{
    if (qFuzzyCompare(scale, m_scale))
        return;
    m_scale = scale;
    updateGeometry();
    update();
}

QSize ScaledButton::sizeHint() const
{
    const QSize natural = naturalSize();
    return {int(std::ceil(natural.width() * m_scale)), int(std::ceil(natural.height() * m_scale))};
}

void ScaledButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Centred: a cell wider than the button's natural size keeps the drawing in its middle.
    const QSizeF natural = QSizeF(naturalSize()) * m_scale;
    painter.translate((width() - natural.width()) / 2.0, (height() - natural.height()) / 2.0);
    painter.scale(m_scale, m_scale);
    paintNatural(painter);
}

} // namespace zedaz
