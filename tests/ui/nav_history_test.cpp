/*
 * Drives the back and forward buttons of screens on a navigation stack and checks what can be
 * reopened after a screen is left. A screen pushed with a builder can be built again, while a
 * ready-made widget cannot, and leaving one clears what was remembered. The history is a single
 * instance that watches the stack and outlives each test, so the fixture empties it first. The
 * buttons belong to the screens themselves, so the helpers look them up on the top screen each
 * time and let the event loop run after a press.
 */
#include "kit_test_helpers.h"

#include "icon_button.h"
#include "nav_buttons.h"
#include "nav_history.h"
#include "nav_stack.h"
#include "zedaz_dialogs.h"
#include "zedaz_modal_route.h"
#include "zedaz_sheets.h"

#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace zedaz;
using namespace zedaz::test;

namespace {

// A screen with the two buttons at its top, named by `name`.
QWidget* screen(const QString& name)
{
    auto* page = new QWidget;
    page->setObjectName(name);
    auto* column = new QVBoxLayout(page);
    column->addWidget(new NavButtons);
    column->addWidget(new QLabel(name));
    return page;
}

// A stack in a real window, watched by the shared history, with helpers that act on whichever
// screen is on top.
class NavHistoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.resize(600, 400);
        stack = new NavStack(nullptr, &window);
        stack->resize(600, 400);
        stack->addObserver(&NavHistory::instance());
        // A popped screen that cannot be built again empties the history of earlier tests.
        {
            // Two screens are pushed so that the pop has one to return to. The scratch stack is
            // gone before the test begins, and only its effect on the shared history stays.
            NavStack scratch;
            scratch.addObserver(&NavHistory::instance());
            scratch.pushWidget(new QWidget);
            scratch.pushWidget(new QWidget);
            scratch.pop();
        }
        settle();
        EXPECT_EQ(NavHistory::instance().aheadCount(), 0);
        window.show();
    }

    void settle() { spin(20); }
    // Asked anew each time, since a press replaces the top screen and a kept pointer would go
    // stale.
    QWidget* current() const { return stack->top()->widget(); }
    // Each screen has its own pair of buttons, so the search is limited to the current one.
    NavButtons* buttons() const { return current()->findChild<NavButtons*>(); }
    bool backEnabled() const { return buttons()->backButton()->isEnabled(); }
    bool forwardEnabled() const { return buttons()->forwardButton()->isEnabled(); }
    void pressBack() { QTest::mouseClick(buttons()->backButton(), Qt::LeftButton); settle(); }
    void pressForward() { QTest::mouseClick(buttons()->forwardButton(), Qt::LeftButton); settle(); }

    QWidget window;
    NavStack* stack = nullptr;
};

} // namespace

TEST_F(NavHistoryTest, BackNeedsAScreenBelowAndForwardBuildsAFreshOne)
{
    stack->push([] { return screen("main"); });
    settle();
    EXPECT_FALSE(backEnabled()) << "nothing below the main screen";
    EXPECT_FALSE(forwardEnabled());

    int built = 0;
    // The name given here has to survive the trip back and forward, which is checked below on the
    // rebuilt route.
    stack->push([&built] { ++built; return screen("settings"); }, {"settings", {}});
    settle();
    EXPECT_TRUE(backEnabled());
    // Becomes null if the old screen is deleted, so a new screen at the same address is not
    // mistaken for it.
    QPointer<QWidget> first = current();

    pressBack();
    EXPECT_EQ(current()->objectName(), "main");
    EXPECT_TRUE(forwardEnabled());

    pressForward();
    EXPECT_EQ(current()->objectName(), "settings");
    EXPECT_EQ(stack->top()->settings().name, "settings");
    // Once for the push and once for Forward.
    EXPECT_EQ(built, 2) << "Forward builds a fresh screen";
    EXPECT_TRUE(first.isNull() || first != current());
    EXPECT_FALSE(forwardEnabled());
    EXPECT_TRUE(backEnabled());
}

TEST_F(NavHistoryTest, ForwardOpensTheLastScreenLeftFirst)
{
    stack->push([] { return screen("main"); });
    stack->push([] { return screen("A"); });
    pressBack();
    // Opening a new screen does not drop "A" from the history, so two screens are ahead after the
    // next Back.
    stack->push([] { return screen("B"); });
    pressBack();
    EXPECT_EQ(NavHistory::instance().aheadCount(), 2);
    pressForward();
    EXPECT_EQ(current()->objectName(), "B");
    pressForward();
    EXPECT_EQ(current()->objectName(), "A");
    EXPECT_FALSE(forwardEnabled());
}

