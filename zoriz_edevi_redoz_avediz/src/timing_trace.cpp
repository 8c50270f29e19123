#include "timing_trace.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDateTime>
#include <QEvent>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>

#include <cstdio>

#ifdef Q_OS_LINUX
#include <ctime>
#include <unistd.h>
#endif

namespace zedaz {

namespace {

// Milliseconds since this process started, from the kernel's record of its start (so the
// loading of the program's libraries counts too); from the trace's install elsewhere.
qint64 sinceProcessStart()
{
    static QElapsedTimer sinceInstall;
    if (!sinceInstall.isValid())
        sinceInstall.start();
#ifdef Q_OS_LINUX
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (stat.open(QIODevice::ReadOnly)) {
        // The command's name may hold spaces: the fields are counted after its closing ')'.
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        timespec now{};
        if (fields.size() > 19 && clock_gettime(CLOCK_BOOTTIME, &now) == 0) {
            const qint64 startMs = fields[19].toLongLong() * 1000 / sysconf(_SC_CLK_TCK);
            return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000 - startMs;
        }
    }
#endif
    return sinceInstall.elapsed();
}

bool showsRows(QObject* watched)
{
    auto* view = qobject_cast<QAbstractItemView*>(watched ? watched->parent() : nullptr);
    return view && view->viewport() == watched && view->model() && view->model()->rowCount() > 0;
}

} // namespace

void TimingTrace::installWhenAsked()
{
    if (qEnvironmentVariable("ZEDAZ_TIMING") != QStringLiteral("1"))
        return;
    sinceProcessStart();
    qApp->installEventFilter(new TimingTrace(qApp));
}

TimingTrace::TimingTrace(QObject* parent)
    : QObject(parent)
{
}

bool TimingTrace::eventFilter(QObject* watched, QEvent* event)
{
    // A typed character, not an editing key such as Backspace.
    if (event->type() == QEvent::KeyPress && qobject_cast<QLineEdit*>(watched)
        && !static_cast<QKeyEvent*>(event)->text().isEmpty()
        && static_cast<QKeyEvent*>(event)->text().front().isPrint()) {
        m_keyWaiting = true;
        m_paintReported = false;
        m_sinceKey.start();
    } else if (event->type() == QEvent::Paint && showsRows(watched)) {
        listPainted();
    }
    return false;
}

void TimingTrace::listPainted()
{
    if (!m_firstRowsSeen) {
        m_firstRowsSeen = true;
        // Taken once the paint has ended and the event loop is back.
        QTimer::singleShot(0, this, [] {
            std::fprintf(stderr, "timing: first rows painted after %lld ms (at %lld)\n",
                         static_cast<long long>(sinceProcessStart()),
                         static_cast<long long>(QDateTime::currentMSecsSinceEpoch()));
        });
    }
    if (m_keyWaiting && !m_paintReported) {
        m_paintReported = true;
        QTimer::singleShot(0, this, [this] {
            m_keyWaiting = false;
            std::fprintf(stderr, "timing: key until rows painted %.1f ms\n", double(m_sinceKey.nsecsElapsed()) / 1e6);
        });
    }
}

} // namespace zedaz
