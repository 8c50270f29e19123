/*
 * Keeps a last-in, first-out list of popped screens as builder and settings, never as widgets.
 * Entries arrive only through didPop(), so this object must be an observer of the stack. Leaving C
 * and then B puts B last, so forward() opens B first, then C.
 */
#include "nav_history.h"

#include <QTimer>

namespace zedaz {

NavHistory& NavHistory::instance()
{
    static auto* history = new NavHistory;
    return *history;
}

NavKey& NavHistory::navigatorKey()
{
    static NavKey key{QStringLiteral("zedaz app"), {}};
    return key;
}

std::optional<NavHistory::AheadRoute> NavHistory::remake(NavRoute* route)
{
    if (!route->isStandardPage() || !route->navigator())
        return std::nullopt;
    return AheadRoute{route->navigator(), route->builder(), route->settings(), m_nextId++};
}

void NavHistory::didPop(NavRoute* route, NavRoute*)
{
    std::optional<AheadRoute> entry = remake(route);
    if (!entry) {
        // A popped route that cannot be built again empties the list, so Forward does not skip
        // over it to older screens.
        if (!m_ahead.isEmpty()) {
            m_ahead.clear();
            notifyChanged();
        }
        return;
    }
    // A screen closed with a result (a choice made in it) is not offered by Forward; its
    // result is known at once here, so the entry is never added.
    if (route->result().isValid())
        return;
    m_ahead.append(*entry);
    notifyChanged();
}

bool NavHistory::canBack(const QWidget* context) const
{
    NavRoute* route = NavStack::routeOf(context);
    if (!route || !route->navigator())
        return false;
    return route->navigator()->routes().indexOf(route) > 0 || route->localHistoryCount() > 0;
}

void NavHistory::back(const QWidget* context)
{
    if (!canBack(context))
        return;
    NavStack::routeOf(context)->navigator()->maybePop();
}

bool NavHistory::canForward(const QWidget*) const
{
    // The pointer becomes null when the stack is destroyed, which disables Forward for its
    // entries.
    return !m_ahead.isEmpty() && m_ahead.last().navigator;
}

void NavHistory::forward(const QWidget* context)
{
    if (!canForward(context))
        return;
    // Taken off the list before the push, so code run by the push already sees the shortened list.
    const AheadRoute entry = m_ahead.takeLast();
    entry.navigator->push(entry.builder, entry.settings);
    notifyChanged();
}

void NavHistory::notifyChanged()
{
    QTimer::singleShot(0, this, [this] { emit changed(); });
}

} // namespace zedaz
