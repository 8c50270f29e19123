/*
 * Fits the program into Windows: console output, COM and a title bar that follows the light or
 * dark setting. On other platforms the same functions are empty, so callers need no platform
 * checks.
 */
#include "windows_host.h"

#include <QtGlobal>

#ifdef Q_OS_WIN

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QPointer>
#include <QWidget>

#include <cstdio>
#include <iostream>
#include <dwmapi.h>
#include <io.h>
#include <objbase.h>
#include <windows.h>

#ifndef DWMWA_USE_IMMERSIVE_DARK_MODE
#define DWMWA_USE_IMMERSIVE_DARK_MODE 20
#endif

namespace zedaz::windows_host {

namespace {

void reopen(FILE* stream, int descriptor)
{
    FILE* reopened = nullptr;
    if (freopen_s(&reopened, "CONOUT$", "w", stream) != 0)
        _dup2(_fileno(stdout), descriptor);
}

void applyTitleBarTheme(HWND window)
{
    DWORD light = 1;
    DWORD size = sizeof(light);
    const LSTATUS status = RegGetValueW(HKEY_CURRENT_USER,
                                        L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                                        L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &light, &size);
    // When the setting cannot be read, the title bar stays as it is.
    if (status != ERROR_SUCCESS)
        return;
    const BOOL dark = light == 0;
    DwmSetWindowAttribute(window, DWMWA_USE_IMMERSIVE_DARK_MODE, &dark, sizeof(dark));
}

// Reads the setting again on each colour change message. Returning false lets Qt handle the
// message as well.
class ColorChangeFilter : public QAbstractNativeEventFilter {
public:
    explicit ColorChangeFilter(QWidget* window)
        : m_window(window)
    {
    }
    bool nativeEventFilter(const QByteArray&, void* message, qintptr*) override
    {
        const MSG* msg = static_cast<MSG*>(message);
        // The filter is not removed when the window goes; the pointer is then null and the message
        // is ignored.
        if (m_window && msg->message == WM_DWMCOLORIZATIONCOLORCHANGED)
            applyTitleBarTheme(reinterpret_cast<HWND>(m_window->winId()));
        return false;
    }

private:
    QPointer<QWidget> m_window;
};

} // namespace

void attachConsole()
{
    // A new console is opened only under a debugger. Without a parent console or debugger, the
    // streams stay untouched.
    if (AttachConsole(ATTACH_PARENT_PROCESS) || (IsDebuggerPresent() && AllocConsole())) {
        reopen(stdout, 1);
        reopen(stderr, 2);
        std::ios::sync_with_stdio();
    }
}

void initializeCom()
{
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
}

// Belongs on the thread that called initializeCom(), as COM is initialised per thread.
void uninitializeCom()
{
    CoUninitialize();
}

// The application object must exist before this call. The filter is installed once and keeps the
// first window it was given.
void followTitleBarTheme(QWidget* window)
{
    applyTitleBarTheme(reinterpret_cast<HWND>(window->winId()));
    static ColorChangeFilter* filter = nullptr;
    if (!filter) {
        filter = new ColorChangeFilter(window);
        QCoreApplication::instance()->installNativeEventFilter(filter);
    }
}

} // namespace zedaz::windows_host

#else

namespace zedaz::windows_host {

void attachConsole() {}
void initializeCom() {}
void uninitializeCom() {}
void followTitleBarTheme(QWidget*) {}

} // namespace zedaz::windows_host

#endif
