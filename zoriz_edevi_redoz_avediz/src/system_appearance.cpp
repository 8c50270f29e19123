#include "system_appearance.h"

#include <QCoreApplication>
#include <QEvent>

namespace zedaz {

// The platform's half, one file per platform: read() and listen() (system_appearance_unix.cpp
// asks the desktop settings portal, system_appearance_windows.cpp the registry).

SystemAppearance::SystemAppearance(QObject* parent)
    : QObject(parent)
{
    m_dark = read();
    listen();
    // Windows (and desktops without the portal) report a change of theme as a Qt event.
    qApp->installEventFilter(this);
}

std::optional<bool> SystemAppearance::fromPortalValue(uint value)
{
    if (value == 1)
        return true;
    if (value == 2)
        return false;
    return std::nullopt;
}

bool SystemAppearance::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ThemeChange && watched == qApp)
        update(read());
    return false;
}

void SystemAppearance::update(std::optional<bool> dark)
{
    const bool before = this->dark();
    m_dark = dark;
    if (this->dark() != before)
        emit changed(this->dark());
}

} // namespace zedaz
