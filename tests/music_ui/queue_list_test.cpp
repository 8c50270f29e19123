// The queue list in the music page's Queue tab and in the queue sheet, on a real service over a
// temporary store and real audio files, driven as a user would: clicks on rows, their buttons
// and handles, the sort sheet and its small buttons, the banners on the window's overlay.
#include "page_test_support.h"

#include "empty_state.h"
#include "music_button.h"
#include "music_page.h"
#include "queue_list.h"
#include "zedaz_hints.h"
#include "queue_list_model.h"
#include "queue_sheet.h"
#include "zedaz_menu_sheet.h"
#include "zedaz_modal_route.h"

#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

// Readable failures for texts.
void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

using namespace zedaz;
using namespace zedaz::test;
using namespace std::chrono_literals;

namespace {

// Runs one QueueList widget in its two homes, the tab and the sheet, against a real player. A test
// first calls fourSongs() to fill and load the library, then gets a list from tabList(),
// sheetList() or a MusicPage, and starts a queue with playQueue(). Input is sent as mouse and key
// events to the list's viewport or buttons, and the outcome is read from the player's queue, from
// rowLook() and from the banner. The helpers that click and drag need a window that is shown and
// laid out.
class QueueListTest : public PageTest {
protected:
    // Stays null until fourSongs() runs, which is why TearDown tests it before stopping playback.
    MusicPlayer* player = nullptr;
    QList<Song> songs; // by title: Alpha, Bravo, Charlie, Delta

    // Four long songs, so none ends while a test runs.
    void fourSongs()
    {
        // The four files are copies of one fixture, so the file name is what sets them apart: "Bob
        // - Charlie" gives the artist Bob and the title Charlie.
        for (const char* name : {"Ann - Alpha", "Ann - Bravo", "Bob - Charlie", "Cy - Delta"})
            addSong(QStringLiteral("tone440-40s.mp3"), QString::fromLatin1(name) + QStringLiteral(".mp3"));
        player = &loadedPlayer();
        songs = player->views().arranged(player->views().musicSongs(), SongOrder::title, QString());
        ASSERT_EQ(songs.size(), 4);
    }

    void TearDown() override
    {
        for (auto* route : window.findChildren<ZedazModalRoute*>())
            route->close();
        // The player outlives the test, while the folder with its audio files is removed with the
        // fixture, so playback is stopped first.
        if (player)
            awaitVoid(player->stop());
        spin(50);
        PageTest::TearDown();
    }

    QueueList* tabList()
    {
        auto* list = new QueueList(*player, false, &window);
        list->setGeometry(0, 0, window.width(), window.height());
        window.show();
        // Visibility checks and clicks at row positions need a window that is really on screen.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        return list;
    }

    // The list of the queue sheet, once the sheet has opened.
    QueueList* sheetList()
    {
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        showQueue(&window, *player);
        QueueList* list = nullptr;
        waitUntil([&] {
            for (auto* candidate : window.findChildren<QueueList*>()) {
                // A MusicPage in the same window has a QueueList of its own. It sits in no modal
                // route and is passed over here. Progress 1.0 means the sheet has stopped moving,
                // so positions read afterwards hold. The result is null after a timeout, and
                // callers must check it.
                ZedazModalRoute* route = ZedazModalRoute::of(candidate);
                if (route && route->progress() == 1.0)
                    list = candidate;
            }
            return list != nullptr;
        }, 3000);
        return list;
    }

    QStringList order() const { return titles(player->queue().playOrder()); }

    static QWidget* viewport(QueueList* list) { return list->view()->viewport(); }
    static QPoint inViewport(QueueList* list, const QRect& inList)
    {
        // QueueList reports rectangles in its own coordinates, but the item view handles the mouse
        // on its viewport.
        return viewport(list)->mapFrom(list, inList.center());
    }

    static void clickRow(QueueList* list, int row)
    {
        const QRect rect = list->rowRect(row);
        // An empty rectangle means there is no such row on screen, and a click there would hit
        // something else.
        ASSERT_FALSE(rect.isEmpty());
        QTest::mouseClick(viewport(list), Qt::LeftButton, {},
                          viewport(list)->mapFrom(list, QPoint(rect.left() + 150, rect.center().y())));
    }

