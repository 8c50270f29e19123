#include "tooltip_placement.h"

#include "zedaz_style.h"

#include <QApplication>
#include <QHelpEvent>
#include <QScreen>
#include <QToolTip>
#include <QWidget>

namespace zedaz {

void TooltipPlacement::install()
{
    static TooltipPlacement* placement = nullptr;
    if (placement)
        return;
    placement = new TooltipPlacement;
    placement->setParent(qApp);
    qApp->installEventFilter(placement);
}

QPoint TooltipPlacement::place(const QRect& target, const QSize& tipSize, const QRect& screen, int shadow)
{
    const QPoint centre = QRectF(target).center().toPoint();
    const int panelHeight = tipSize.height() - 2 * shadow;
    int panelTop = centre.y() - verticalOffset - panelHeight;
    if (panelTop < screen.top())
        panelTop = centre.y() + verticalOffset;
    int left = centre.x() - tipSize.width() / 2;
    left = qMin(left, screen.right() + 1 - sideMargin - tipSize.width() + shadow);
    left = qMax(left, screen.left() + sideMargin - shadow);
    return QPoint(left, panelTop - shadow);
}

bool TooltipPlacement::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::ToolTip || !watched->isWidgetType())
        return QObject::eventFilter(watched, event);
    auto* widget = static_cast<QWidget*>(watched);
    const QString tip = widget->toolTip();
    if (tip.isEmpty())
        return QObject::eventFilter(watched, event);
    auto* help = static_cast<QHelpEvent*>(event);
    QToolTip::showText(help->globalPos(), tip, widget, QRect(), widget->toolTipDuration());
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->inherits("QTipLabel") || !top->isVisible())
            continue;
        const QRect target(widget->mapToGlobal(QPoint(0, 0)), widget->size());
        QScreen* screen = widget->screen();
        const QRect area = screen ? screen->availableGeometry() : QRect(target.topLeft() - QPoint(2000, 2000), QSize(4000, 4000));
        const int shadow = ZedazStyle::tooltipShadow; // installed together with the kit's style
        top->move(place(target, top->size(), area, shadow));
    }
    return true;
}

} // namespace zedaz
