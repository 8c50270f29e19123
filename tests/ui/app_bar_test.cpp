/*
 * Checks how an app bar shares its width between actions, fixed controls and the "More" menu, and
 * what the menu rows and "Show hints" run. The width tests build a bar from a named setup, give it
 * a width and compare the widgets in the bar and the labels in the menu, both in order. The click
 * tests open the menu inside a window and wait for its rows. The hints handler and the app menu
 * rows are static and shared by all bars, so a test that sets them clears them before it ends.
 */
#include "kit_test_helpers.h"

#include "icon_button.h"
#include "zedaz_app_bar.h"
#include "zedaz_modal_route.h"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

using namespace zedaz;
using namespace zedaz::test;

namespace {

QWidget* fixed(const QString& name)
{
    auto* w = new QWidget;
    w->setObjectName(name);
    w->setFixedSize(48, 48);
    return w;
}

// The empty callback is enough where only the place of an action is tested.
BarAction action(const QString& label)
{
    return {QStringLiteral("star"), label, {}};
}

// Buttons are told by their tooltip, other widgets by their object name. One without a name reads
// as "spacer", so a fixed control in a setup needs a name.
QString describe(QWidget* w)
{
    if (auto* button = qobject_cast<IconButton*>(w))
        return button->toolTip();
    return w->objectName().isEmpty() ? QStringLiteral("spacer") : w->objectName();
}

QStringList shown(const ZedazAppBar& bar)
{
    QStringList names;
    for (QWidget* w : bar.actionWidgets())
        names.append(describe(w));
    return names;
}

enum class BarSetup { threeFixedWithNav, actionsAroundFixed, titleChildOneAction, onlyFixedWithHints };

// Makes new widgets on every call, so each bar gets its own and no two cases share a control.
ZedazAppBarOptions options(BarSetup setup)
{
    switch (setup) {
    case BarSetup::threeFixedWithNav:
        return {.title = "Music settings", .actions = {fixed("f1"), fixed("f2"), fixed("f3")}, .hints = true, .showNav = true};
    case BarSetup::actionsAroundFixed:
        return {.title = "T", .actions = {action("a1"), action("a2"), fixed("f1"), BarSpacer{}, BarSpacer{8}}, .hints = true};
    case BarSetup::titleChildOneAction:
        return {.title = "T", .titleChild = new QLabel("tabs"), .actions = {action("a1")}};
    case BarSetup::onlyFixedWithHints:
        return {.title = "T", .actions = {fixed("f1")}, .hints = true};
    }
    return {};
}

} // namespace

TEST(AppBar, OverflowRuleByWidth)
{
    struct Case {
        const char* name;
        BarSetup setup;
        int width;
        QStringList bar;
        QStringList menu;
    };
    // Worked example: in the second setup a1, a2, "Show hints" and f1 take 48 each and the spacers
    // 0 and 8, together 200, so width 224 leaves 24. At 223 three buttons no longer fit before f1;
    // one place goes to "More", which leaves room for a1 only. The title child case leaves the
    // same 24: 144 less 48 for a1 and 72 for the title.
    const Case cases[] = {
        {"fits exactly", BarSetup::threeFixedWithNav, 296, {"f1", "f2", "f3", "Show hints"}, {}},
        {"one pixel short", BarSetup::threeFixedWithNav, 295, {"f1", "f2", "f3", "More"}, {"Show hints"}},
        {"200 pixels", BarSetup::threeFixedWithNav, 200, {"f1", "f2", "f3", "More"}, {"Show hints"}},
        {"fixed never move", BarSetup::threeFixedWithNav, 60, {"f1", "f2", "f3", "More"}, {"Show hints"}},
        {"all fit, empty spacer reserves nothing", BarSetup::actionsAroundFixed, 224,
         {"a1", "a2", "Show hints", "f1", "spacer", "spacer"}, {}},
        {"first action stays, menu where the last stood", BarSetup::actionsAroundFixed, 223,
         {"a1", "More", "f1", "spacer", "spacer"}, {"a2", "Show hints"}},
        {"every action in the menu", BarSetup::actionsAroundFixed, 100, {"More", "f1", "spacer", "spacer"},
         {"a1", "a2", "Show hints"}},
        {"title child reserves 72", BarSetup::titleChildOneAction, 144, {"a1"}, {}},
        {"title child, one short", BarSetup::titleChildOneAction, 143, {"More"}, {"a1"}},
        {"hints last without actions", BarSetup::onlyFixedWithHints, 800, {"f1", "Show hints"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZedazAppBar bar(options(c.setup));
        bar.resize(c.width, ZedazAppBar::height);
        bar.show();
        // Lets pending layout work finish before the bar is read.
        QCoreApplication::processEvents();
        EXPECT_EQ(shown(bar), c.bar);
        EXPECT_EQ(bar.overflowLabels(), c.menu);
    }
}

TEST(AppBar, WidthOfItems)
{
    EXPECT_EQ(ZedazAppBar::widthOf(action("a")), 48);
    EXPECT_EQ(ZedazAppBar::widthOf(BarSpacer{}), 0);
    EXPECT_EQ(ZedazAppBar::widthOf(BarSpacer{12}), 12);
    QWidget wide;
    wide.setFixedWidth(300);
    // A widget counts as one 48 pixel button whatever its real width, so a wider control would
    // upset the sums of the overflow rule.
    EXPECT_EQ(ZedazAppBar::widthOf(&wide), 48);
}

TEST(AppBar, MoreMenuRunsTheChosenAction)
{
    KitWindow w({200, 400});
    int hintsShown = 0;
    // The handler captures a local by reference, so it must be cleared before this test returns.
    ZedazAppBar::setHintsHandler([&](QWidget*) { ++hintsShown; });
    auto* bar = new ZedazAppBar(options(BarSetup::threeFixedWithNav), w.page);
    bar->setGeometry(0, 0, 200, ZedazAppBar::height);
    bar->show();
    QCoreApplication::processEvents();
    ASSERT_TRUE(bar->moreButton()->isVisible());
    QTest::mouseClick(bar->moreButton(), Qt::LeftButton);
    QList<QWidget*> rows;
    // The condition also fills rows on each round, so after the wait the list holds the one row
    // that was found.
    ASSERT_TRUE(waitUntil([&] { return (rows = w.window.findChildren<QWidget*>("menuRow")).size() == 1; }, 2000));
    EXPECT_EQ(rows.first()->accessibleName(), "Show hints");
    QTest::mouseClick(rows.first(), Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return hintsShown == 1; }, 2000));
    ZedazAppBar::setHintsHandler({});
}