    // Drags a row by its handle onto another row.
    static void drag(QueueList* list, int from, int to)
    {
        QWidget* area = viewport(list);
        const QPoint start = inViewport(list, list->handleRect(from));
        // The pointer keeps the handle's x and moves only in y, straight up or down to the middle
        // of the target row.
        const QPoint end(start.x(), inViewport(list, list->rowRect(to)).y());
        QTest::mousePress(area, Qt::LeftButton, {}, start);
        const int steps = 6;
        // Moves in six equal parts, so the list sees a drag under way and not one jump: over 120
        // px it gets 20, 40 and so on up to 120, the last being the end point itself.
        for (int i = 1; i <= steps; ++i)
            QTest::mouseMove(area, start + (end - start) * i / steps);
        QTest::mouseRelease(area, Qt::LeftButton, {}, end);
    }

    // The tile of the open menu sheet with this label, once the sheet has opened.
    QWidget* sheetTile(const QString& label)
    {
        QWidget* found = nullptr;
        waitUntil([&] {
            // Cleared on each poll, so a tile from an earlier pass is not returned after its sheet
            // has gone.
            found = nullptr;
            for (auto* sheet : window.findChildren<ZedazMenuSheet*>()) {
                ZedazModalRoute* route = ZedazModalRoute::of(sheet);
                // A sheet that was just answered may still be fading out while the next one opens.
                // Its tiles carry the same labels, so closed and half-open sheets are skipped.
                if (!route || route->closed() || route->progress() < 1.0)
                    continue;
                for (QWidget* tile : sheet->tiles()) {
                    if (tile->accessibleName() == label)
                        found = tile;
                }
            }
            return found != nullptr;
        }, 3000);
        return found;
    }
};

} // namespace

TEST_F(QueueListTest, HeaderAndButtonsFollowThePosition)
{
    fourSongs();
    QueueList* list = tabList();
    const struct {
        int count;
        int at;
        const char* upNext;
        bool sortAndShuffle;
        bool clear;
    } cases[] = {
        {4, 0, "3 up next", true, true},
        {4, 2, "1 up next", true, true},
        {4, 3, "0 up next", true, false}, // the last song: nothing to clear
        {1, 0, "0 up next", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.upNext);
        // Each round replaces the whole queue under the same list widget. What comes up next is
        // count - index - 1: with 4 songs at index 2 that is 1.
        ASSERT_TRUE(awaitVoid(player->playQueue(songs.first(c.count), c.at)));
        EXPECT_EQ(list->title()->text(), QString::number(c.count) + QStringLiteral(" in the queue"));
        EXPECT_EQ(list->subtitle()->text(), QString::fromLatin1(c.upNext));
        EXPECT_EQ(list->sortButton()->isVisible(), c.sortAndShuffle);
        EXPECT_EQ(list->shuffleButton()->isVisible(), c.sortAndShuffle);
        EXPECT_EQ(list->clearButton()->isVisible(), c.clear);
        for (int row = 0; row < c.count; ++row) {
            const QueueList::RowLook look = list->rowLook(row);
            // Rows are numbered from 1 for display, while the queue's index counts from 0.
            EXPECT_EQ(look.number, row + 1);
            EXPECT_EQ(look.current, row == c.at);
            EXPECT_EQ(look.playing, row == c.at);
        }
    }
    // The service always has a current song while it has a queue; with none, every song
    // counts as coming up.
    EXPECT_EQ(QueueList::upNextText(3, -1), QStringLiteral("3 up next"));

    ASSERT_TRUE(awaitVoid(player->playQueue(songs, 1)));
    QTest::mouseClick(list->clearButton(), Qt::LeftButton);
    // With Bravo current at index 1, clearing takes out Charlie and Delta, but keeps the song
    // already played and the current one.
    EXPECT_EQ(order(), QStringList({"Alpha", "Bravo"}));
    EXPECT_EQ(list->subtitle()->text(), QStringLiteral("0 up next"));
    EXPECT_FALSE(list->clearButton()->isVisible());
}

