// The hold loupe with synthesised touches on a real window: when the lenses come, where they
// and the pill sit, what the pill says, and what a lift opens.
#include "test_support.h"

#include "kit_timer.h"
#include "loupe_layer.h"
#include "zedaz_hold_loupe.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QPointingDevice>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTouchEvent>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace zedaz;
using namespace zedaz::test;

namespace {

// One device is created on first use and shared by all tests, so that a press, its moves and its
// release come from the same screen.
QPointingDevice* touchScreen()
{
    static QPointingDevice* device = QTest::createTouchDevice(QInputDevice::DeviceType::TouchScreen);
    return device;
}

// Synthesised touch points arrive up to 2 pixels from where they were pressed (the centre of
// their contact area).
::testing::AssertionResult near(const std::optional<QPointF>& seen, QPointF expected)
{
    // A missing position fails, and each axis has its own tolerance: for (200, 200), a touch seen
    // at (202, 198) passes and one at (203, 200) does not.
    if (seen && std::abs(seen->x() - expected.x()) <= 2 && std::abs(seen->y() - expected.y()) <= 2)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "seen " << (seen ? seen->x() : -1) << "," << (seen ? seen->y() : -1);
}

// Counts the context menus a widget is asked for, and opens none.
class MenuCounter : public QObject {
public:
    int count = 0;
    // Position of the last menu asked for, in the coordinates of the watched widget.
    QPoint at;

protected:
    // Returning true swallows the menu event before the widget can act on it; other events pass
    // through untouched.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::ContextMenu)
            return false;
        ++count;
        at = static_cast<QContextMenuEvent*>(event)->pos();
        return true;
    }
};

// Sees the touches the app gets.
class TouchCounter : public QWidget {
public:
    using QWidget::QWidget;
    int begins = 0;
    int ends = 0;

protected:
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::TouchBegin)
            ++begins;
        if (event->type() == QEvent::TouchEnd)
            ++ends;
        if (event->type() == QEvent::TouchBegin || event->type() == QEvent::TouchEnd) {
            // A widget has to accept the begin of a touch, or Qt does not send it the rest, and
            // `ends` would stay at zero.
            event->accept();
            return true;
        }
        return QWidget::event(event);
    }
};

// The app's widgets hang under `app`, which SetUp hands to the loupe, and the loupe goes into the
// window. The window therefore takes them all down with it.
struct HoldLoupe : ::testing::Test {
    QWidget window;
    QWidget* app = new QWidget;
    QLineEdit* search = new QLineEdit(QStringLiteral("harbour lights"), app);
    QLineEdit* other = new QLineEdit(QStringLiteral("other"), app);
    TouchCounter* touchArea = new TouchCounter(app);
    QScrollArea* scroll = new QScrollArea(app);
    ZedazHoldLoupe* loupe = nullptr;
    MenuCounter menus;

    void SetUp() override
    {
        // With the manual clock, kit timers move only through advance(), so a test can stop one
        // millisecond before a limit.
        KitTimer::setManualClock(true);
        window.resize(800, 600);
        search->setGeometry(100, 300, 300, 40);
        other->setGeometry(450, 300, 300, 40);
        touchArea->setGeometry(100, 450, 200, 100);
        touchArea->setAttribute(Qt::WA_AcceptTouchEvents);
        scroll->setGeometry(500, 400, 200, 150);
        auto* body = new QWidget;
        body->resize(180, 3000);
        scroll->setWidget(body);
        // The hold time in milliseconds. hold() advances the clock by the same number, so the two
        // have to change together.
        loupe = new ZedazHoldLoupe(app, 500);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(loupe);
        // Only the search field is watched; menus asked of other widgets are not counted.
        search->installEventFilter(&menus);
        window.show();
        window.activateWindow();
        // Several tests check which field has the focus, and that needs an active window.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        // The clipboard outlives a test, and text left on it would make a field offer pasting.
        QGuiApplication::clipboard()->clear();
    }

