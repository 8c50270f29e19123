/*
 * Passes messages about the store on to listeners: report() queues them until takeWaiting() is
 * first called, and emits notice() from then on. The set of failing sources limits a run of
 * overlapping failures to one message. One mutex guards the queue, the flag and the set.
 */
#include "store_notices.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QMutexLocker>
#include <QThread>

namespace zedaz {

StoreNotices::StoreNotices()
{
    if (auto* application = QCoreApplication::instance())
        moveToThread(application->thread());
}

StoreNotices& StoreNotices::instance()
{
    // Lives until the process ends, like the store.
    static auto* notices = new StoreNotices;
    return *notices;
}

QString StoreNotices::damagedText(int recovered, int found)
{
    return QStringLiteral("Your settings file was damaged: %1 of %2 entries were recovered. The old file was kept.")
        .arg(recovered)
        .arg(found);
}

QString StoreNotices::cannotSaveText(const QString& reason)
{
    return QStringLiteral("Changes cannot be saved: ") + reason;
}

void StoreNotices::report(const QString& message)
{
    {
        // Released before the emit, so a directly connected slot can call back into this object
        // without deadlocking.
        QMutexLocker lock(&m_mutex);
        if (!m_heard) {
            m_waiting.append(message);
            return;
        }
    }
    if (QThread::currentThread() == thread())
        emit notice(message);
    else
        QMetaObject::invokeMethod(this, [this, message] { emit notice(message); }, Qt::QueuedConnection);
}

void StoreNotices::writesFailing(const void* source, const QString& reason)
{
    bool first = false;
    {
        QMutexLocker lock(&m_mutex);
        if (m_failing.contains(source))
            return;
        // Read before the insert: if A fails and then B, only A finds the set empty and reports.
        first = m_failing.isEmpty();
        m_failing.insert(source);
    }
    if (first)
        report(cannotSaveText(reason));
}

void StoreNotices::writesRecovered(const void* source)
{
    QMutexLocker lock(&m_mutex);
    m_failing.remove(source);
}

bool StoreNotices::failing() const
{
    QMutexLocker lock(&m_mutex);
    return !m_failing.isEmpty();
}

QStringList StoreNotices::takeWaiting()
{
    QMutexLocker lock(&m_mutex);
    // Changed under the lock that empties the list, so a concurrent report() is either returned
    // here or signalled. Connect to notice() first.
    m_heard = true;
    return std::exchange(m_waiting, {});
}

} // namespace zedaz