TEST_F(QueueListTest, SearchDimsRowsThatDoNotMatchAndTheyStillPlay)
{
    fourSongs();
    ASSERT_TRUE(awaitVoid(player->playQueue(songs, 0)));
    // Created on the stack after the window it is parented to, so it is destroyed first, at the
    // end of the test body.
    MusicPage page(*player, &window);
    page.setGeometry(0, 0, window.width(), window.height());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QueueList* list = page.queue();
    ASSERT_TRUE(list->isVisible());

    const struct {
        const char* query;
        std::array<bool, 4> dimmed; // Ann Alpha, Ann Bravo, Bob Charlie, Cy Delta
    } cases[] = {
        {"  ANN ", {false, false, true, true}}, // artist, trimmed, any case
        {"charl", {true, true, false, true}},   // title
        {"   ", {false, false, false, false}},
        {"zzz", {true, true, true, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        // The rows are checked right after the text is set, without waiting, so the search has to
        // take effect at once.
        page.searchField()->setText(QString::fromLatin1(c.query));
        for (int row = 0; row < 4; ++row)
            EXPECT_EQ(list->rowLook(row).dimmed, c.dimmed[row]) << "row " << row;
    }

    // The last query, "zzz", is still in the field and dims every row, so this click lands on a
    // dimmed row.
    clickRow(list, 2);
    ASSERT_TRUE(waitUntil([&] { return player->queue().index() == 2 && player->playback().playing(); }, 5000));
    EXPECT_EQ(player->queue().current()->title(), QStringLiteral("Charlie"));
    EXPECT_TRUE(list->rowLook(2).current);
}

TEST_F(QueueListTest, TheSameSongQueuedTwiceHasTwoRows)
{
    fourSongs();
    QueueList* list = tabList();
    ASSERT_TRUE(awaitVoid(player->playQueue({songs[0], songs[1]}, 0)));
    ASSERT_TRUE(awaitVoid(player->addToQueue(songs[1])));
    ASSERT_EQ(list->model()->rowCount(), 3);
    EXPECT_EQ(list->rowLook(1).title, QStringLiteral("Bravo"));
    EXPECT_EQ(list->rowLook(2).title, QStringLiteral("Bravo"));
    EXPECT_EQ(list->rowLook(2).number, 3);

    // Rows 1 and 2 hold the same song, so removal has to go by position; going by song would take
    // out both and leave one row.
    QTest::mouseClick(viewport(list), Qt::LeftButton, {}, inViewport(list, list->removeRect(1)));
    ASSERT_TRUE(waitUntil([&] { return list->model()->rowCount() == 2; }, 3000));
    EXPECT_EQ(order(), QStringList({"Alpha", "Bravo"}));
    EXPECT_EQ(player->queue().index(), 0);
    EXPECT_TRUE(player->playback().playing());

    // From the keyboard: Enter plays the focused row, Delete takes it out.
    list->view()->setFocus();
    // Making a row current in the view only moves the keyboard focus; the player changes song when
    // Enter arrives.
    list->view()->setCurrentIndex(list->model()->index(1, 0));
    QTest::keyClick(list->view(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return player->queue().index() == 1; }, 3000));
    list->view()->setCurrentIndex(list->model()->index(0, 0));
    // The removed row lies before the current song, so the queue's index drops from 1 to 0 while
    // Bravo stays current.
    QTest::keyClick(list->view(), Qt::Key_Delete);
    ASSERT_TRUE(waitUntil([&] { return list->model()->rowCount() == 1; }, 3000));
    EXPECT_EQ(order(), QStringList({"Bravo"}));
    EXPECT_EQ(player->queue().index(), 0);
}

TEST_F(QueueListTest, DraggingTheCurrentSongInTheSheetKeepsItCurrent)
{
    fourSongs();
    ASSERT_TRUE(awaitVoid(player->playQueue(songs, 1)));
    QueueList* list = sheetList();
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(list->inSheet());
    ZedazModalRoute* sheet = ZedazModalRoute::of(list);

    // Downwards from the handle: the row moves, the sheet stays where it is.
    drag(list, 1, 3);
    // Bravo leaves row 1 and lands on row 3, so Charlie and Delta each move up by one. The index
    // follows it from 1 to 3 and playback goes on.
    EXPECT_EQ(order(), QStringList({"Alpha", "Charlie", "Delta", "Bravo"}));
    EXPECT_EQ(player->queue().index(), 3);
    EXPECT_TRUE(player->playback().playing());
    EXPECT_TRUE(list->rowLook(3).current);
    EXPECT_EQ(list->rowLook(3).title, QStringLiteral("Bravo"));
    EXPECT_FALSE(list->rowLook(1).current);
    EXPECT_FALSE(sheet->closed());

    // Upwards, a row that is not current; the current one shifts down with it.
    drag(list, 2, 0);
    // Delta goes from row 2 to row 0, both above the current song, so Bravo keeps index 3.
    EXPECT_EQ(order(), QStringList({"Delta", "Alpha", "Charlie", "Bravo"}));
    EXPECT_EQ(player->queue().index(), 3);

    // A drag that comes back to its row moves nothing.
    drag(list, 1, 1);
    EXPECT_EQ(order(), QStringList({"Delta", "Alpha", "Charlie", "Bravo"}));

    // The sheet's list is only as tall as its rows.
    const int fourRows = list->view()->height();
    ASSERT_TRUE(awaitVoid(player->removeFromQueue(0)));
    ASSERT_TRUE(waitUntil([&] { return list->view()->height() < fourRows; }, 3000));
    // Rows are equally tall, so losing one of four shortens the list by exactly one row height.
    EXPECT_EQ(list->view()->height(), fourRows - list->rowRect(0).height());
}

TEST_F(QueueListTest, ReverseAndSortReportTheirResult)
{
    fourSongs();
    QueueList* list = tabList();
    ASSERT_TRUE(awaitVoid(player->playQueue(songs, 1)));

    QTest::mouseClick(list->sortButton(), Qt::LeftButton);
    // The tile is fetched after the sheet has opened, and each use of the sort button opens a new
    // sheet, so tiles are not kept from one step to the next.
    QWidget* reverse = sheetTile(QStringLiteral("Reverse the queue"));
    ASSERT_NE(reverse, nullptr);
    QTest::mouseClick(reverse, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return banner() == QStringLiteral("Queue reversed."); }, 3000));
    EXPECT_EQ(order(), QStringList({"Delta", "Charlie", "Bravo", "Alpha"}));
    // Reversing moves Bravo from index 1 to index 2, and it must remain the current song there.
    EXPECT_EQ(player->queue().current()->title(), QStringLiteral("Bravo"));
    EXPECT_TRUE(player->playback().playing());
    EXPECT_TRUE(list->rowLook(2).current);

    // The second small button of an order sorts the other way round.
    QTest::mouseClick(list->sortButton(), Qt::LeftButton);
    QWidget* byName = sheetTile(QStringLiteral("Song name"));
    ASSERT_NE(byName, nullptr);
    MusicButton* zToA = nullptr;
    for (auto* button : byName->findChildren<MusicButton*>()) {
        if (button->text() == QStringLiteral("Z \u2192 A"))
            zToA = button;
    }
    ASSERT_NE(zToA, nullptr);
    QTest::mouseClick(zToA, Qt::LeftButton);
    // The queue was already in this order after the reversal, so the order alone would not show
    // that a sort ran; the banner does.
    ASSERT_TRUE(waitUntil([&] { return banner() == QStringLiteral("Queue sorted by song name: Z \u2192 A."); }, 3000));
    EXPECT_EQ(order(), QStringList({"Delta", "Charlie", "Bravo", "Alpha"}));

    // Tapping the tile outside its buttons takes the plain direction.
    QTest::mouseClick(list->sortButton(), Qt::LeftButton);
    QWidget* byArtist = sheetTile(QStringLiteral("Artist"));
    ASSERT_NE(byArtist, nullptr);
    // The point lies 20 px from the left edge at half height, clear of the small direction buttons
    // that would choose an order themselves.
    QTest::mouseClick(byArtist, Qt::LeftButton, {}, QPoint(20, byArtist->height() / 2));
    ASSERT_TRUE(waitUntil([&] { return banner() == QStringLiteral("Queue sorted by artist: A \u2192 Z."); }, 3000));
    // Alpha and Bravo share the artist Ann. Before this sort Bravo stood ahead of Alpha, so
    // keeping the old order for equal artists would fail here.
    EXPECT_EQ(order(), QStringList({"Alpha", "Bravo", "Charlie", "Delta"}));
    EXPECT_EQ(player->queue().current()->title(), QStringLiteral("Bravo"));
}

