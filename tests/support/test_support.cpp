#include "test_support.h"

#include <QDir>
#include <QElapsedTimer>
#include <QThread>

namespace zedaz::test {

QString fixture(const QString& relativePath)
{
    return QDir(QStringLiteral(ZEDAZ_FIXTURES)).filePath(relativePath);
}

namespace {

// Between rounds of events the waits give the processor up for a moment: a wait that only
// polled would keep a core busy, and the low-priority workers the test waits for would get
// none of it while another test runs beside it.
void idle() { QThread::msleep(1); }

} // namespace

bool waitUntil(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() >= timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        idle();
    }
    return true;
}

void spin(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        idle();
    }
}

bool awaitVoid(QCoro::Task<void> task, int timeoutMs)
{
    auto finished = std::make_shared<bool>(false);
    auto runner = [](QCoro::Task<void> t, std::shared_ptr<bool> flag) -> QCoro::Task<void> {
        co_await std::move(t);
        *flag = true;
    };
    auto started = runner(std::move(task), finished);
    return waitUntil([&] { return *finished; }, timeoutMs);
}

} // namespace zedaz::test
