/*
 * Moves Qt's tooltip label to the kit's position after Qt has shown it. An event filter on the
 * application catches tooltip events and hands the widget's text to showFor, which also serves
 * callers that paint their own controls. showFor lets QToolTip create and time the label, then
 * moves it to the point that place works out from plain geometry.
 */
#include "tooltip_placement.h"

#include "zedaz_style.h"

#include <QApplication>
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
    // QRect::center rounds down on even sizes: a 48-pixel control at 0 gives 23, while QRectF
    // gives the true 24.
    const QPoint centre = QRectF(target).center().toPoint();
    const int panelHeight = tipSize.height() - 2 * shadow;
    // With the centre at y 100 and a 32-pixel panel the top is 100 - 56 - 32 = 12. With the centre
    // at 80 it would be -8, above a screen that starts at 0, so the panel goes below at 136.
    int panelTop = centre.y() - verticalOffset - panelHeight;
    if (panelTop < screen.top())
        panelTop = centre.y() + verticalOffset;
    int left = centre.x() - tipSize.width() / 2;
    left = qMin(left, screen.right() + 1 - sideMargin - tipSize.width() + shadow);
    // The left limit is applied last, so a tip wider than the screen keeps its start in view.
    left = qMax(left, screen.left() + sideMargin - shadow);
    return QPoint(left, panelTop - shadow);
}

void TooltipPlacement::showFor(QWidget* owner, const QRect& target, const QString& text, int msecDisplayTime)
{
    const QRect global(owner->mapToGlobal(target.topLeft()), target.size());
    QToolTip::showText(global.center(), text, owner, target, msecDisplayTime);
    if (text.isEmpty())
        return;
    // QToolTip gives no access to its label, so it is found among the top-level widgets by class
    // name.
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->inherits("QTipLabel") || !top->isVisible())
            continue;
        QScreen* screen = owner->screen();
        const QRect area = screen ? screen->availableGeometry() : QRect(global.topLeft() - QPoint(2000, 2000), QSize(4000, 4000));
        const int shadow = ZedazStyle::tooltipShadow; // installed together with the kit's style
        top->move(place(global, top->size(), area, shadow));
    }
}

bool TooltipPlacement::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::ToolTip || !watched->isWidgetType())
        return QObject::eventFilter(watched, event);
    auto* widget = static_cast<QWidget*>(watched);
    const QString tip = widget->toolTip();
    if (tip.isEmpty())
        return QObject::eventFilter(watched, event);
    showFor(widget, widget->rect(), tip, widget->toolTipDuration());
    // Consuming the event keeps the widget's own handling from showing the tooltip again at Qt's
    // position.
    return true;
}

} // namespace zedaz
