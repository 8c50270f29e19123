#include "clean_exit.h"

#include "key_value_store.h"
#include "music_player.h"
#include "store_connection.h"

#include <QCoreApplication>
#include <QDebug>
#include <QGuiApplication>
#include <QSessionManager>
#include <QSocketNotifier>

#ifdef Q_OS_UNIX
#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace zedaz {

namespace {

using namespace std::chrono_literals;

// What is left of the bound once the saves are done: freeing the window and the application.
constexpr auto exitReserve = 300ms;

#ifdef Q_OS_UNIX
constexpr int endSignals[] = {SIGTERM, SIGINT, SIGHUP};

// Written by the signal handler, read by the notifier; -1 while no handler is installed.
int s_pipe[2] = {-1, -1};

extern "C" void onEndSignal(int signal)
{
    // Only what is safe in a signal handler: one write to the pipe.
    const int saved = errno;
    const char byte = static_cast<char>(signal);
    [[maybe_unused]] const ssize_t written = ::write(s_pipe[1], &byte, 1);
    errno = saved;
}
#endif

} // namespace

CleanExit::CleanExit(QObject* parent)
    : QObject(parent)
{
#ifdef Q_OS_UNIX
    if (s_pipe[0] < 0 && ::pipe2(s_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        qWarning().noquote() << "zedaz: no pipe for the end signals; they end the program at once";
        s_pipe[0] = s_pipe[1] = -1;
    }
    if (s_pipe[0] >= 0) {
        m_notifier = new QSocketNotifier(s_pipe[0], QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, &CleanExit::readSignal);
        struct sigaction action = {};
        action.sa_handler = onEndSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        for (const int signal : endSignals)
            sigaction(signal, &action, nullptr);
    }
#endif
    if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        // The desktop session ends: save now, the session manager may end the process next.
        connect(application, &QGuiApplication::commitDataRequest, this, &CleanExit::saveNow, Qt::DirectConnection);
    }
}

CleanExit::~CleanExit()
{
#ifdef Q_OS_UNIX
    if (m_notifier) {
        for (const int signal : endSignals)
            std::signal(signal, SIG_DFL);
    }
#endif
}

void CleanExit::readSignal()
{
#ifdef Q_OS_UNIX
    char byte = 0;
    while (::read(s_pipe[0], &byte, 1) == 1)
        m_signal = static_cast<unsigned char>(byte);
#endif
    qDebug().noquote() << "zedaz: ending on signal" << m_signal;
    // Leaves every running event loop, a modal dialog's included.
    QCoreApplication::quit();
}

void CleanExit::saveNow(QSessionManager&)
{
    MusicPlayer::instance().savePending();
}

void CleanExit::finish(const std::function<void()>& lastWrites)
{
    if (m_finished)
        return;
    m_finished = true;
    // No lock held by another process may keep the program past its bound.
    store_connection::setEndDeadline(std::chrono::steady_clock::now() + endBound - exitReserve);
    if (lastWrites)
        lastWrites();
    MusicPlayer::instance().savePending();
    KeyValueStore::instance().finish();
}

} // namespace zedaz
