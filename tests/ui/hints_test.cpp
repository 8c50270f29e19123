// The hints overlay on real widgets: which tooltips are collected, their order, and the
// overlay's taps and keys.
#include "kit_test_helpers.h"

#include "hints_view.h"
#include "nav_stack.h"
#include "notification_bar.h"
#include "painted_controls.h"
#include "reduce_motion.h"
#include "zedaz_app_bar.h"
#include "zedaz_hints.h"
#include "zedaz_modal_route.h"

#include <QAbstractButton>
#include <QGraphicsOpacityEffect>
#include <QScrollArea>
#include <QTest>

#include <gtest/gtest.h>

using namespace zedaz;
using namespace zedaz::test;

namespace {

// The explicit show() matters because a child added to a parent that is already visible stays
// hidden. Under a parent not shown yet, it only marks the child to appear together with that
// parent.
QWidget* control(QWidget* parent, const QRect& geometry, const QString& tooltip)
{
    auto* w = new QWidget(parent);
    w->setGeometry(geometry);
    w->setToolTip(tooltip);
    w->show();
    return w;
}

QStringList messages(const QList<Hint>& hints)
{
    QStringList list;
    for (const Hint& hint : hints)
        list.append(hint.message);
    return list;
}

// A layer of the overlay over part of the window, as a sheet or the banner is.
class Patch : public OverlayEntry {
public:
    explicit Patch(const QRect& area)
        : m_area(area)
    {
    }
    // The space offered is ignored, so a patch lies exactly where a test puts it.
    QRect placeIn(const QRect&) const override { return m_area; }

private:
    QRect m_area;
};

// A widget that paints two buttons, as a list's rows do.
class PaintedRow : public QWidget, public PaintedControls {
    Q_OBJECT
    Q_INTERFACES(zedaz::PaintedControls)
public:
    using QWidget::QWidget;
    // The interface asks for a mutable widget from a const method, hence the cast.
    QWidget* paintedSurface() const override { return const_cast<PaintedRow*>(this); }
    QList<Control> paintedControls() const override
    {
        // The rectangles are in the row's own coordinates. The third button has a blank tooltip
        // and must never turn up among the hints.
        return {{QRect(10, 10, 40, 40), QStringLiteral("Add to favorites")},
                {QRect(60, 10, 40, 40), QStringLiteral("Remove")},
                {QRect(110, 10, 40, 40), QStringLiteral("  ")}};
    }
};

// start() keeps a task's result in an optional, which cannot hold void, so this wraps the call in
// a task that yields true once the overlay's task has ended.
QCoro::Task<bool> showHints(QWidget* context)
{
    auto shown = ZedazHints::show(context);
    co_await std::move(shown);
    co_return true;
}

// The same wrapper for showFront, which is given the window and not a widget on the screen.
QCoro::Task<bool> showFrontHints(QWidget* window)
{
    auto shown = ZedazHints::showFront(window);
    co_await std::move(shown);
    co_return true;
}

struct Hints : ::testing::Test {
    KitWindow kit{{400, 300}};
    // The override is not part of the fixture and would otherwise last into the next test.
    void TearDown() override { setReduceMotionOverride(std::nullopt); }
};

} // namespace

TEST_F(Hints, HiddenAndTransparentSubtreesAndBlankTooltipsAreSkipped)
{
    control(kit.page, {10, 10, 40, 40}, QStringLiteral("Play"));
    auto* hidden = new QWidget(kit.page);
    hidden->setGeometry(60, 10, 100, 50);
    // This control has been shown itself, so only the state of its parent can rule it out.
    control(hidden, {0, 0, 40, 40}, QStringLiteral("Inside a hidden box"));
    hidden->hide();
    auto* faded = new QWidget(kit.page);
    faded->setGeometry(170, 10, 100, 50);
    control(faded, {0, 0, 40, 40}, QStringLiteral("Inside a faded box"));
    auto* effect = new QGraphicsOpacityEffect(faded);
    // The effect sits on the parent, so the control must be judged by its ancestors' opacity too.
    effect->setOpacity(0);
    faded->setGraphicsEffect(effect);
    faded->show();
    control(kit.page, {10, 100, 40, 40}, QStringLiteral("   "));
    control(kit.page, {60, 100, 40, 40}, QString());
    // Markup is stripped from the message, which therefore reads "Rich text" below.
    control(kit.page, {110, 100, 40, 40}, QStringLiteral("<b>Rich</b> text"));

    EXPECT_EQ(messages(ZedazHints::find(kit.page)), (QStringList{"Play", "Rich text"}));
    // Only an opacity of zero hides a control; 0.01 is enough to count. The faded box's control
    // then comes second because it shares the top row with "Play", while "Rich text" lies 90
    // pixels lower.
    effect->setOpacity(0.01);
    EXPECT_EQ(messages(ZedazHints::find(kit.page)), (QStringList{"Play", "Inside a faded box", "Rich text"}));
}

