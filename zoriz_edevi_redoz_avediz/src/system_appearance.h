#pragma once
// The operating system's light or dark setting: the desktop settings portal's
// "color-scheme" on Linux, "AppsUseLightTheme" on Windows. Emits changed() when the user
// switches it while the app runs.

#include <QObject>

#include <optional>

namespace zedaz {

class SystemAppearance : public QObject {
    Q_OBJECT
public:
    explicit SystemAppearance(QObject* parent = nullptr);

    // Dark when the system asks for it; light when it asks for light or says nothing.
    bool dark() const { return m_dark.value_or(false); }

    // The portal's color-scheme: 1 prefers dark, 2 prefers light, anything else no preference.
    static std::optional<bool> fromPortalValue(uint value);

signals:
    void changed(bool dark);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class PortalListener;
    void update(std::optional<bool> dark);
    // The platform's part (system_appearance_<platform>.cpp): the setting now, and following
    // its changes where the platform tells them other than by Qt's ThemeChange event.
    std::optional<bool> read() const;
    void listen();

    std::optional<bool> m_dark;
};

} // namespace zedaz