TEST_F(QueueListTest, AnEmptyQueueOffersSongsOnlyInTheTab)
{
    fourSongs();
    MusicPage page(*player, &window);
    page.setGeometry(0, 0, window.width(), window.height());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_EQ(page.currentTab(), MusicPage::queueTab);
    // Songs are loaded but playQueue() was not called, so the queue is empty and the tab shows its
    // empty state.
    EmptyState* empty = page.shownEmptyState(MusicPage::queueTab);
    ASSERT_NE(empty, nullptr);
    ASSERT_NE(empty->action(), nullptr);
    EXPECT_EQ(empty->action()->text(), QStringLiteral("Go to Songs"));
    QTest::mouseClick(empty->action(), Qt::LeftButton);
    EXPECT_EQ(page.currentTab(), MusicPage::songsTab);

    // The page's own queue list is still in the window, now behind the Songs tab; the helper
    // returns the one in the sheet.
    QueueList* list = sheetList();
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->emptyState()->isVisible());
    // The sheet gives the same text as the tab but has no button to the Songs tab.
    EXPECT_EQ(list->emptyState()->action(), nullptr);
    EXPECT_EQ(list->emptyState()->text(), page.queue()->emptyState()->text());
}

TEST_F(QueueListTest, PositionTicksDoNotResetTheRows)
{
    fourSongs();
    QueueList* list = tabList();
    ASSERT_TRUE(awaitVoid(player->playQueue(songs, 0)));
    // The spies are attached after playQueue(), so the reset caused by filling the queue is not
    // counted.
    QSignalSpy resets(list->model(), &QAbstractItemModel::modelReset);
    QSignalSpy ticks(player, &MusicPlayer::positionChanged);
    // Asks for several ticks and a position past zero, so that playback has really moved on before
    // resets are counted.
    ASSERT_TRUE(waitUntil([&] { return ticks.count() >= 3 && player->playback().position() > 0ms; }, 5000));
    ASSERT_TRUE(awaitVoid(player->toggle()));
    // Pausing changes the look of the row through its playing mark alone; the song stays current
    // and the rows are not rebuilt.
    EXPECT_FALSE(list->rowLook(0).playing);
    EXPECT_TRUE(list->rowLook(0).current);
    EXPECT_EQ(resets.count(), 0);

    player->moveInQueue(3, 1);
    // A change of order does reset the model, once, which also shows that the spy would have
    // caught a reset during the ticks. Delta moves from row 3 to row 1.
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(list->rowLook(1).title, QStringLiteral("Delta"));
}

