/*
 * Collects the widgets that Tab can reach inside a part of a screen, orders them, and moves the
 * focus along such a list. within() does the collecting, and leftToRight() and readingOrder() sort
 * its result by position. The caller passes the list, which may join several parts, to move() for
 * each key step or to chain() to fix it in the window.
 */
#include "tab_stops.h"

#include <QApplication>
#include <QScrollArea>
#include <QWidget>

#include <algorithm>

namespace zedaz::TabStops {

namespace {

bool isStop(const QWidget* widget)
{
    // A widget with a focus proxy hands its focus to another widget, so it is no stop of its own.
    return widget->isVisible() && widget->isEnabled() && (widget->focusPolicy() & Qt::TabFocus)
           && !widget->focusProxy();
}

} // namespace

QList<QWidget*> within(const QWidget* part)
{
    QList<QWidget*> stops;
    if (!part || !part->isVisible())
        return stops;
    // The focus chain is a ring through the whole window, so the walk ends when it is back at the
    // part, and widgets outside the part are passed over.
    for (QWidget* widget = part->nextInFocusChain(); widget && widget != part; widget = widget->nextInFocusChain()) {
        if (part->isAncestorOf(widget) && isStop(widget) && !stops.contains(widget))
            stops.append(widget);
    }
    if (isStop(part))
        stops.prepend(const_cast<QWidget*>(part));
    return stops;
}

QList<QWidget*> leftToRight(const QWidget* part)
{
    QList<QWidget*> stops = within(part);
    // The stable sort keeps stops with the same left edge in focus chain order.
    std::stable_sort(stops.begin(), stops.end(), [part](const QWidget* a, const QWidget* b) {
        return a->mapTo(part, QPoint()).x() < b->mapTo(part, QPoint()).x();
    });
    return stops;
}

QList<QWidget*> readingOrder(const QWidget* part)
{
    const QList<QWidget*> stops = within(part);
    struct Placed {
        QWidget* widget;
        QRect box;
    };
    QList<Placed> placed;
    for (QWidget* stop : stops)
        placed.append({stop, QRect(stop->mapTo(part, QPoint()), stop->size())});
    std::stable_sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) {
        return a.box.top() < b.box.top();
    });
    // A line takes the stops whose middle lies within the height of the line's first stop.
    QList<QWidget*> ordered;
    // The stops are sorted by top edge here. If a line's first stop covers y 0 to 39, a stop with
    // top 10 and height 20 has its middle at 19 and joins it; one with top 44 starts the next
    // line.
    for (qsizetype first = 0; first < placed.size();) {
        const QRect line = placed.at(first).box;
        qsizetype end = first + 1;
        while (end < placed.size() && placed.at(end).box.center().y() <= line.bottom())
            ++end;
        std::stable_sort(placed.begin() + first, placed.begin() + end,
                         [](const Placed& a, const Placed& b) { return a.box.left() < b.box.left(); });
        for (qsizetype i = first; i < end; ++i)
            ordered.append(placed.at(i).widget);
        first = end;
    }
    return ordered;
}

bool move(const QList<QWidget*>& stops, bool next)
{
    const QWidget* focused = QApplication::focusWidget();
    if (!focused || stops.isEmpty())
        return false;
    qsizetype at = -1;
    for (qsizetype i = 0; i < stops.size(); ++i) {
        // The focus may lie on a child inside a stop, which counts as that stop. If several stops
        // match, the last in the list wins.
        if (stops.at(i) == focused || stops.at(i)->isAncestorOf(focused))
            at = i;
    }
    if (at < 0)
        return false;
    const qsizetype count = stops.size();
    // Adding count - 1 steps back without a negative remainder: with 5 stops, back from 0 gives 4
    // % 5 = 4, and on from 4 gives 5 % 5 = 0.
    QWidget* to = stops.at((at + (next ? 1 : count - 1)) % count);
    // The reason tells the widget that the keyboard brought the focus, which a focus ring can
    // depend on.
    to->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    // Scrolled into view, as a scroll area does for the focus that Tab gives inside it.
    for (QWidget* up = to->parentWidget(); up; up = up->parentWidget()) {
        // The walk goes on past the first scroll area, so nested ones all bring the stop into
        // view.
        if (auto* area = qobject_cast<QScrollArea*>(up))
            area->ensureWidgetVisible(to);
    }
    return true;
}

void chain(const QList<QWidget*>& stops)
{
    // Links each stop to the one before it; a list of none or one changes nothing.
    for (qsizetype i = 1; i < stops.size(); ++i)
        QWidget::setTabOrder(stops.at(i - 1), stops.at(i));
}

} // namespace zedaz::TabStops
