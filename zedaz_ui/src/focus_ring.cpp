#include "focus_ring.h"

#include "theme.h"

#include <QPainter>

namespace zedaz::FocusRing {

QColor color()
{
    return AppTheme::scheme().primary;
}

void paint(QPainter& painter, const QRectF& box, qreal radius)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color(), width));
    painter.setBrush(Qt::NoBrush);
    const qreal half = width / 2;
    const QRectF ring = box.adjusted(half, half, -half, -half);
    const qreal r = qMax<qreal>(0, qMin(radius, qMin(ring.width(), ring.height()) / 2 + half) - half);
    painter.drawRoundedRect(ring, r, r);
    painter.restore();
}

bool byKeyboard(Qt::FocusReason reason)
{
    return reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
}

bool restored(Qt::FocusReason reason)
{
    return reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason || reason == Qt::OtherFocusReason;
}

} // namespace zedaz::FocusRing
