// The painted buttons of the song, queue and playlist rows on a real music page over a real
// service: their hit areas follow the rows through window resizes, and their tooltips open
// above them when there is room.
#include "page_test_support.h"

#include "music_page.h"
#include "nav_stack.h"
#include "playlist_page.h"
#include "queue_list.h"
#include "song_list.h"
#include "video_list.h"
#include "zedaz_modal_route.h"

#include <QApplication>
#include <QHelpEvent>
#include <QLineEdit>
#include <QListView>
#include <QScrollBar>
#include <QTest>
#include <QToolTip>
#include <QVBoxLayout>

using namespace zedaz;
using namespace zedaz::test;

namespace {

// A painted row button: 40 pixels square, the last 8 pixels from the row's end, star, minus
// and plus from left to right (remove, then the handle in the queue).
constexpr int buttonEdge = 40;
constexpr int endPadding = 8;

// Clicks are aimed from the painted look alone through paintedButton(), then compared with the
// rectangles the lists report, so a list whose idea of its rows lags behind a resize fails the
// test.
class RowButtonsTest : public PageTest {
protected:
    MusicPlayer* music = nullptr;
    NavStack* stack = nullptr;
    MusicPage* page = nullptr;

    // The files are in place before loadedPlayer() is called. If the last assertion fails, the
    // test's body is skipped, but TearDown still runs.
    void SetUp() override
    {
        PageTest::SetUp();
        for (const char* name : {"Ann - Alpha", "Ann - Bravo", "Bob - Charlie"})
            addSong(QStringLiteral("tone440-40s.mp3"), QString::fromLatin1(name) + QStringLiteral(".mp3"));
        addSong(QStringLiteral("tone440-40s.mp3"),
                QStringLiteral("Ann - A very long title that goes on and on past the end of any row of the list "
                               "however wide the window is made.mp3"));
        music = &loadedPlayer();

        // The page fills the window as in the program, so a resize of the window reaches it.
        auto* column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        stack = new NavStack(nullptr);
        column->addWidget(stack);
        page = new MusicPage(*music);
        stack->pushWidget(page, {QStringLiteral("music"), {}});
        window.resize(1280, 720);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // Sheets are closed and the music stopped before the base class tears down; the short spin
    // lets pending events run while the page still exists. `music` stays null until SetUp has its
    // player, hence the check.
    void TearDown() override
    {
        for (auto* route : window.findChildren<ZedazModalRoute*>())
            route->close();
        if (music)
            awaitVoid(music->stop());
        spin(50);
        PageTest::TearDown();
    }

    // Narrows the window and lets the layouts settle.
    void narrow(int width)
    {
        // Despite the name this also widens: the tests pass 700, 1280 and 480 in turn. A failed
        // assertion here ends only this helper, not the test that called it.
        window.resize(width, 720);
        ASSERT_TRUE(waitUntil([&] { return page->width() == width; }));
        spin(50);
    }

    // Where a row's n-th button from the end is painted, by the look alone: at the visible
    // end of the row, whatever the list believes about its rows.
    static QPoint paintedButton(QListView* view, int row, int fromEnd)
    {
        // With a viewport 700 pixels wide, the star (fromEnd 2) has its right edge at 700 - 8 - 80
        // = 612 and its centre at 592. Row 1 unscrolled is centred at 72 + 36 = 108.
        const int rowHeight = 72;
        const int right = view->viewport()->width() - endPadding - fromEnd * buttonEdge;
        return {right - buttonEdge / 2, row * rowHeight + rowHeight / 2 - view->verticalScrollBar()->value()};
    }

    static void click(QListView* view, const QPoint& point)
    {
        // The pointer is moved onto the spot first, so the row sees it arrive as it would before a
        // user's click.
        QTest::mouseMove(view->viewport(), point);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, point);
    }
};

} // namespace

