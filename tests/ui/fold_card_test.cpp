/*
 * Checks that fold cards open and close, and that their state is kept under an identifier and
 * outlives the cards and the program run. ZedazFolds holds the states for the whole process and
 * works on whichever store was last handed to reset(), so the fixture must attach a store before a
 * card is made and detach it before the store goes. Cards read their state from there and write
 * each fold back, and a restart is imitated by resetting it over the same database file.
 */
#include "collapsible_card.h"
#include "key_value_store.h"
#include "zedaz_fold_card.h"
#include "zedaz_folds.h"
#include "test_support.h"
#include "zedaz_panel.h"

#include <QAbstractButton>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

using namespace zedaz;

namespace {

// Gives each test its own empty directory and store, so no fold leaks from one test to the next
// through the shared ZedazFolds.
class FoldCards : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = dir.filePath("settings.sqlite");
        restart();
    }
    // Runs before the members are destroyed, so ZedazFolds is not left with a pointer to a store
    // that is gone.
    void TearDown() override { ZedazFolds::reset(); }

    // A new run of the program over the same store file.
    void restart()
    {
        // Detaches the old store first, because the assignment below destroys it.
        ZedazFolds::reset();
        store = std::make_unique<KeyValueStore>(path);
        ZedazFolds::reset(store.get());
    }

    // The card has no parent, so the caller owns it and has to delete it.
    ZedazFoldCard* card(const QString& id)
    {
        return new ZedazFoldCard(id, "folder", "Title", "Summary", new QLabel("body"));
    }

    // Declared first so that it is destroyed last: the store closes its file before the directory
    // is removed.
    QTemporaryDir dir;
    QString path;
    std::unique_ptr<KeyValueStore> store;
};

} // namespace

TEST_F(FoldCards, StatesSurviveARestart)
{
    {
        std::unique_ptr<ZedazFoldCard> library(card("music.settings.library"));
        std::unique_ptr<ZedazFoldCard> eq(card("music.settings.equalizer"));
        EXPECT_FALSE(library->isOpen());
        QTest::mouseClick(library->panel()->header(), Qt::LeftButton);
        EXPECT_TRUE(library->isOpen());
        // Folding twice ends closed but leaves an explicit false in the store, unlike the card
        // "amplify" below, which was never folded and has no entry at all.
        eq->toggle();
        eq->toggle();
        CollapsibleCard restore("music.settings.restore", "Restore to Library", "3 songs", {new QLabel("x")});
        QTest::mouseClick(restore.header(), Qt::LeftButton);
        EXPECT_TRUE(restore.isOpen());
    }
    // The stored key is the card's identifier with "zedaz.fold." in front.
    EXPECT_EQ(store->boolean("zedaz.fold.music.settings.library").value, true);
    EXPECT_EQ(store->boolean("zedaz.fold.music.settings.equalizer").value, false);

    restart();
    std::unique_ptr<ZedazFoldCard> library(card("music.settings.library"));
    std::unique_ptr<ZedazFoldCard> eq(card("music.settings.equalizer"));
    std::unique_ptr<ZedazFoldCard> unknown(card("music.settings.amplify"));
    CollapsibleCard restore("music.settings.restore", "Restore to Library", "", {});
    // The test has not called load() itself; by the time the cards exist, the states are in.
    EXPECT_TRUE(ZedazFolds::loaded());
    EXPECT_TRUE(library->isOpen());
    EXPECT_TRUE(library->panel()->isOpen());
    EXPECT_FALSE(eq->isOpen());
    EXPECT_FALSE(unknown->isOpen());
    EXPECT_TRUE(restore.isOpen());
}

