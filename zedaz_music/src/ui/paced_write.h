#pragma once
// Paces the stored writes of a setting that a control changes continuously (a slider being
// dragged): every change is applied at once without being stored, and a stored write follows
// at most once per interval; the last value is always stored, at the latest one interval
// after it was set, or at once when the drag ends or the owner goes.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>

namespace zedaz {

class PacedWrite : public QObject {
    Q_OBJECT
public:
    // `apply(stored)` applies the latest value; with `stored` true it also stores it.
    using Apply = std::function<void(bool stored)>;

    explicit PacedWrite(std::chrono::milliseconds interval, QObject* parent = nullptr);
    // Stores a value that is still waiting.
    ~PacedWrite() override;

    // A new value: applied now, and stored now when the last stored write is an interval
    // old; otherwise stored when the interval has passed (with the value given last by then).
    void change(Apply apply);
    // Stores the waiting value now, if there is one.
    void flush();

    bool waiting() const { return bool(m_pending); }
    int storedWrites() const { return m_stored; }

private:
    void store();

    std::chrono::milliseconds m_interval;
    QElapsedTimer m_sinceStored;
    QTimer m_timer;
    Apply m_pending;
    int m_stored = 0;
};

} // namespace zedaz
