#pragma once
// The app root: the one window, titled "Zoriz Edevi Redoz Avediz", with the light and dark
// themes chosen by the system's setting (a change cross-fades in 200 ms), the navigation
// stack with its history observer and the home screen, the 12-hour clock for every screen,
// and the outer wrapper for the hold loupe around the whole app.

#include <QIcon>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace zedaz {

class NavStack;
class SystemAppearance;

class ZorizEdeviRedozAvedizApp : public QWidget {
    Q_OBJECT
public:
    static constexpr int holdMs = 500;
    static constexpr int themeFadeMs = 200;

    // `followSystem` false leaves the theme to setSystemDark() (tests).
    explicit ZorizEdeviRedozAvedizApp(bool followSystem = true, QWidget* parent = nullptr);

    // Shows the window once its first frame is ready, so it never appears blank.
    void showWhenReady();

    // Switches to the dark or light theme; cross-fades when the window is on screen.
    void setSystemDark(bool dark);

    NavStack* navigator() const { return m_stack; }

    // The app's own icon: the one the desktop's icon theme installs, else the one built in.
    static QIcon icon();

    // Wraps the app shell; the default is the hold loupe with `holdMs`.
    using OuterWrapper = std::function<QWidget*(QWidget* shell, int holdMs)>;
    static void setOuterWrapper(OuterWrapper wrapper);

protected:
    void changeEvent(QEvent* event) override;

private:
    void applyTheme(bool dark);
    void crossFade();

    NavStack* m_stack = nullptr;
    SystemAppearance* m_appearance = nullptr;
    QPointer<QWidget> m_fade;
    bool m_dark = false;
};

} // namespace zedaz
