// Where the window opens: the first start on screens of several sizes, and across a restart
// the size, place and maximised state it had, brought back onto a screen when it is off them.
// The offscreen platform has one screen of 800 x 600: a small screen.
#include "../music/playback_harness.h"

#include "window_placement.h"
#include "zoriz_edevi_redoz_avediz_app.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>

using namespace zedaz;
using namespace zedaz::test;

namespace {

std::string text(const QRect& r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
}

// One run of the program's window over a store file that outlives it: the placement is
// restored into a new window, which is then shown.
struct WindowRun {
    explicit WindowRun(const QString& storeFile) : store(storeFile), placement(store)
    {
        placement.restore(root);
        root.showWhenReady();
        exposed = QTest::qWaitForWindowExposed(&root);
    }
    KeyValueStore store;
    WindowPlacement placement;
    ZorizEdeviRedozAvedizApp root{false};
    bool exposed = false;
};

} // namespace

TEST(WindowPlacement, TheFirstStartFitsTheAvailableAreaCentred)
{
    struct Case {
        const char* name;
        QRect available;
        QRect expected;
    };
    const Case cases[] = {
        {"a large screen", QRect(0, 0, 1920, 1040), QRect(320, 160, 1280, 720)},
        {"1280x720 with a panel at the top", QRect(0, 32, 1280, 688), QRect(0, 32, 1280, 688)},
        {"1024x600", QRect(0, 0, 1024, 600), QRect(0, 0, 1024, 600)},
        {"a screen right of another", QRect(1920, 0, 1366, 768), QRect(1963, 24, 1280, 720)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(text(WindowPlacement::firstGeometry(c.available)), text(c.expected));
    }
}

TEST(WindowPlacement, AStoredPlaceStaysOnItsScreenAndComesBackWhenTheScreenIsGone)
{
    const QRect primary(0, 0, 1920, 1040);
    const QRect right(1920, 0, 1280, 1024);
    struct Case {
        const char* name;
        QRect stored;
        QList<QRect> areas;
        QRect expected;
    };
    const Case cases[] = {
        {"on the primary screen", QRect(100, 80, 900, 600), {primary}, QRect(100, 80, 900, 600)},
        {"on the second screen", QRect(2000, 100, 900, 600), {primary, right}, QRect(2000, 100, 900, 600)},
        {"the second screen is gone", QRect(2000, 100, 900, 600), {primary}, QRect(510, 220, 900, 600)},
        {"half off the edge, the title bar can be taken", QRect(1700, 100, 900, 600), {primary},
         QRect(1700, 100, 900, 600)},
        {"only a sliver of the title bar on screen", QRect(1880, 100, 900, 600), {primary}, QRect(510, 220, 900, 600)},
        {"the title bar above the screen", QRect(300, -200, 900, 600), {primary}, QRect(510, 220, 900, 600)},
        {"larger than the screen it is on", QRect(0, 0, 2400, 1400), {primary}, QRect(0, 0, 1920, 1040)},
        {"far away and larger than the primary screen", QRect(9000, 9000, 2400, 1400), {primary},
         QRect(0, 0, 1920, 1040)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(text(WindowPlacement::onScreen(c.stored, c.areas)), text(c.expected));
    }
}

TEST(WindowPlacement, TheRealWindowComesBackAsItWasAcrossRuns)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("settings.sqlite");
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_LT(screen.width(), 1280) << "the offscreen screen is a small one";

    // First start: the whole of the small screen.
    {
        WindowRun run(file);
        ASSERT_TRUE(run.exposed);
        EXPECT_EQ(run.root.size(), WindowPlacement::firstGeometry(screen).size());
        // Once the frame is known, the window with its frame lies on the screen.
        EXPECT_TRUE(waitUntil([&] { return screen.contains(run.root.frameGeometry()); }, 2000))
            << text(run.root.frameGeometry()) << " on " << text(screen);
        EXPECT_GE(run.root.width(), screen.width() - 8) << "the whole width of a small screen";
        run.root.setGeometry(50, 40, 640, 480);
        spin(50);
        run.placement.save(run.root);
    }
    // Second run: where the user left it; then maximised.
    {
        WindowRun run(file);
        ASSERT_TRUE(run.exposed);
        EXPECT_EQ(text(run.root.geometry()), text(QRect(50, 40, 640, 480)));
        EXPECT_FALSE(run.root.isMaximized());
        run.root.showMaximized();
        ASSERT_TRUE(waitUntil([&] { return run.root.isMaximized(); }, 2000));
        run.placement.save(run.root);
    }
    // Third run: maximised again, with the normal size and place kept, also when saved again.
    {
        WindowRun run(file);
        ASSERT_TRUE(run.exposed);
        EXPECT_TRUE(run.root.isMaximized());
        EXPECT_EQ(text(run.root.normalGeometry()), text(QRect(50, 40, 640, 480)));
        run.placement.save(run.root);
        ASSERT_TRUE(run.placement.stored().has_value());
        EXPECT_EQ(text(run.placement.stored()->geometry), text(QRect(50, 40, 640, 480)));
        EXPECT_TRUE(run.placement.stored()->maximised);
        // The screen it was on is gone: the place kept is off every screen there is now.
        run.placement.store({QRect(5000, 3000, 640, 480), false});
    }
    {
        WindowRun run(file);
        ASSERT_TRUE(run.exposed);
        EXPECT_TRUE(screen.contains(run.root.geometry())) << text(run.root.geometry());
        EXPECT_EQ(run.root.size(), QSize(640, 480));
    }
    // A damaged value: logged, and the window opens as on a first start.
    {
        KeyValueStore store(file);
        store.setText(QStringLiteral("zedaz.window.geometry"), QStringLiteral("10,twenty,600"));
        LogCapture log;
        WindowPlacement placement(store);
        ZorizEdeviRedozAvedizApp root(false);
        placement.restore(root);
        EXPECT_EQ(text(root.geometry()), text(WindowPlacement::firstGeometry(screen)));
        EXPECT_TRUE(log.has(QStringLiteral("the stored window placement is not understood")));
    }
}

TEST(WindowPlacement, TheWindowShowsTheAppsOwnIcon)
{
    ZorizEdeviRedozAvedizApp root(false);
    const QIcon icon = root.windowIcon();
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(icon.cacheKey(), ZorizEdeviRedozAvedizApp::icon().cacheKey());
    // Drawn from the app's picture, not the toolkit's generic one: it has colour.
    const QImage picture = icon.pixmap(64, 64).toImage();
    ASSERT_FALSE(picture.isNull());
    int coloured = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (const QColor c = picture.pixelColor(x, y); c.alpha() > 200 && c.saturation() > 80)
                ++coloured;
    EXPECT_GT(coloured, 64 * 64 / 8);
}