TEST_F(RowButtonsTest, AfterNarrowingTheWindowAStarMarksItsSongAndNeverPlaysIt)
{
    page->setCurrentTab(MusicPage::songsTab);
    spin(100); // the rows are laid out at 1280 pixels before the search
    page->searchField()->setText(QStringLiteral("ann"));
    spin(100);
    SongList* list = page->songList(MusicPage::songsTab);
    // The search leaves the three songs by Ann; Bob's drops out.
    ASSERT_EQ(titles(list->songs()).size(), 3);
    ASSERT_TRUE(waitUntil([&] { return list->view()->viewport()->width() > 1200; }));

    // The widths shrink, grow back and then shrink further than before, so hit areas left over
    // from either direction of resize would be caught.
    for (int width : {700, 1280, 480}) {
        SCOPED_TRACE(width);
        narrow(width);
        QListView* view = list->view();
        for (int row : {0, 2}) { // a short title and the very long one
            const Song song = list->songs().at(row);
            // The mark is compared with its previous state because it flips at each width: a song
            // that starts unmarked goes on, off and on again over the three rounds.
            const bool before = music->library().isFavourite(song);
            click(view, paintedButton(view, row, 2));
            ASSERT_TRUE(waitUntil([&] { return music->library().isFavourite(song) != before; }, 2000)) << "row " << row;
            // Nothing has been queued in this test, so a current song could only come from the
            // click reaching the row.
            EXPECT_FALSE(music->queue().current().has_value()) << "a click on the star played row " << row;
            // The list's own idea of the star agrees with where it is painted.
            const QRect star = list->buttonRect(row, SongButton::star);
            // buttonRect() answers in the list's coordinates while the painted point is in the
            // viewport's, so the point is mapped before the two are compared.
            EXPECT_TRUE(star.contains(view->viewport()->mapTo(list, paintedButton(view, row, 2))));
        }
    }
}

TEST_F(RowButtonsTest, AfterNarrowingTheWindowAQueueRowsButtonTakesItOutAndNeverJumps)
{
    const QList<Song> songs = music->views().arranged(music->views().musicSongs(), SongOrder::title, QString());
    ASSERT_TRUE(awaitVoid(music->playQueue(songs, 0)));
    // The queue is paused on its first song. A click that jumped to row 1 would then change the
    // current song or start playback, and the checks below look for both.
    ASSERT_TRUE(awaitVoid(music->toggle()));
    ASSERT_FALSE(music->playback().playing());
    page->setCurrentTab(MusicPage::queueTab);
    QListView* view = page->queue()->view();
    ASSERT_TRUE(waitUntil([&] { return view->viewport()->width() > 1200; }));
    spin(100);

    for (int width : {700, 1280, 480}) {
        SCOPED_TRACE(width);
        narrow(width);
        // Each round takes out one entry, so the size is read afresh. The four songs from SetUp
        // leave a row 1 to click in all three rounds, and a row 0 whose button can still be
        // checked after the last.
        const int before = music->queue().playOrder().size();
        click(view, paintedButton(view, 1, 1)); // "Take out of the queue"
        ASSERT_TRUE(waitUntil([&] { return music->queue().playOrder().size() == before - 1; }, 2000));
        EXPECT_EQ(music->queue().current()->id(), songs.at(0).id()) << "a click on the button jumped to its row";
        EXPECT_FALSE(music->playback().playing());
        const QRect remove = page->queue()->removeRect(0);
        EXPECT_TRUE(remove.contains(view->viewport()->mapTo(page->queue(), paintedButton(view, 0, 1))));
    }
}

TEST_F(RowButtonsTest, AfterNarrowingTheWindowAPlaylistRowsStarMarksItsSong)
{
    const QList<Song> songs = music->views().arranged(music->views().musicSongs(), SongOrder::title, QString());
    for (const Song& song : songs)
        ASSERT_TRUE(awaitVoid(music->addToPlaylist(QStringLiteral("Road"), song)));
    PlaylistPage::open(page, *music, QStringLiteral("Road"));
    PlaylistPage* playlist = nullptr;
    // The condition also fetches the page: the cast gives null until the top of the stack is a
    // PlaylistPage, so the wait ends with `playlist` set.
    ASSERT_TRUE(waitUntil([&] { return stack->top() && (playlist = qobject_cast<PlaylistPage*>(stack->top()->widget())); }));
    QListView* view = playlist->songList()->view();
    ASSERT_TRUE(waitUntil([&] { return view->isVisible() && view->viewport()->width() > 1200; }));
    spin(100);

    for (int width : {700, 1280, 480}) {
        SCOPED_TRACE(width);
        window.resize(width, 720);
        // narrow() waits for the music page's width, but the playlist page is on top here, so its
        // own width is awaited instead.
        ASSERT_TRUE(waitUntil([&] { return playlist->width() == width; }));
        spin(50);
        // Row 3 is the last of the four songs, centred at 3 * 72 + 36 = 252 pixels, so an error in
        // the row height would add up by then.
        const Song song = playlist->songList()->songs().at(3);
        const bool before = music->library().isFavourite(song);
        click(view, paintedButton(view, 3, 2));
        ASSERT_TRUE(waitUntil([&] { return music->library().isFavourite(song) != before; }, 2000));
        EXPECT_FALSE(music->queue().current().has_value()) << "a click on the star played its row";
    }
}

