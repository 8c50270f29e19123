#include "rounded_surface.h"

#include "theme.h"

#include <QPainter>
#include <QPainterPath>

namespace zedaz {

RoundedSurface::RoundedSurface(qreal radius, std::function<QColor()> fill, QWidget* parent)
    : QWidget(parent), m_radius(radius), m_fill(std::move(fill))
{
    connect(&AppTheme::instance(), &AppTheme::changed, this, qOverload<>(&QWidget::update));
}

void RoundedSurface::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), m_radius, m_radius);
    painter.fillPath(shape, m_fill());
}

} // namespace zedaz