TEST_F(Hints, ACoveredControlCountsOnlyWhenSixOfNinePointsReachIt)
{
    // The sample points of the control lie at x and y = 110, 130 and 150.
    struct Case {
        const char* name;
        QRect cover;
        bool collected;
    };
    // The first cover spans x 90 to 170 and y 90 to 120, which takes the three points at y = 110
    // and leaves six. The second takes the points where x and y are 110 or 130, which leaves five,
    // one too few. The third takes both left columns and leaves three.
    const Case cases[] = {
        {"one row covered", QRect(90, 90, 80, 30), true},
        {"four points covered", QRect(90, 90, 45, 45), false},
        {"half covered", QRect(90, 90, 45, 80), false},
    };
    control(kit.page, {100, 100, 60, 60}, QStringLiteral("Seek"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* patch = new Patch(c.cover);
        kit.overlay()->insert(patch);
        EXPECT_EQ(ZedazHints::find(kit.page).size(), c.collected ? 1 : 0);
        // Each patch goes before the next case, or the covers would add up.
        delete patch;
    }
    // A tooltip on the covering layer itself lies on top.
    auto* banner = new Patch({0, 0, 400, 40});
    banner->setToolTip(QStringLiteral("Banner"));
    kit.overlay()->insert(banner);
    // The search starts at the window because the banner was inserted into the overlay and is no
    // child of the page. It comes first since it lies at the top edge, above "Seek".
    EXPECT_EQ(messages(ZedazHints::find(&kit.window)), (QStringList{"Banner", "Seek"}));
    delete banner;
}

TEST_F(Hints, ControlsPartlyOffScreenAreCollectedWithTheirVisiblePart)
{
    struct Case {
        const char* name;
        QRect geometry;
        std::optional<QRectF> target;
    };
    // The window is 400 by 300. A control from x = -20 that is 60 wide keeps 40 pixels, and one
    // from y = 280 that is 40 high keeps 20. At least two pixels must remain in each direction;
    // the last case lies wholly inside the window and is still too thin.
    const Case cases[] = {
        {"left edge", QRect(-20, 50, 60, 40), QRectF(0, 50, 40, 40)},
        {"bottom edge", QRect(100, 280, 40, 40), QRectF(100, 280, 40, 20)},
        {"two pixels left", QRect(398, 50, 40, 40), QRectF(398, 50, 2, 40)},
        {"one pixel left", QRect(399, 50, 40, 40), std::nullopt},
        {"one pixel high", QRect(100, 100, 40, 1), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget* w = control(kit.page, c.geometry, QStringLiteral("Control"));
        const QList<Hint> hints = ZedazHints::find(kit.page);
        // Stops here on a wrong count, so first() is not called on an empty list.
        ASSERT_EQ(hints.size(), c.target ? 1 : 0);
        if (c.target) {
            EXPECT_EQ(hints.first().target, *c.target);
        }
        delete w;
    }
}

TEST_F(Hints, ControlsScrolledOutOfTheirAreaAreNotCollected)
{
    auto* area = new QScrollArea(kit.page);
    area->setGeometry(0, 0, 200, 200);
    auto* body = new QWidget;
    body->resize(180, 1000);
    control(body, {10, 10, 40, 40}, QStringLiteral("Top"));
    control(body, {10, 600, 40, 40}, QStringLiteral("Far below"));
    control(body, {10, 180, 40, 40}, QStringLiteral("Half shown"));
    // Done before area->show(), because a widget added to a scroll area that is already visible
    // has to be shown separately.
    area->setWidget(body);
    area->show();
    const QList<Hint> hints = ZedazHints::find(kit.page);
    EXPECT_EQ(messages(hints), (QStringList{"Top", "Half shown"}));
    // Compared with the viewport's real lower edge in window coordinates, not with 200, since a
    // frame or a scroll bar may take part of the area's height.
    EXPECT_LE(hints.last().target.bottom(), area->viewport()->mapTo(&kit.window, QPoint(0, area->viewport()->height())).y());
}

TEST_F(Hints, DuplicatesCloserThanFourPixelsMerge)
{
    struct Case {
        const char* name;
        int apart;
        qsizetype count;
    };
    // The inner centre is at x = 120. With 3 the outer control is 46 wide and its centre is at
    // 123, so the two equal messages merge. With 4 it is 48 wide with its centre at 124, and both
    // stay.
    for (const Case c : {Case{"3 pixels", 3, 1}, Case{"4 pixels", 4, 2}}) {
        SCOPED_TRACE(c.name);
        // The holder lives for one pass and takes both controls with it, so the cases do not mix.
        QWidget holder(kit.page);
        holder.resize(400, 300);
        // The inner control lies inside the outer one, so both are on top; their centres
        // are `apart` pixels apart.
        auto* outer = control(&holder, {100, 100, 40 + 2 * c.apart, 40}, QStringLiteral("Play"));
        control(outer, {0, 0, 40, 40}, QStringLiteral("Play"));
        holder.show();
        EXPECT_EQ(ZedazHints::find(kit.page).size(), c.count);
    }
}

TEST_F(Hints, HintsComeInReadingOrder)
{
    // Created out of order, so creation order cannot pass for reading order. "a" starts 6 pixels
    // lower than "b" but counts as the same row, where the smaller x goes first. "c" starts at
    // 119, one pixel above the lower edge of "b", and still falls into the next row although it is
    // the leftmost.
    control(kit.page, {200, 100, 20, 20}, QStringLiteral("b"));
    control(kit.page, {50, 106, 20, 20}, QStringLiteral("a"));
    control(kit.page, {10, 119, 20, 20}, QStringLiteral("c"));
    control(kit.page, {300, 10, 20, 20}, QStringLiteral("top"));
    EXPECT_EQ(messages(ZedazHints::find(kit.page)), (QStringList{"top", "a", "b", "c"}));
}

TEST_F(Hints, PaintedControlsTakePartAndAreCoveredLikeWidgets)
{
    auto* row = new PaintedRow(kit.page);
    row->setGeometry(0, 100, 400, 60);
    row->show();
    const QList<Hint> hints = ZedazHints::find(kit.page);
    ASSERT_EQ(messages(hints), (QStringList{"Add to favorites", "Remove"}));
    // The target is in window coordinates: the button at (10, 10) in a row placed at (0, 100).
    EXPECT_EQ(hints.first().target, QRectF(10, 110, 40, 40));

    // Covers x 55 to 105 and y 105 to 155, which hides all of "Remove" (60 to 100) and leaves "Add
    // to favorites" (10 to 50) free. Painted buttons are therefore tested one by one, not as a
    // whole row.
    auto* patch = new Patch({55, 105, 50, 50});
    kit.overlay()->insert(patch);
    EXPECT_EQ(messages(ZedazHints::find(kit.page)), (QStringList{"Add to favorites"}));
}

TEST_F(Hints, TheScreenIsThePageOfTheRouteOrTheSheetThatHoldsTheControl)
{
    NavStack stack;
    stack.resize(400, 300);
    QWidget* first = nullptr;
    QWidget* second = nullptr;
    // Both pages have their control in the same place, so only the choice of page can tell the two
    // apart.
    stack.push([&] {
        first = new QWidget;
        control(first, {10, 10, 40, 40}, QStringLiteral("First page"));
        return first;
    });
    stack.push([&] {
        second = new QWidget;
        control(second, {10, 10, 40, 40}, QStringLiteral("Second page"));
        return second;
    });
    stack.show();
    EXPECT_EQ(messages(ZedazHints::find(second)), (QStringList{"Second page"}));
    // Under a modal sheet's scrim nothing of the page is on top.
    class Sheet : public ZedazModalRoute {
    public:
        Sheet() { control(this, {100, 200, 40, 40}, QStringLiteral("In the sheet")); }
        // The content begins at y = 150, so the control at y = 200 lies inside it. The control has
        // a fixed geometry, which leaves layoutContent() nothing to do.
        QRect contentRect() const override { return {0, 150, width(), 150}; }
        void layoutContent() override {}
    };
    auto* sheet = new Sheet;
    sheet->open(ZedazOverlay::of(second));
    EXPECT_TRUE(ZedazHints::find(second).isEmpty());
    EXPECT_EQ(messages(ZedazHints::find(sheet)), (QStringList{"In the sheet"}));
}

TEST_F(Hints, NoHintsShowsTheBanner)
{
    // The page has no tooltips, so the task ends without any input and can be awaited here. With
    // hints to show, it would stay unfinished until the overlay closes.
    awaitVoid(ZedazHints::show(kit.page));
    ASSERT_TRUE(NotificationBar::current());
    EXPECT_EQ(NotificationBar::current()->accessibleName(), QStringLiteral("No hints on this screen."));
    EXPECT_FALSE(ZedazHints::openOverlay());
}

TEST_F(Hints, TheOverlayClosesOnEscapeAndOnATapOutsideTheLabels)
{
    control(kit.page, {180, 150, 40, 40}, QStringLiteral("Play"));
    enum class Close { escape, backdrop, pill };
    for (const Close how : {Close::escape, Close::backdrop, Close::pill}) {
        SCOPED_TRACE(int(how));
        // The overlay is open as soon as this returns, while the task stays pending; `shown` tells
        // later when it has ended.
        auto shown = start(showHints(kit.page));
        auto* route = static_cast<HintsRoute*>(ZedazHints::openOverlay());
        ASSERT_TRUE(route);
        EXPECT_TRUE(waitUntil([&] { return route->view()->opacity() == 1; })); // the fade ends fully shown
        HintsView* view = route->view();
        ASSERT_EQ(view->layout().placed.size(), 1);
        EXPECT_EQ(view->layout().placed.first().target, QRectF(180, 150, 40, 40));
        const QRectF label = *view->layout().placed.first().rect;

        // A tap on the label selects it and keeps the overlay open.
        QTest::mouseClick(view, Qt::LeftButton, {}, label.center().toPoint());
        EXPECT_EQ(view->selected(), 0);
        EXPECT_FALSE(shown->finished);

        switch (how) {
        case Close::escape:
            QTest::keyClick(kit.page, Qt::Key_Escape); // the overlay takes the keys of the page
            break;
        case Close::backdrop:
            // A corner well away from the control at (180, 150) and its label, so the tap meets
            // only the backdrop.
            QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(20, 20));
            break;
        case Close::pill:
            QTest::mouseClick(view->closePill(), Qt::LeftButton);
            break;
        }
        // The task ends with the overlay, whichever way it was closed, and the next pass can then
        // open a new one.
        EXPECT_TRUE(finishes(shown));
        EXPECT_FALSE(ZedazHints::openOverlay());
    }
}

TEST_F(Hints, WithLessMotionTheOverlayComesAndGoesAtOnce)
{
    // Set before the overlay opens. The opacity and the visibility are then read straight after
    // opening and closing, with no waiting that could let a fade run.
    setReduceMotionOverride(true);
    control(kit.page, {180, 150, 40, 40}, QStringLiteral("Play"));
    start(showHints(kit.page));
    QPointer<HintsRoute> route = static_cast<HintsRoute*>(ZedazHints::openOverlay());
    ASSERT_TRUE(route);
    EXPECT_EQ(route->view()->opacity(), 1);
    route->close();
    EXPECT_FALSE(route->isVisible());
}

TEST_F(Hints, ShowHintsOnTheAppBarOpensTheOverlayForItsPage)
{
    ZedazAppBar bar({.title = "Music", .hints = true}, kit.page);
    bar.setGeometry(0, 0, 400, ZedazAppBar::height);
    bar.show();
    QAbstractButton* button = nullptr;
    // The button is found by its tooltip, the same text that the overlay later lists as a hint.
    for (QWidget* w : bar.actionWidgets()) {
        if (w->toolTip() == QStringLiteral("Show hints"))
            button = qobject_cast<QAbstractButton*>(w);
    }
    ASSERT_TRUE(button);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&kit.window));
    spin(20);
    button->click();
    auto* route = static_cast<HintsRoute*>(ZedazHints::openOverlay());
    ASSERT_TRUE(route);
    // The page has no other tooltip, so the list holds just the button that opened the overlay.
    EXPECT_EQ(messages(route->view()->hints()), (QStringList{"Show hints"}));
    route->close();
    // Closing takes time when motion is on. The wait keeps the old overlay from being taken for
    // the one that showFront opens next.
    ASSERT_TRUE(waitUntil([] { return !ZedazHints::openOverlay(); }));

    // The front screen of a window: the top page of its stack.
    start(showFrontHints(&kit.window));
    ASSERT_TRUE(ZedazHints::openOverlay());
    static_cast<ZedazModalRoute*>(ZedazHints::openOverlay())->close();
}

#include "hints_test.moc"
