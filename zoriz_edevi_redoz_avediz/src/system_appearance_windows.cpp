// The system's light or dark setting on Windows: "AppsUseLightTheme" in the user's
// personalisation settings. A change reaches the app as Qt's ThemeChange event.
#include "system_appearance.h"

#include <QSettings>

namespace zedaz {

void SystemAppearance::listen()
{
}

std::optional<bool> SystemAppearance::read() const
{
    const QSettings personalize(
        QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize"),
        QSettings::NativeFormat);
    const QVariant value = personalize.value(QStringLiteral("AppsUseLightTheme"));
    if (!value.isValid())
        return std::nullopt;
    return value.toInt() == 0;
}

} // namespace zedaz