    void TearDown() override { KitTimer::setManualClock(false); }

    // The positions are in window coordinates and the finger is always number 0. The touch is sent
    // when the temporary sequence is destroyed at the end of the statement.
    void press(QPoint at) { QTest::touchEvent(&window, touchScreen()).press(0, at, &window); }
    void moveTo(QPoint at) { QTest::touchEvent(&window, touchScreen()).move(0, at, &window); }
    void release(QPoint at) { QTest::touchEvent(&window, touchScreen()).release(0, at, &window); }
    // The test sequence has no call for a cancel, so the event is built by hand and sent to the
    // native window's handle, not to a widget.
    void cancel()
    {
        QTouchEvent event(QEvent::TouchCancel, touchScreen());
        QCoreApplication::sendEvent(window.windowHandle(), &event);
    }
    // Leaves the finger down with the hold time just reached; the caller has to release or cancel.
    void hold(QPoint at)
    {
        press(at);
        KitTimer::advance(500);
    }
};

} // namespace

TEST_F(HoldLoupe, AMouseHoldShowsNothing)
{
    QTest::mousePress(&window, Qt::LeftButton, {}, QPoint(200, 200));
    // Twice the hold time, so a mouse that could start a hold would have done so.
    KitTimer::advance(1000);
    EXPECT_FALSE(loupe->focus());
    QTest::mouseRelease(&window, Qt::LeftButton, {}, QPoint(200, 200));
}

TEST_F(HoldLoupe, AHeldFingerShowsTheLensesThatFollowIt)
{
    press({200, 200});
    // One millisecond short of the hold time, to pin the limit from both sides.
    KitTimer::advance(499);
    EXPECT_FALSE(loupe->focus());
    KitTimer::advance(1);
    ASSERT_TRUE(loupe->focus());
    EXPECT_TRUE(near(loupe->focus(), {200, 200}));
    EXPECT_EQ(loupe->layer()->focus(), loupe->focus());
    // Shown, the lenses follow any move.
    moveTo({260, 240});
    EXPECT_TRUE(near(loupe->focus(), {260, 240}));
    release({260, 240});
    EXPECT_FALSE(loupe->focus());
    EXPECT_FALSE(loupe->layer()->focus());
}