TEST_F(RowButtonsTest, ARowButtonsTooltipOpensAboveItWhenThereIsRoom)
{
    addSong(QStringLiteral("video-2s-320x180.mp4"), QStringLiteral("Clip - Beach.mp4"));
    // The video was added after the first load, so the library is loaded again to list it.
    ASSERT_TRUE(awaitVoid(music->load()));
    const QList<Song> songs = music->views().arranged(music->views().musicSongs(), SongOrder::title, QString());
    ASSERT_TRUE(awaitVoid(music->playQueue(songs, 0)));
    ASSERT_TRUE(awaitVoid(music->toggle()));
    // Qt's tooltip window is a private class, so it can only be recognised by its class name among
    // the top-level widgets.
    const auto shownTip = [] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->inherits("QTipLabel") && top->isVisible())
                return top;
        // The cast gives both returns of the lambda the same type; a bare nullptr would not
        // compile here.
        return static_cast<QWidget*>(nullptr);
    };
    const struct {
        const char* name;
        MusicPage::Tab tab;
        // Counts buttons from the row's end, so the same kind of button can have different
        // numbers: minus is 1 in a song row, which has plus after it, but 0 in a video row.
        int fromEnd;
        QString tip;
    } cases[] = {
        {"star", MusicPage::songsTab, 2, "Add to favorites"},
        {"minus", MusicPage::songsTab, 1, "Move, remove or delete"},
        {"plus", MusicPage::songsTab, 0, "Add to queue or playlist"},
        {"take out", MusicPage::queueTab, 1, "Take out of the queue"},
        {"handle", MusicPage::queueTab, 0, "Drag to move"},
        {"a video's minus", MusicPage::videosTab, 0, "Move, remove or delete"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        page->setCurrentTab(c.tab);
        QListView* view = c.tab == MusicPage::queueTab    ? page->queue()->view()
                          : c.tab == MusicPage::videosTab ? page->videoList()->view()
                                                          : page->songList(c.tab)->view();
        ASSERT_TRUE(waitUntil([&] { return view->isVisible(); }));
        spin(50);
        const QPoint at = paintedButton(view, 0, c.fromEnd);
        const QPoint global = view->viewport()->mapToGlobal(at);
        ASSERT_GT(global.y(), 150) << "the first row leaves room above for a tooltip";
        // The help event is sent straight to the viewport, which skips the hover delay and fixes
        // the exact point asked about.
        QHelpEvent help(QEvent::ToolTip, at, global);
        QCoreApplication::sendEvent(view->viewport(), &help);
        EXPECT_EQ(QToolTip::text(), c.tip);
        QWidget* tip = shownTip();
        ASSERT_NE(tip, nullptr);
        // The button's top edge is half of its 40 pixels above its centre: for a centre at y 300
        // the tooltip must end above 280.
        EXPECT_LT(tip->geometry().bottom(), global.y() - buttonEdge / 2) << "the tooltip covers or sits below its button";
        QToolTip::hideText();
        // hideText() does not take the label away at once. Without this wait the next case could
        // find the old tooltip and measure that.
        ASSERT_TRUE(waitUntil([&] { return !shownTip(); }));
    }
}

TEST_F(RowButtonsTest, AfterNarrowingTheWindowAVideoRowsMinusOpensItsSheetAndNeverPlaysIt)
{
    addSong(QStringLiteral("video-2s-320x180.mp4"), QStringLiteral("Clip - Beach.mp4"));
    ASSERT_TRUE(awaitVoid(music->load()));
    page->setCurrentTab(MusicPage::videosTab);
    VideoList* list = page->videoList();
    QListView* view = list->view();
    ASSERT_TRUE(waitUntil([&] { return list->videos().size() == 1 && view->viewport()->width() > 1200; }));
    spin(100);
    // Opening the video would put another widget on top of the stack, so this one is remembered
    // for comparison after each click.
    QWidget* shown = stack->top()->widget();

    for (int width : {700, 1280, 480}) {
        SCOPED_TRACE(width);
        narrow(width);
        click(view, paintedButton(view, 0, 0));
        ZedazModalRoute* sheet = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (sheet = window.findChild<ZedazModalRoute*>()) != nullptr; }, 2000))
            << "a click on the minus opened no sheet";
        EXPECT_EQ(stack->top()->widget(), shown) << "a click on the minus opened the video";
        sheet->close();
        // The wait is for the route object to be gone, not merely closed; otherwise the next
        // round's findChild() could return the old sheet and pass without a new one opening.
        ASSERT_TRUE(waitUntil([&] { return window.findChild<ZedazModalRoute*>() == nullptr; }, 2000));
        EXPECT_TRUE(list->minusRect(0).contains(view->viewport()->mapTo(list, paintedButton(view, 0, 0))));
    }
}