TEST_F(NavHistoryTest, DialogsAndSheetsAreNotRemembered)
{
    stack->push([] { return screen("main"); });
    settle();
    auto confirm = start(zedazConfirm(current(), "Delete?", "Gone for good."));
    ASSERT_TRUE(waitUntil([&] { return window.findChild<ZedazModalRoute*>() != nullptr; }, 2000));
    QTest::keyClick(window.findChild<ZedazModalRoute*>(), Qt::Key_Escape);
    ASSERT_TRUE(finishes(confirm));
    auto sheet = start(zedazSheet<int>(current(), [] { return new QLabel("sheet"); }));
    QPointer<ZedazModalRoute> route;
    ASSERT_TRUE(waitUntil([&] {
        // The dialog's route may still be among the window's children while it goes away, so
        // closed routes are passed over to find the sheet's.
        for (auto* r : window.findChildren<ZedazModalRoute*>())
            if (!r->closed())
                route = r;
        return !route.isNull();
    }, 2000));
    route->close();
    ASSERT_TRUE(finishes(sheet));
    settle();
    EXPECT_FALSE(forwardEnabled());
    EXPECT_EQ(NavHistory::instance().aheadCount(), 0);
}

TEST_F(NavHistoryTest, AScreenClosedWithAResultIsNotOffered)
{
    stack->push([] { return screen("main"); });
    stack->push([] { return screen("picker"); });
    QVariant received;
    // Connected before the pop, which is what delivers the result.
    QObject::connect(stack->top(), &NavRoute::popped, [&](const QVariant& v) { received = v; });
    // A pop with a value counts as an answer given, unlike Back, and leaves nothing to go forward
    // to.
    stack->pop(QStringLiteral("chosen"));
    settle();
    EXPECT_EQ(received.toString(), "chosen");
    EXPECT_FALSE(forwardEnabled());
}

TEST_F(NavHistoryTest, AScreenThatCannotBeRebuiltEmptiesTheHistory)
{
    stack->push([] { return screen("main"); });
    stack->push([] { return screen("A"); });
    pressBack();
    EXPECT_TRUE(forwardEnabled());
    // Leaving this screen drops "A" as well, though "A" itself could be built again.
    stack->pushWidget(screen("ready-made"));
    pressBack();
    EXPECT_FALSE(forwardEnabled());
}

TEST_F(NavHistoryTest, BackClosesALocalHistoryEntryFirst)
{
    stack->push([] { return screen("main"); });
    stack->push([] { return screen("search"); });
    bool drawerOpen = true;
    // Back uses up this entry and runs its callback in place of leaving the screen; the second
    // press then leaves it.
    stack->top()->addLocalHistoryEntry([&] { drawerOpen = false; });
    settle();
    pressBack();
    EXPECT_FALSE(drawerOpen);
    EXPECT_EQ(current()->objectName(), "search");
    pressBack();
    EXPECT_EQ(current()->objectName(), "main");
}

TEST_F(NavHistoryTest, LocalHistoryEnablesBackOnTheOnlyScreen)
{
    stack->push([] { return screen("main"); });
    settle();
    EXPECT_FALSE(backEnabled());
    // An entry without a callback still counts: it enables Back on the only screen, and one press
    // uses it up.
    stack->top()->addLocalHistoryEntry({});
    settle();
    EXPECT_TRUE(backEnabled());
    pressBack();
    EXPECT_FALSE(backEnabled());
    EXPECT_EQ(current()->objectName(), "main");
}

TEST_F(NavHistoryTest, AScreenMayRefuseToBeLeft)
{
    stack->push([] { return screen("main"); });
    stack->push([] { return screen("editor"); });
    bool allow = false;
    // `allow` is captured by reference and read at each attempt, so the second press succeeds
    // without a new handler.
    stack->top()->setWillPop([&] { return allow; });
    settle();
    pressBack();
    EXPECT_EQ(current()->objectName(), "editor");
    allow = true;
    pressBack();
    EXPECT_EQ(current()->objectName(), "main");
}
