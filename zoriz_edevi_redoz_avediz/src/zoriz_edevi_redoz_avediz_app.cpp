/*
 * Builds the main window and keeps its look in step with the system's light or dark setting. The
 * constructor applies the theme first, then creates the navigation stack with the home page on it
 * and puts the stack inside the hold loupe or a custom wrapper. Later changes arrive through
 * setSystemDark(), which compares them with m_dark, starts a fade if the window is visible and
 * then applies the theme. A custom wrapper must be set before the window is constructed, because
 * the constructor reads it once.
 */
#include "zoriz_edevi_redoz_avediz_app.h"

#include "always_scrollbar.h"
#include "home_page.h"
#include "nav_history.h"
#include "nav_stack.h"
#include "system_appearance.h"
#include "theme.h"
#include "windows_host.h"
#include "zedaz_hold_loupe.h"

#include <QApplication>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLocale>
#include <QPropertyAnimation>
#include <QVBoxLayout>

namespace zedaz {

namespace {

ZorizEdeviRedozAvedizApp::OuterWrapper& outerWrapper()
{
    // Being local to the function, the wrapper is constructed on first use, so setOuterWrapper()
    // works even during static initialisation.
    static ZorizEdeviRedozAvedizApp::OuterWrapper wrapper;
    return wrapper;
}

} // namespace

void ZorizEdeviRedozAvedizApp::setOuterWrapper(OuterWrapper wrapper)
{
    outerWrapper() = std::move(wrapper);
}

ZorizEdeviRedozAvedizApp::ZorizEdeviRedozAvedizApp(bool followSystem, QWidget* parent)
    : QWidget(parent)
{
    setWindowTitle(QStringLiteral("Zoriz Edevi Redoz Avediz"));
    setWindowIcon(icon());
    resize(1280, 720);

    // The one supported locale, English (United States), also gives every screen the
    // 12-hour clock whatever the system uses.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));

    // With followSystem false, m_appearance stays null and the window starts light, since m_dark
    // defaults to false.
    if (followSystem) {
        m_appearance = new SystemAppearance(this);
        connect(m_appearance, &SystemAppearance::changed, this, &ZorizEdeviRedozAvedizApp::setSystemDark);
        m_dark = m_appearance->dark();
    }
    applyTheme(m_dark);
    AppScrollBehavior::install();

    m_stack = new NavStack(&NavHistory::navigatorKey());
    m_stack->addObserver(&NavHistory::instance());
    m_stack->push(buildHomePage, {QStringLiteral("/"), {}});

    QWidget* shell = outerWrapper() ? outerWrapper()(m_stack, holdMs) : new ZedazHoldLoupe(m_stack, holdMs);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(shell);
}

QIcon ZorizEdeviRedozAvedizApp::icon()
{
    static const QIcon icon = QIcon::fromTheme(QStringLiteral("zoriz_edevi_redoz_avediz"),
                                               QIcon(QStringLiteral(":/zedaz/zoriz_edevi_redoz_avediz.svg")));
    return icon;
}

void ZorizEdeviRedozAvedizApp::showWhenReady()
{
    // Polishes, lays out and paints the whole tree off screen before the window maps.
    ensurePolished();
    layout()->activate();
    grab();
    show();
    windows_host::followTitleBarTheme(this);
}

void ZorizEdeviRedozAvedizApp::setSystemDark(bool dark)
{
    // A repeated value stops here, so it neither restarts a running fade nor reapplies the theme.
    if (dark == m_dark)
        return;
    m_dark = dark;
    // The fade must start before applyTheme(), while grab() can still capture the old colours.
    if (isVisible())
        crossFade();
    applyTheme(dark);
}

void ZorizEdeviRedozAvedizApp::applyTheme(bool dark)
{
    // The cast gives null when there is no QApplication, and the theme is then left alone.
    if (auto* application = qobject_cast<QApplication*>(QCoreApplication::instance()))
        AppTheme::instance().apply(*application, dark ? AppTheme::dark() : AppTheme::light());
}

void ZorizEdeviRedozAvedizApp::crossFade()
{
    // The old look, frozen in a picture over the window, fades out over the new one.
    delete m_fade;
    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("themeFade"));
    // The label is still hidden and any earlier picture is gone, so neither ends up in the
    // snapshot.
    picture->setPixmap(grab());
    picture->setGeometry(rect());
    picture->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* opacity = new QGraphicsOpacityEffect(picture);
    picture->setGraphicsEffect(opacity);
    picture->show();
    picture->raise();
    // The effect and animation belong to the picture, so deleting it mid-fade ends them too.
    auto* fade = new QPropertyAnimation(opacity, "opacity", picture);
    fade->setDuration(themeFadeMs);
    fade->setStartValue(1.0);
    fade->setEndValue(0.0);
    // Deletion also clears m_fade, a QPointer, so the next crossFade() deletes null harmlessly.
    connect(fade, &QPropertyAnimation::finished, picture, &QObject::deleteLater);
    fade->start();
    m_fade = picture;
}

void ZorizEdeviRedozAvedizApp::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ThemeChange || event->type() == QEvent::PaletteChange)
        windows_host::followTitleBarTheme(this);
}

} // namespace zedaz
