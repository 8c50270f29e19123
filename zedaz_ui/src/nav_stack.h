#pragma once
// The app's one navigation stack: screens are routes built from builder functions, shown one
// at a time, with the overlay for sheets, dialogs and the banner above them. Observers hear
// of every push and pop, after the stack has changed.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <functional>

class QStackedLayout;

namespace zedaz {

class NavStack;

using PageBuilder = std::function<QWidget*()>;

struct RouteSettings {
    QString name;
    QVariant arguments;
};

// One screen on the stack. A standard page route is made from a builder, so the same screen
// can be built afresh; a route made from a ready widget cannot.
class NavRoute : public QObject {
    Q_OBJECT
public:
    bool isStandardPage() const { return bool(m_builder); }
    PageBuilder builder() const { return m_builder; }
    RouteSettings settings() const { return m_settings; }
    QWidget* widget() const { return m_widget; }
    NavStack* navigator() const { return m_navigator; }
    // The value the route was popped with; invalid when it was popped without one.
    QVariant result() const { return m_result; }
    bool isActive() const { return m_active; }

    // Something inside the screen (an open search field, a drawer) that Back closes first.
    void addLocalHistoryEntry(std::function<void()> onRemove);
    int localHistoryCount() const { return int(m_localHistory.size()); }

    // Asked before the route is popped by Back; answering false keeps the screen.
    void setWillPop(std::function<bool()> willPop) { m_willPop = std::move(willPop); }

signals:
    void popped(const QVariant& result);

private:
    friend class NavStack;
    NavRoute(NavStack* navigator, PageBuilder builder, QWidget* widget, RouteSettings settings);

    QPointer<NavStack> m_navigator;
    PageBuilder m_builder;
    QPointer<QWidget> m_widget;
    RouteSettings m_settings;
    QVariant m_result;
    bool m_active = true;
    QList<std::function<void()>> m_localHistory;
    std::function<bool()> m_willPop;
};

class NavObserver {
public:
    virtual ~NavObserver() = default;
    virtual void didPush(NavRoute* /*route*/, NavRoute* /*previous*/) {}
    virtual void didPop(NavRoute* /*route*/, NavRoute* /*previous*/) {}
};

// Reaches the stack without a screen at hand.
struct NavKey {
    QString debugLabel;
    QPointer<NavStack> stack;
};

class NavStack : public QWidget {
    Q_OBJECT
public:
    explicit NavStack(NavKey* key = nullptr, QWidget* parent = nullptr);
    ~NavStack() override;

    // Pushes a standard page route made by `builder`.
    NavRoute* push(PageBuilder builder, RouteSettings settings = {});
    // Pushes a ready screen; such a route cannot be built again.
    NavRoute* pushWidget(QWidget* screen, RouteSettings settings = {});

    // Pops the top route with `result` when there is one below it.
    bool pop(const QVariant& result = {});
    // What Back does: closes the top route's last local history entry, or pops the route
    // unless it refuses. False when nothing happened.
    bool maybePop(const QVariant& result = {});

    NavRoute* top() const { return m_routes.isEmpty() ? nullptr : m_routes.last(); }
    QList<NavRoute*> routes() const { return m_routes; }

    // The route whose screen holds `context`, or nullptr.
    static NavRoute* routeOf(const QWidget* context);
    static NavStack* of(const QWidget* context);

    void addObserver(NavObserver* observer);
    void removeObserver(NavObserver* observer);

signals:
    // After every push, pop and change of local history.
    void changed();

private:
    NavRoute* add(NavRoute* route);

    QStackedLayout* m_layout;
    QList<NavRoute*> m_routes;
    QList<NavObserver*> m_observers;
};

} // namespace zedaz
