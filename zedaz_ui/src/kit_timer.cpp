/*
 * A repeating timer that runs on QTimer or, in manual mode, on a shared clock that moves only
 * through advance(). Every KitTimer registers itself in that clock's list while it lives, and
 * start() picks the mode.
 */
#include "kit_timer.h"

#include <QList>

namespace zedaz {

namespace {

struct ManualClock {
    bool on = false;
    qint64 now = 0;
    QList<KitTimer*> timers;
};

ManualClock& clock()
{
    static ManualClock c;
    return c;
}

} // namespace

KitTimer::KitTimer(QObject* parent)
    : QObject(parent)
{
    connect(&m_timer, &QTimer::timeout, this, &KitTimer::timeout);
    clock().timers.append(this);
}

KitTimer::~KitTimer()
{
    clock().timers.removeOne(this);
}

void KitTimer::start(int intervalMs)
{
    // At least 1, since advance() would loop forever on a timer whose due time never moves.
    m_intervalMs = qMax(1, intervalMs);
    if (clock().on) {
        m_timer.stop();
        m_manualActive = true;
        m_nextDue = clock().now + intervalMs;
    } else {
        m_manualActive = false;
        m_timer.start(intervalMs);
    }
}

void KitTimer::stop()
{
    m_timer.stop();
    m_manualActive = false;
}

bool KitTimer::isActive() const
{
    return m_manualActive || m_timer.isActive();
}

void KitTimer::setManualClock(bool manual)
{
    clock().on = manual;
    clock().now = 0;
}

bool KitTimer::manualClock()
{
    return clock().on;
}

void KitTimer::advance(int ms)
{
    ManualClock& c = clock();
    const qint64 end = c.now + ms;
    for (;;) {
        // The earliest due timer fires next; a tick may start, stop or delete timers.
        KitTimer* next = nullptr;
        for (KitTimer* t : std::as_const(c.timers)) {
            // Timers due at the same moment fire in the order they were created.
            if (t->m_manualActive && t->m_nextDue <= end && (!next || t->m_nextDue < next->m_nextDue))
                next = t;
        }
        if (!next)
            break;
        c.now = next->m_nextDue;
        // Moved on before the signal, as a slot may restart or delete the timer. At an interval of
        // 10, advance(25) from 0 fires at 10 and 20 and leaves 30 due.
        next->m_nextDue += next->m_intervalMs;
        emit next->timeout();
    }
    c.now = end;
}

} // namespace zedaz
