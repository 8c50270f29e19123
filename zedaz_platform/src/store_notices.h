#pragma once
// What the user must be told about the settings store: a damaged file that was replaced, and
// changes that cannot reach the disk. Any thread may report; listeners hear it on the
// application's thread. Notices raised before anyone listens (the store opens before the
// window exists) wait for the first taker.

#include <QMutex>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

namespace zedaz {

class StoreNotices : public QObject {
    Q_OBJECT
public:
    static StoreNotices& instance();

    // "Your settings file was damaged: N of M entries were recovered. The old file was kept."
    static QString damagedText(int recovered, int found);
    // "Changes cannot be saved: " + the reason.
    static QString cannotSaveText(const QString& reason);

    void report(const QString& message);

    // Writes of `source` (a store connection) started to fail: the first failing source of an
    // episode raises the banner; an episode ends when no source has writes waiting.
    void writesFailing(const void* source, const QString& reason);
    void writesRecovered(const void* source);
    bool failing() const;

    // The notices raised so far that nobody heard; from now on notices are only signalled.
    QStringList takeWaiting();

signals:
    void notice(const QString& message);

private:
    StoreNotices();

    mutable QMutex m_mutex;
    QStringList m_waiting;
    bool m_heard = false;
    QSet<const void*> m_failing;
};

} // namespace zedaz
