#pragma once
// A periodic timer for the kit's countdowns that tests can drive without real waits:
// while the manual clock is on, every KitTimer ticks only when KitTimer::advance() steps
// time forward; otherwise it is a plain QTimer on the UI thread's event loop.

#include <QObject>
#include <QTimer>

namespace zedaz {

class KitTimer : public QObject {
    Q_OBJECT
public:
    explicit KitTimer(QObject* parent = nullptr);
    ~KitTimer() override;

    void start(int intervalMs);
    void stop();
    bool isActive() const;
    int interval() const { return m_intervalMs; }

    // Switches every KitTimer of the process to (or from) the manual clock.
    static void setManualClock(bool manual);
    static bool manualClock();
    // Steps the manual clock forward, firing every due tick in time order.
    static void advance(int ms);

signals:
    void timeout();

private:
    QTimer m_timer;
    int m_intervalMs = 0;
    bool m_manualActive = false;
    qint64 m_nextDue = 0;
};

} // namespace zedaz