TEST(AppBar, AppMenuRowsLiveInTheMoreMenuOfBarsWithHints)
{
    int runs = 0;
    QWidget* ranWith = nullptr;
    // Set before any bar is built and in force for the whole test. The callback is handed a
    // widget, checked further down to be the bar whose menu was used.
    ZedazAppBar::setAppMenuActions({{QStringLiteral("keyboard"), QStringLiteral("Keyboard shortcuts"), [&](QWidget* bar) {
                                         ++runs;
                                         ranWith = bar;
                                     }}});
    struct Case {
        const char* name;
        BarSetup setup;
        int width;
        QStringList bar;
        QStringList menu;
    };
    // An app row means "More" is needed at any width, so the second setup now takes 224 + 48 = 272
    // to keep all its actions. At 271 "Show hints" is the first to move, and it stands before the
    // app's own row in the menu.
    const Case cases[] = {
        {"wide: the actions stay, the menu holds the row", BarSetup::actionsAroundFixed, 800,
         {"a1", "a2", "Show hints", "More", "f1", "spacer", "spacer"}, {"Keyboard shortcuts"}},
        {"the menu's button is reserved first", BarSetup::actionsAroundFixed, 272,
         {"a1", "a2", "Show hints", "More", "f1", "spacer", "spacer"}, {"Keyboard shortcuts"}},
        {"narrower: actions join it in their order", BarSetup::actionsAroundFixed, 271,
         {"a1", "a2", "More", "f1", "spacer", "spacer"}, {"Show hints", "Keyboard shortcuts"}},
        {"only fixed controls", BarSetup::onlyFixedWithHints, 800, {"f1", "Show hints", "More"},
         {"Keyboard shortcuts"}},
        {"a bar without hints has no rows", BarSetup::titleChildOneAction, 800, {"a1"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZedazAppBar bar(options(c.setup));
        bar.resize(c.width, ZedazAppBar::height);
        bar.show();
        QCoreApplication::processEvents();
        EXPECT_EQ(shown(bar), c.bar);
        EXPECT_EQ(bar.overflowLabels(), c.menu);
    }

    KitWindow w({800, 400});
    auto* bar = new ZedazAppBar(options(BarSetup::onlyFixedWithHints), w.page);
    bar->setGeometry(0, 0, 800, ZedazAppBar::height);
    bar->show();
    QCoreApplication::processEvents();
    QTest::mouseClick(bar->moreButton(), Qt::LeftButton);
    QList<QWidget*> rows;
    ASSERT_TRUE(waitUntil([&] { return (rows = w.window.findChildren<QWidget*>("menuRow")).size() == 1; }, 2000));
    EXPECT_EQ(rows.first()->accessibleName(), "Keyboard shortcuts");
    QTest::mouseClick(rows.first(), Qt::LeftButton);
    // The action may run only after the menu has handled the click, so its count is awaited before
    // the widget it got is compared.
    EXPECT_TRUE(waitUntil([&] { return runs == 1; }, 2000));
    EXPECT_EQ(ranWith, bar);

    // F1 runs the bar's own "Show hints".
    int hintsShown = 0;
    // Counts a call only when it comes from this bar, since the comparison adds 1 or 0.
    ZedazAppBar::setHintsHandler([&](QWidget* from) { hintsShown += from == bar; });
    EXPECT_TRUE(bar->showHints());
    EXPECT_EQ(hintsShown, 1);
    // This setup has no hints, so there is nothing to run and the answer is false.
    ZedazAppBar plain(options(BarSetup::titleChildOneAction));
    EXPECT_FALSE(plain.showHints());
    ZedazAppBar::setHintsHandler({});
    ZedazAppBar::setAppMenuActions({});
}

TEST(AppBar, TitleAreaIsNamedByTheTitle)
{
    ZedazAppBar plain({.title = "Music settings", .showNav = true});
    EXPECT_EQ(plain.titleArea()->accessibleName(), "Music settings");
    // The name comes from the title, not from the text of the child that is shown in its place.
    // Without showNav there are no navigation buttons, and the getter gives null.
    ZedazAppBar tabs({.title = "Music", .titleChild = new QLabel("Queue  Songs")});
    EXPECT_EQ(tabs.titleArea()->accessibleName(), "Music");
    EXPECT_EQ(tabs.navButtons(), nullptr);
}