TEST_F(HoldLoupe, AStepOfMoreThan18PixelsBeforeTheHoldIsADrag)
{
    struct Case {
        const char* name;
        int step;
        int steps;
        bool shown;
    };
    // Each move is measured from the one before, not from the press: ten steps of 10 pixels go 100
    // pixels and still count as a hold. The limit of 18 itself is allowed, and 19 is not.
    const Case cases[] = {
        {"one step of 19 pixels", 19, 1, false},
        {"ten steps of 10 pixels", 10, 10, true},
        {"one step of 18 pixels", 18, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QPoint at(100, 200);
        press(at);
        for (int i = 0; i < c.steps; ++i) {
            // Ten steps take 400 milliseconds, so all of them come before the hold time of 500 is
            // up.
            KitTimer::advance(40);
            at.rx() += c.step;
            moveTo(at);
        }
        // A full hold time after the last move, enough even if a move were to start the wait
        // again.
        KitTimer::advance(500);
        EXPECT_EQ(bool(loupe->focus()), c.shown);
        if (c.shown) {
            EXPECT_TRUE(near(loupe->focus(), at));
        }
        release(at);
    }
}

TEST_F(HoldLoupe, ASecondFingerIsIgnored)
{
    press({200, 200});
    // The event has to name the first finger as resting, since a touch event describes all the
    // fingers on the screen.
    QTest::touchEvent(&window, touchScreen()).stationary(0).press(1, QPoint(400, 100), &window);
    KitTimer::advance(500);
    EXPECT_TRUE(near(loupe->focus(), {200, 200}));
    QTest::touchEvent(&window, touchScreen()).stationary(0).release(1, QPoint(400, 100), &window);
    // Lifting the second finger does not end the hold of the first.
    EXPECT_TRUE(loupe->focus());
    release({200, 200});
}

TEST_F(HoldLoupe, ThePillSaysWhatLiftingOffersOnTheFocusedField)
{
    struct Case {
        const char* name;
        bool selected;
        bool readOnly;
        bool clipboard;
        std::optional<QString> pill;
    };
    // Copying needs a selection, pasting needs a field that can be edited and text on the
    // clipboard. With neither on offer there is no pill at all, as for a read-only field without a
    // selection.
    const Case cases[] = {
        {"editable, selection, clipboard", true, false, true, QStringLiteral("Release to copy/paste")},
        {"read-only, selection, clipboard", true, true, true, QStringLiteral("Release to copy")},
        {"editable, clipboard", false, false, true, QStringLiteral("Release to paste")},
        {"editable, selection", true, false, false, QStringLiteral("Release to copy")},
        {"editable, nothing", false, false, false, std::nullopt},
        {"read-only, clipboard", false, true, true, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        search->setReadOnly(c.readOnly);
        if (c.clipboard)
            QGuiApplication::clipboard()->setText(QStringLiteral("copied"));
        else
            QGuiApplication::clipboard()->clear();
        // The press focuses the field and puts its cursor under the finger; a selection made
        // while the finger rests (as a double tap and hold selects a word) counts.
        press({150, 320});
        ASSERT_EQ(QApplication::focusWidget(), search);
        // Selected only after the press, because the press moves the cursor and drops any
        // selection. This also clears what the case before had selected.
        if (c.selected)
            search->setSelection(0, 7);
        KitTimer::advance(500);
        EXPECT_EQ(loupe->hint(), c.pill);
        EXPECT_EQ(loupe->layer()->hint(), c.pill);
        // Off the field there is no pill.
        moveTo({150, 200});
        EXPECT_FALSE(loupe->hint());
        release({150, 200});
    }
}

TEST_F(HoldLoupe, NoPillOnAFieldWithoutTheFocus)
{
    // A field that takes the focus from the keyboard only keeps it away from a touch.
    QGuiApplication::clipboard()->setText(QStringLiteral("copied"));
    search->setFocusPolicy(Qt::TabFocus);
    other->setFocus();
    hold({150, 320});
    ASSERT_EQ(QApplication::focusWidget(), other);
    // The lenses come all the same; only the pill and the menu depend on the focus.
    ASSERT_TRUE(loupe->focus());
    EXPECT_FALSE(loupe->hint());
    release({150, 320});
    // Longer than the 200 milliseconds that a menu takes to open after a lift.
    KitTimer::advance(300);
    EXPECT_EQ(menus.count, 0);
}

TEST_F(HoldLoupe, ALiftOpensTheFieldsMenuAndACancelOpensNothing)
{
    QGuiApplication::clipboard()->setText(QStringLiteral("copied"));
    search->setFocus();
    hold({150, 320});
    ASSERT_TRUE(loupe->hint());
    // A cancel takes the lenses away like a lift does, but the menu must not follow even though
    // the pill was showing.
    cancel();
    EXPECT_FALSE(loupe->focus());
    KitTimer::advance(300);
    EXPECT_EQ(menus.count, 0);

    hold({150, 320});
    release({150, 320});
    // The menu comes 200 milliseconds after the lift, not with it.
    KitTimer::advance(199);
    EXPECT_EQ(menus.count, 0);
    KitTimer::advance(1);
    EXPECT_EQ(menus.count, 1);
    // The finger at (150, 320) in the window is at (50, 20) in the field, which begins at (100,
    // 300).
    EXPECT_TRUE(near(QPointF(menus.at), {50, 20}));

    // A lift without a pill opens nothing.
    hold({150, 200});
    release({150, 200});
    KitTimer::advance(300);
    EXPECT_EQ(menus.count, 1);
}

TEST_F(HoldLoupe, ScrollingASixthOfTheWindowGivesUp)
{
    hold({200, 200});
    ASSERT_TRUE(loupe->focus());
    // Distance adds up in both directions: 40 down and 40 back make 80, although the view is where
    // it began. A sixth of 600 is 100, and the last 21 bring the sum to 101.
    scroll->verticalScrollBar()->setValue(40);
    scroll->verticalScrollBar()->setValue(0);
    EXPECT_TRUE(loupe->focus()); // 80 pixels, of a window 600 high
    scroll->verticalScrollBar()->setValue(21);
    EXPECT_FALSE(loupe->focus());
    release({200, 200});
}

TEST_F(HoldLoupe, TheAppStillGetsEveryTouch)
{
    // The point lies inside the touch area. The loupe shows its lenses over it and still lets both
    // the begin and the end through.
    hold({150, 500});
    release({150, 500});
    EXPECT_EQ(touchArea->begins, 1);
    EXPECT_EQ(touchArea->ends, 1);
}

TEST_F(HoldLoupe, LensesAndPillKeepTheirPlaces)
{
    // `lensLeft` none: the lenses are centred on the finger.
    struct Case {
        const char* name;
        int width;
        QPoint finger;
        std::optional<qreal> lensLeft;
        bool pillInLowerLens;
    };
    // A lens is 230 wide, so it normally starts 115 to the left of the finger. At x = 50 that
    // would be -65, which is held at 0; at x = 790 it would be 675, held at 800 - 230 = 570. In a
    // window 200 wide no place fits, and centring gives (200 - 230) / 2 = -15.
    const Case cases[] = {
        {"middle", 800, {400, 400}, std::nullopt, false},
        {"near the top: the pill goes to the lower lens", 800, {400, 100}, std::nullopt, true},
        {"near the left edge", 800, {50, 400}, 0, false},
        {"near the right edge", 800, {790, 400}, 570, false},
        {"narrow window: centred, overhanging both sides", 200, {150, 400}, -15, false},
    };
    QGuiApplication::clipboard()->setText(QStringLiteral("copied"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window.resize(c.width, 600);
        // The field spans the window and is centred on the finger's height, so that every case has
        // a field under the finger and gets a pill.
        search->setGeometry(0, c.finger.y() - 20, c.width, 40);
        search->setFocus();
        // Lets the layout follow the new window size before the press is aimed.
        QApplication::processEvents();
        hold(c.finger);
        ASSERT_EQ(loupe->hint(), QStringLiteral("Release to paste"));
        ASSERT_TRUE(near(loupe->focus(), c.finger));
        // The position the loupe saw may be up to 2 pixels off, and the rectangles below are
        // compared exactly, so they are worked out from it and not from the case.
        const QPointF finger = *loupe->focus();
        const qreal left = c.lensLeft.value_or(finger.x() - 115);
        const QRectF upper = LoupeLayer::upperLens(finger, loupe->layer()->width());
        const QRectF lower = LoupeLayer::lowerLens(finger, loupe->layer()->width());
        EXPECT_EQ(upper, QRectF(left, finger.y() - 70 - 230, 230, 230));
        EXPECT_EQ(lower, QRectF(left, finger.y() + 70, 230, 230));
        const QRectF pill = loupe->layer()->pillRect();
        // The pill's top is 42 pixels above the lens's lower edge. For a finger at y = 400 the
        // upper lens starts at 100 and the pill at 288. At y = 100 the lens starts at -200 and the
        // pill would be at -12, off the window, so it moves to the lower lens.
        EXPECT_EQ(pill.top(), (c.pillInLowerLens ? lower.top() : upper.top()) + 230 - 32 - 10);
        // The pill is centred on the window, not on the finger or the lens.
        EXPECT_DOUBLE_EQ(pill.center().x(), c.width / 2.0);
        release(c.finger);
    }
}
