/*
 * Holds the screens in a list of routes whose last element is the one shown in a stacked layout.
 * Each push or pop changes the list and layout first, then tells the observers, then emits
 * changed(). Routes are children of the stack, and popped routes and screens are deleted later
 * from the event loop, so handlers still running in them stay valid.
 */
#include "nav_stack.h"

#include "zedaz_overlay.h"

#include <QStackedLayout>

namespace zedaz {

NavRoute::NavRoute(NavStack* navigator, PageBuilder builder, QWidget* widget, RouteSettings settings)
    : QObject(navigator)
    , m_navigator(navigator)
    , m_builder(std::move(builder))
    , m_widget(widget)
    , m_settings(std::move(settings))
{
}

void NavRoute::addLocalHistoryEntry(std::function<void()> onRemove)
{
    // Entries are closed last first; changed() lets listeners see that Back now has something to
    // close.
    m_localHistory.append(std::move(onRemove));
    if (m_navigator)
        emit m_navigator->changed();
}

NavStack::NavStack(NavKey* key, QWidget* parent)
    : QWidget(parent)
    , m_layout(new QStackedLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    ZedazOverlay::install(this);
    if (key)
        key->stack = this;
}

NavStack::~NavStack()
{
    m_observers.clear();
}

NavRoute* NavStack::push(PageBuilder builder, RouteSettings settings)
{
    QWidget* screen = builder ? builder() : nullptr;
    if (!screen)
        return nullptr;
    return add(new NavRoute(this, std::move(builder), screen, std::move(settings)));
}

NavRoute* NavStack::pushWidget(QWidget* screen, RouteSettings settings)
{
    if (!screen)
        return nullptr;
    return add(new NavRoute(this, {}, screen, std::move(settings)));
}

NavRoute* NavStack::add(NavRoute* route)
{
    // Read before the append, since afterwards top() would be the new route.
    NavRoute* previous = top();
    m_routes.append(route);
    m_layout->addWidget(route->m_widget);
    m_layout->setCurrentWidget(route->m_widget);
    // Iterates over a copy, so an observer may add or remove observers from inside the callback.
    const auto observers = m_observers;
    for (NavObserver* observer : observers)
        observer->didPush(route, previous);
    emit changed();
    return route;
}

bool NavStack::pop(const QVariant& result)
{
    // The bottom route is never popped, so the stack cannot become empty this way.
    if (m_routes.size() < 2)
        return false;
    NavRoute* route = m_routes.takeLast();
    NavRoute* previous = top();
    // Set before the observers run, because they may read the result to decide what to do with the
    // route.
    route->m_result = result;
    route->m_active = false;
    if (route->m_widget) {
        m_layout->removeWidget(route->m_widget);
        route->m_widget->hide();
        route->m_widget->deleteLater();
    }
    m_layout->setCurrentWidget(previous->m_widget);
    const auto observers = m_observers;
    for (NavObserver* observer : observers)
        observer->didPop(route, previous);
    emit route->popped(result);
    route->deleteLater();
    emit changed();
    return true;
}

bool NavStack::maybePop(const QVariant& result)
{
    NavRoute* route = top();
    if (!route)
        return false;
    if (!route->m_localHistory.isEmpty()) {
        // Removed before it is called, so a callback that comes back to this route does not meet
        // its own entry. The will-pop question is not asked here, as the screen stays.
        auto onRemove = route->m_localHistory.takeLast();
        if (onRemove)
            onRemove();
        emit changed();
        return true;
    }
    if (route->m_willPop && !route->m_willPop())
        return false;
    return pop(result);
}

NavRoute* NavStack::routeOf(const QWidget* context)
{
    for (const QWidget* w = context; w; w = w->parentWidget()) {
        // The first ancestor that is a direct child of a stack settles the answer. A screen
        // already popped but not yet deleted gives nullptr, since its route has left the list.
        if (auto* stack = qobject_cast<NavStack*>(w->parentWidget())) {
            for (NavRoute* route : std::as_const(stack->m_routes)) {
                if (route->m_widget == w)
                    return route;
            }
            return nullptr;
        }
    }
    return nullptr;
}

NavStack* NavStack::of(const QWidget* context)
{
    for (const QWidget* w = context; w; w = w->parentWidget()) {
        if (auto* stack = qobject_cast<NavStack*>(const_cast<QWidget*>(w)))
            return stack;
    }
    return nullptr;
}

void NavStack::addObserver(NavObserver* observer)
{
    // A duplicate would be told of each change twice. The list does not own its observers, so one
    // must be removed before it is destroyed.
    if (!m_observers.contains(observer))
        m_observers.append(observer);
}

void NavStack::removeObserver(NavObserver* observer)
{
    m_observers.removeAll(observer);
}

} // namespace zedaz
