/*
 * Checks how the program is put together at start: the list of platform components and their
 * registration, the reading of the desktop's colour scheme, and the root window with its
 * navigation, theme and clock format. The window tests build the real application object and drive
 * it with mouse clicks or direct calls, then look at the navigator, the theme or the locale. Video
 * player registration and the message handler are shared by the whole process, so the tests that
 * use them set the state they need first.
 */
#include "test_support.h"

#include "icon_button.h"
#include "nav_buttons.h"
#include "nav_history.h"
#include "nav_stack.h"
#include "platform_registrant.h"
#include "system_appearance.h"
#include "theme.h"
#include "video_player.h"
#include "zedaz_app_bar.h"
#include "zedaz_overlay.h"
#include "zoriz_edevi_redoz_avediz_app.h"

#include <QLocale>
#include <QTest>
#include <QTime>

#include <gtest/gtest.h>

using namespace zedaz;
using namespace zedaz::test;

namespace {

QStringList s_log;

// Qt takes a plain function pointer as message handler, which cannot carry captures, so the lines
// are gathered in a variable at file level.
void capture(QtMsgType, const QMessageLogContext&, const QString& message)
{
    s_log.append(message);
}

} // namespace

TEST(PlatformRegistrant, DesktopComponentsInTheirOrder)
{
    QStringList names;
    for (const PlatformComponent& c : desktopPlatformComponents())
        names.append(c.name);
    EXPECT_EQ(names, QStringList({"file and folder pickers", "application-support folder", "share sheet",
                                  "key-value store", "URL opener", "video player"}));
}

TEST(PlatformRegistrant, TheVideoPlayerRegistrationMakesVideoPlayers)
{
    // Clears what an earlier test may have installed. The null result below then proves that the
    // player at the end comes from the registration.
    zedaz::VideoPlayer::install({});
    const auto source = zedaz::VideoSource::file(zedaz::test::fixture("audio/video-2s-320x180.mp4"));
    ASSERT_EQ(zedaz::VideoPlayer::create(source), nullptr);
    for (const PlatformComponent& c : desktopPlatformComponents()) {
        if (c.name == "video player")
            registerPlatformComponents({c});
    }
    EXPECT_NE(zedaz::VideoPlayer::create(source), nullptr);
}

TEST(PlatformRegistrant, AFailingComponentIsLoggedAndTheOthersStillRegister)
{
    QStringList installed;
    QList<PlatformComponent> components;
    for (const char* name : {"pickers", "folder", "share", "store", "opener", "video"}) {
        const QString n = QString::fromLatin1(name);
        // One component throws a standard exception and one a bare int, so both the message text
        // and the "unknown error" path are exercised, each with working components after it.
        components.append({n, [n, &installed] {
                               if (n == "share")
                                   throw std::runtime_error("no share service");
                               if (n == "opener")
                                   throw 42;
                               installed.append(n);
                           }});
    }
    s_log.clear();
    const QtMessageHandler previous = qInstallMessageHandler(capture);
    const QStringList registered = registerPlatformComponents(components);
    // The old handler goes back before the first check, so a failing ASSERT cannot leave later
    // tests logging into s_log.
    qInstallMessageHandler(previous);
    EXPECT_EQ(registered, QStringList({"pickers", "folder", "store", "video"}));
    EXPECT_EQ(installed, registered);
    ASSERT_EQ(s_log.size(), 2);
    EXPECT_TRUE(s_log.at(0).contains("share") && s_log.at(0).contains("no share service")
                && s_log.at(0).contains("may not work as expected"))
        << s_log.at(0).toStdString();
    EXPECT_TRUE(s_log.at(1).contains("opener") && s_log.at(1).contains("unknown error")) << s_log.at(1).toStdString();
}

TEST(SystemAppearance, PortalValues)
{
    // 1 means dark and 2 means light; 0, which states no preference, and unknown numbers such as 7
    // both give no answer.
    EXPECT_EQ(SystemAppearance::fromPortalValue(1), std::optional<bool>(true));
    EXPECT_EQ(SystemAppearance::fromPortalValue(2), std::optional<bool>(false));
    EXPECT_EQ(SystemAppearance::fromPortalValue(0), std::nullopt);
    EXPECT_EQ(SystemAppearance::fromPortalValue(7), std::nullopt);
}

TEST(AppRoot, WindowHomeAndNavigation)
{
    ZorizEdeviRedozAvedizApp app(false);
    EXPECT_FALSE(app.isVisible());
    app.showWhenReady();
    EXPECT_EQ(app.windowTitle(), "Zoriz Edevi Redoz Avediz");
    EXPECT_EQ(app.size(), QSize(1280, 720));
    EXPECT_EQ(NavHistory::navigatorKey().debugLabel, "zedaz app");
    EXPECT_EQ(NavHistory::navigatorKey().stack, app.navigator());
    EXPECT_NE(ZedazOverlay::of(app.navigator()), nullptr);
    ASSERT_EQ(app.navigator()->routes().size(), 1);

    auto* bar = app.navigator()->top()->widget()->findChild<ZedazAppBar*>();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->titleArea()->accessibleName(), "Music");
    IconButton* settings = nullptr;
    for (QWidget* w : bar->actionWidgets())
        if (w->toolTip() == "Music settings")
            settings = qobject_cast<IconButton*>(w);
    ASSERT_NE(settings, nullptr);
    QTest::mouseClick(settings, Qt::LeftButton);
    ASSERT_EQ(app.navigator()->routes().size(), 2);
    auto* nav = app.navigator()->top()->widget()->findChild<NavButtons*>();
    ASSERT_NE(nav, nullptr);
    // Lets pending events run before the back button's state is read.
    spin(20);
    EXPECT_TRUE(nav->backButton()->isEnabled());
    QTest::mouseClick(nav->backButton(), Qt::LeftButton);
    spin(20);
    EXPECT_EQ(app.navigator()->routes().size(), 1);
    // Going back removes the route but keeps the way forward open.
    EXPECT_TRUE(NavHistory::instance().canForward(app.navigator()));
}

TEST(AppRoot, ThemeFollowsTheSystemWithACrossFade)
{
    ZorizEdeviRedozAvedizApp app(false);
    app.showWhenReady();
    EXPECT_FALSE(AppTheme::isDark());
    app.setSystemDark(true);
    EXPECT_TRUE(AppTheme::isDark());
    // A QPointer turns null when its widget is destroyed, so the wait below checks that the fade
    // is really deleted and not just hidden.
    QPointer<QWidget> fade = app.findChild<QWidget*>("themeFade");
    ASSERT_FALSE(fade.isNull()) << "the old look fades out over the new one";
    EXPECT_TRUE(waitUntil([&] { return fade.isNull(); }, 2000));
    app.setSystemDark(false);
    EXPECT_FALSE(AppTheme::isDark());
}

TEST(AppRoot, TwelveHourClockWhateverTheSystemUses)
{
    ZorizEdeviRedozAvedizApp app(false);
    // QLocale() is the default locale, read here after the application object exists. 15:05 must
    // show as 3:05 PM; start and end are tested apart, which leaves the separator between them
    // open.
    const QString shown = QLocale().toString(QTime(15, 5), QLocale::ShortFormat);
    EXPECT_TRUE(shown.startsWith("3:05")) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith("PM")) << shown.toStdString();
}
