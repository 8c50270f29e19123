#pragma once
// The end of the run, however it comes: the last window closed, SIGTERM, SIGINT or SIGHUP
// (logout, shutdown, Ctrl+C, a closed terminal), or the end of the desktop session. A signal
// only wakes the event loop, through a pipe that a socket notifier reads, and the loop quits.
// Then everything that waits to be saved is written at once (the queue record with the
// current position; the store's failed writes get one last try), the store is closed, and
// the run ends with status 0, all within endBound even while another process holds the store.

#include <QObject>

#include <chrono>
#include <functional>

class QSessionManager;
class QSocketNotifier;

namespace zedaz {

class CleanExit : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds endBound{2000};

    // Catches the signals until destroyed; the application object must exist.
    explicit CleanExit(QObject* parent = nullptr);
    ~CleanExit() override;

    // Saves everything and closes the store; only the first call does anything. lastWrites
    // (the window's placement, say) runs first, within the same bound.
    void finish(const std::function<void()>& lastWrites = {});

    // The signal that ended the run, or 0.
    int endedBy() const { return m_signal; }

private:
    void readSignal();
    // Saves what waits, without closing anything: the session may yet go on.
    void saveNow(QSessionManager& manager);

    QSocketNotifier* m_notifier = nullptr;
    int m_signal = 0;
    bool m_finished = false;
};

} // namespace zedaz
