#pragma once
// Browser-like history over the navigation stack: the full screens the user leaves with
// Back are remembered, so Forward can build them again (the last one left comes first).
// A screen closed with a result is not offered again. Listeners hear of changes in a
// queued call, after the stack has finished its pop or push.

#include "nav_stack.h"

#include <QObject>

namespace zedaz {

class NavHistory : public QObject, public NavObserver {
    Q_OBJECT
public:
    static NavHistory& instance();
    // The key of the app's navigation stack (debug label "zedaz app").
    static NavKey& navigatorKey();

    void didPop(NavRoute* route, NavRoute* previous) override;

    bool canBack(const QWidget* context) const;
    void back(const QWidget* context);
    bool canForward(const QWidget* context) const;
    void forward(const QWidget* context);

    // Screens Forward can open again, last first to open.
    int aheadCount() const { return int(m_ahead.size()); }

signals:
    void changed();

private:
    struct AheadRoute {
        QPointer<NavStack> navigator;
        PageBuilder builder;
        RouteSettings settings;
        quint64 id = 0;
    };

    NavHistory() = default;
    std::optional<AheadRoute> remake(NavRoute* route);
    void notifyChanged();

    QList<AheadRoute> m_ahead;
    quint64 m_nextId = 1;
};

} // namespace zedaz
