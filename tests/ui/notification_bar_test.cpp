#include "kit_test_helpers.h"

#include "icon_button.h"
#include "kit_timer.h"
#include "notification_bar.h"
#include "pill_button.h"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

using namespace zedaz;
using namespace zedaz::test;

namespace {

// Time moves only when a test advances it.
class NotificationBarTest : public ::testing::Test {
protected:
    void SetUp() override { KitTimer::setManualClock(true); }
    void TearDown() override
    {
        KitTimer::setManualClock(false);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    static QString countdownText()
    {
        QWidget* banner = NotificationBar::current();
        auto* label = banner ? banner->findChild<QLabel*>("countdownText") : nullptr;
        return label ? label->text() : QString();
    }
    static QString countdownSpoken()
    {
        QWidget* banner = NotificationBar::current();
        auto* label = banner ? banner->findChild<QLabel*>("countdownText") : nullptr;
        return label ? label->accessibleName() : QString();
    }
    static void press(const QString& what)
    {
        QWidget* banner = NotificationBar::current();
        ASSERT_NE(banner, nullptr);
        for (auto* b : banner->findChildren<QAbstractButton*>()) {
            if (b->text() == what || b->toolTip() == what) {
                QTest::mouseClick(b, Qt::LeftButton);
                return;
            }
        }
        FAIL() << "no button " << what.toStdString();
    }

    KitWindow w;
};

} // namespace

TEST(NotificationBarTime, GrowsWithTheTextBetweenOneAndFourSeconds)
{
    struct Case { QString message; int ms; };
    const Case cases[] = {
        {"", 1000},
        {"1234567890", 1000},
        {"Queue reversed.", 1500},
        {QString(25, 'x'), 2500},
        {QString(40, 'x'), 4000},
        {QString(400, 'x'), 4000},
        {QString::fromUtf8("\xF0\x9F\x8E\xB5").repeated(8), 1600}, // 16 UTF-16 code units
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        EXPECT_EQ(NotificationBar::timeFor(c.message), c.ms);
    }
}

TEST_F(NotificationBarTest, CountsDownAndClosesAfterItsTime)
{
    NotificationBar::show(w.page, QString(25, 'x'));
    ASSERT_NE(NotificationBar::current(), nullptr);
    EXPECT_EQ(countdownText(), "3s");
    EXPECT_EQ(countdownSpoken(), "3 seconds left");
    KitTimer::advance(500);
    EXPECT_EQ(countdownText(), "2s");
    KitTimer::advance(1750);
    ASSERT_NE(NotificationBar::current(), nullptr) << "still there after nine ticks";
    KitTimer::advance(250);
    EXPECT_EQ(NotificationBar::current(), nullptr);
    EXPECT_TRUE(w.overlay()->entries().isEmpty());
}

TEST_F(NotificationBarTest, SameMessageIsNotShownTwiceWhileOnScreen)
{
    NotificationBar::show(w.page, "Queue reversed.");
    QWidget* first = NotificationBar::current();
    KitTimer::advance(1000);
    NotificationBar::show(w.page, "Queue reversed.");
    EXPECT_EQ(NotificationBar::current(), first);
    KitTimer::advance(500);
    EXPECT_EQ(NotificationBar::current(), nullptr) << "the countdown was not restarted";
    NotificationBar::show(w.page, "Queue reversed.");
    EXPECT_NE(NotificationBar::current(), nullptr) << "shown anew after it closed";
}

TEST_F(NotificationBarTest, ANewMessageReplacesTheBannerAtOnce)
{
    int dismissed = 0;
    NotificationBar::show(w.page, "First", [&] { ++dismissed; });
    KitTimer::advance(750);
    NotificationBar::show(w.page, QString(30, 'y'));
    ASSERT_EQ(w.overlay()->entries().size(), 1);
    EXPECT_EQ(countdownText(), "3s") << "the new banner has its own full time";
    KitTimer::advance(2750);
    EXPECT_NE(NotificationBar::current(), nullptr) << "the first countdown never closes the second";
    KitTimer::advance(250);
    EXPECT_EQ(NotificationBar::current(), nullptr);
    EXPECT_EQ(dismissed, 0) << "onDismissed runs only on Dismiss";
}

TEST_F(NotificationBarTest, PauseHoldsTheTimeLeft)
{
    NotificationBar::show(w.page, QString(25, 'x'));
    KitTimer::advance(1250);
    press("Pause the countdown");
    EXPECT_EQ(countdownSpoken(), "Paused, 2 seconds left");
    KitTimer::advance(10000);
    ASSERT_NE(NotificationBar::current(), nullptr);
    press("Resume the countdown");
    KitTimer::advance(1000);
    EXPECT_NE(NotificationBar::current(), nullptr);
    KitTimer::advance(250);
    EXPECT_EQ(NotificationBar::current(), nullptr);
}

TEST_F(NotificationBarTest, DismissRunsTheCallersActionAndStickyWaits)
{
    int dismissed = 0;
    NotificationBar::show(w.page, "Stays", [&] { ++dismissed; }, true);
    EXPECT_EQ(countdownText(), QString());
    KitTimer::advance(60000);
    ASSERT_NE(NotificationBar::current(), nullptr);
    press("Dismiss");
    EXPECT_EQ(NotificationBar::current(), nullptr);
    EXPECT_EQ(dismissed, 1);
}

TEST_F(NotificationBarTest, LiesAboveOpenEntriesAcrossTheTop)
{
    NotificationBar::show(w.page, "Hello");
    QWidget* banner = NotificationBar::current();
    ASSERT_NE(banner, nullptr);
    EXPECT_EQ(banner->geometry().top(), 0);
    EXPECT_EQ(banner->width(), w.window.width());
    w.window.resize(500, 400);
    QCoreApplication::processEvents();
    EXPECT_EQ(banner->width(), 500);
}

TEST_F(NotificationBarTest, WithoutAnOverlayNothingIsShown)
{
    QWidget lonely;
    NotificationBar::show(&lonely, "Nowhere");
    NotificationBar::show(nullptr, "Nowhere");
    EXPECT_EQ(NotificationBar::current(), nullptr);
}