TEST_F(QueueListTest, AMoveFarDownALongQueueKeepsTheRowsInView)
{
    fourSongs();
    QList<Song> many;
    // Sixty rows are more than the window can show, so the list scrolls. Row i holds songs[i % 4],
    // which lets the expected titles be worked out from the row number.
    for (int i = 0; i < 60; ++i)
        many.append(songs[i % 4]);
    ASSERT_TRUE(awaitVoid(player->playQueue(many, 0)));
    QueueList* list = tabList();
    QScrollBar* bar = list->view()->verticalScrollBar();
    bar->setValue(bar->maximum() / 2);
    const int scrolled = bar->value();
    // The row at the viewport's top edge, possibly cut off. The drag starts one row further down,
    // and its target is two rows below that, so both ends are in view.
    const int first = list->view()->indexAt(QPoint(0, 0)).row();
    ASSERT_GT(first, 10);

    drag(list, first + 1, first + 3);
    // With first = 20, rows 21 to 23 hold Bravo, Charlie and Delta, and the move turns them into
    // Charlie, Delta and Bravo.
    EXPECT_EQ(titles(player->queue().playOrder().mid(first + 1, 3)),
              titles({songs[(first + 2) % 4], songs[(first + 3) % 4], songs[(first + 1) % 4]}));
    // A move resets the model, and the scroll position has to survive that.
    EXPECT_EQ(bar->value(), scrolled);
}

TEST_F(QueueListTest, TheRowButtonsAndHandlesTakePartInTheHints)
{
    fourSongs();
    QueueList* list = tabList();
    ASSERT_TRUE(awaitVoid(player->playQueue(songs, 0)));
    ASSERT_TRUE(waitUntil([&] { return list->model()->rowCount() == 4; }, 3000));
    const QList<Hint> hints = ZedazHints::find(list);
    // Hints are given in window coordinates and the row rectangles in the list's, so they are
    // shifted before comparing. The list sits at the window's corner here, which makes the shift
    // zero, but the comparison would hold elsewhere too.
    const QPoint offset = list->mapTo(&window, QPoint());
    for (int row = 0; row < 4; ++row) {
        SCOPED_TRACE(row);
        // A Hint matches by both its text and its rectangle, so each row must contribute its own
        // remove button and handle at the right place.
        EXPECT_TRUE(hints.contains(Hint{QStringLiteral("Take out of the queue"), QRectF(list->removeRect(row).translated(offset))}));
        EXPECT_TRUE(hints.contains(Hint{QStringLiteral("Drag to move"), QRectF(list->handleRect(row).translated(offset))}));
    }
}