TEST_F(FoldCards, ANonBooleanValueEndsTheLoadThere)
{
    // Keys are visited in ascending order: "a" is read, "b" stops the load, "c" is never read.
    store->setBoolean("zedaz.fold.a", true);
    store->setInteger("zedaz.fold.b", 1);
    store->setBoolean("zedaz.fold.c", true);
    // This key sorts before the fold keys and holds text. If it counted as a fold it would stop
    // the load before "a" was reached.
    store->setText("other.key", "x");
    restart();
    ZedazFolds::load();
    EXPECT_TRUE(ZedazFolds::loaded());
    EXPECT_TRUE(ZedazFolds::isOpen("a"));
    EXPECT_FALSE(ZedazFolds::isOpen("b"));
    EXPECT_FALSE(ZedazFolds::isOpen("c"));
    // Cards still fold normally and the stored number is replaced on the first fold.
    std::unique_ptr<ZedazFoldCard> b(card("b"));
    // The card starts closed, as its number was not accepted as a state, so one fold opens it and
    // stores true.
    b->toggle();
    EXPECT_EQ(store->boolean("zedaz.fold.b").value, true);
}

TEST_F(FoldCards, CardsWithOneIdentifierShareTheState)
{
    std::unique_ptr<ZedazFoldCard> first(card("shared"));
    first->toggle();
    std::unique_ptr<ZedazFoldCard> second(card("shared"));
    EXPECT_TRUE(second->isOpen());
}

TEST_F(FoldCards, AGivenStateIsFollowedInsteadOfTheStoredOne)
{
    // The stored state is set to the opposite of the given one, so the card shows which of the two
    // it follows.
    ZedazFolds::set("given", true);
    ZedazFoldCard c("given", "folder", "Title", "", new QLabel("body"), false, false);
    EXPECT_FALSE(c.isOpen());
    c.setGivenOpen(true);
    EXPECT_TRUE(c.isOpen());
    c.toggle();
    // Only a change of the given value moves the card: false to true opened it, the user then
    // closed it, and true after true is no change.
    c.setGivenOpen(true); // the same given value again does not override the user's fold
    EXPECT_FALSE(c.isOpen());
}

TEST_F(FoldCards, AStoreThatCannotBeReadLeavesCardsClosedAndFolding)
{
    const QString broken = dir.filePath("broken.sqlite");
    {
        QFile f(broken);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // These bytes do not start with the header of an SQLite database, so the file exists but
        // cannot be read as one.
        f.write(QByteArray(4096, 'x'));
    }
    ZedazFolds::reset();
    KeyValueStore bad(broken);
    ZedazFolds::reset(&bad);
    std::unique_ptr<ZedazFoldCard> c(card("music.settings.library"));
    EXPECT_FALSE(c->isOpen());
    c->toggle();
    EXPECT_TRUE(c->isOpen());
    // The fold is known to ZedazFolds and not just to this card, so it holds for the session even
    // with such a store.
    EXPECT_TRUE(ZedazFolds::isOpen("music.settings.library"));
}

TEST_F(FoldCards, TheBodySlidesOpenAndShutOnTheScreen)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* body = new QLabel("A body of some height\nwith a second line\nand a third");
    auto* c = new ZedazFoldCard("slide", "folder", "Title", "Summary", body);
    layout->addWidget(c);
    layout->addStretch(1);
    window.resize(400, 500);
    window.show();
    // The heights below mean something only once the window is shown and its layout has run.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, 5000));
    const int closedHeight = c->height();
    EXPECT_FALSE(body->isVisible());

    c->toggle();
    // The body slides, so the full height arrives some time after the toggle and has to be waited
    // for.
    ASSERT_TRUE(test::waitUntil([&] { return c->height() >= closedHeight + body->sizeHint().height(); }, 3000));
    EXPECT_TRUE(body->isVisible());
    EXPECT_GE(body->height(), body->sizeHint().height()) << "the body is clipped, never squeezed";

    c->toggle();
    // The body must end up hidden, and not merely clipped to nothing, before the card is back at
    // its exact closed height.
    ASSERT_TRUE(test::waitUntil([&] { return !body->isVisible(); }, 3000));
    ASSERT_TRUE(test::waitUntil([&] { return c->height() == closedHeight; }, 3000));
}
