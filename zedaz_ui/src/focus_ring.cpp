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
    painter.setBrush(Qt::NoBrush);
    // A thin line of the surface colour around the ring keeps it clear of the background where
    // the control sits on colour (the now-playing bar's gradient).
    const auto rounded = [&](qreal inset, qreal pen, const QColor& color) {
        const QRectF line = box.adjusted(inset, inset, -inset, -inset);
        const qreal r = qMax<qreal>(0, qMin(radius, qMin(box.width(), box.height()) / 2) - inset);
        painter.setPen(QPen(color, pen));
        painter.drawRoundedRect(line, r, r);
    };
    rounded(0.5, 1, AppTheme::withAlpha(AppTheme::scheme().surface, 0.9));
    rounded(1 + width / 2, width, color());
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
