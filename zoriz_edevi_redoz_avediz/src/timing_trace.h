#pragma once
// Timings of what the user waits for in the running window, written to stderr when the
// environment sets ZEDAZ_TIMING=1 (the running-player benchmark reads them):
//   "timing: first rows painted after <ms> ms (at <epoch ms>)": from the process's start
//     until a list first painted rows;
//   "timing: key until rows painted <ms> ms": from a character typed into a text field until
//     the paint of a list that it changed has ended.
// Off, nothing is installed.

#include <QElapsedTimer>
#include <QObject>

namespace zedaz {

class TimingTrace : public QObject {
    Q_OBJECT
public:
    // Installs the trace on the application when ZEDAZ_TIMING asks for it.
    static void installWhenAsked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit TimingTrace(QObject* parent);
    void listPainted();

    bool m_firstRowsSeen = false;
    bool m_keyWaiting = false;
    bool m_paintReported = false;
    QElapsedTimer m_sinceKey;
};

} // namespace zedaz
