/*
 * Paints a turning arc, driven by a timer that runs between the show and hide events.
 */
#include "progress_spinner.h"

#include <QPainter>
#include <QPen>

#include <utility>

namespace zedaz {

ProgressSpinner::ProgressSpinner(Look look, QWidget* parent) : QWidget(parent), m_look(std::move(look))
{
    m_timer.setInterval(16);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        // Wraps at a full turn; with the default 6 degrees, 60 steps of 16 ms make a turn in 960
        // ms.
        m_angle = (m_angle + m_look.stepDegrees) % 360;
        update();
    });
}

void ProgressSpinner::showEvent(QShowEvent*)
{
    m_timer.start();
}

void ProgressSpinner::hideEvent(QHideEvent*)
{
    m_timer.stop();
}

void ProgressSpinner::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal side = m_look.diameter;
    const QRectF box(width() / 2.0 - side / 2, height() / 2.0 - side / 2, side, side);
    painter.setPen(QPen(m_look.color(), m_look.stroke, Qt::SolidLine, Qt::RoundCap));
    // QPainter counts in sixteenths of a degree, anticlockwise, so the negated angle turns the arc
    // clockwise.
    painter.drawArc(box, -m_angle * 16, 270 * 16);
}

} // namespace zedaz
