/*
 * Runs a change with true at once if the interval has passed, otherwise with false, keeping the
 * latest to run with true when the timer ends, on flush() or on destruction.
 */
#include "paced_write.h"

namespace zedaz {

PacedWrite::PacedWrite(std::chrono::milliseconds interval, QObject* parent)
    : QObject(parent), m_interval(interval)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &PacedWrite::flush);
}

PacedWrite::~PacedWrite()
{
    flush();
}

void PacedWrite::change(Apply apply)
{
    if (!m_pending && (!m_sinceStored.isValid() || m_sinceStored.elapsed() >= m_interval.count())) {
        m_pending = std::move(apply);
        store();
        return;
    }
    apply(false);
    m_pending = std::move(apply);
    // With a 500 ms interval and a store 200 ms ago this waits 300 ms; later changes do not
    // restart it.
    if (!m_timer.isActive()) {
        m_timer.start(int(std::max<qint64>(0, m_interval.count() - m_sinceStored.elapsed())));
    }
}

void PacedWrite::flush()
{
    m_timer.stop();
    if (m_pending)
        store();
}

void PacedWrite::store()
{
    const Apply apply = std::move(m_pending);
    m_pending = nullptr;
    m_sinceStored.start();
    ++m_stored;
    apply(true);
}

} // namespace zedaz
