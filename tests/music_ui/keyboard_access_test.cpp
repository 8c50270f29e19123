// The music page from the keyboard alone, on a real service over real files: Tab walks the
// page in reading order with the focus ring on every stop in both themes (the Songs, Queue and
// Playlists tabs); the order chips move with Left and Right; a song is favourited, its minus
// sheet opened and the song played, and a queue row moved, without the pointer; the painted
// row buttons are announced to the accessibility layer as buttons named by their tooltips.
#include "page_test_support.h"

#include "focus_ring.h"
#include "music_page.h"
#include "nav_stack.h"
#include "order_chips.h"
#include "queue_list.h"
#include "row_focus.h"
#include "song_list.h"
#include "theme.h"
#include "zedaz_menu_sheet.h"
#include "zedaz_modal_route.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QShortcut>
#include <QTabBar>
#include <QTest>
#include <QToolTip>
#include <QVBoxLayout>

// Readable failures for texts.
void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

using namespace zedaz;
using namespace zedaz::test;

namespace {

QString nameOf(QWidget* widget);

class KeyboardAccessTest : public PageTest {
protected:
    MusicPlayer* music = nullptr;
    MusicPage* page = nullptr;
    QList<Song> songs; // by title: Alpha, Bravo, Charlie

    void SetUp() override
    {
        PageTest::SetUp();
        for (const char* name : {"Ann - Alpha", "Ann - Bravo", "Bob - Charlie"})
            addSong(QStringLiteral("tone440-40s.mp3"), QString::fromLatin1(name) + QStringLiteral(".mp3"));
        music = &loadedPlayer();
        songs = music->arranged(music->musicSongs(), SongOrder::title, QString());
        ASSERT_EQ(titles(songs), QStringList({"Alpha", "Bravo", "Charlie"}));

        auto* column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        auto* stack = new NavStack(nullptr);
        column->addWidget(stack);
        page = new MusicPage(*music);
        stack->pushWidget(page, {QStringLiteral("music"), {}});
        page->setCurrentTab(MusicPage::songsTab);
        window.resize(1280, 720);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QApplication::setActiveWindow(&window);
    }

    void TearDown() override
    {
        for (auto* route : window.findChildren<ZedazModalRoute*>())
            route->close();
        if (music)
            awaitVoid(music->stop());
        spin(50);
        PageTest::TearDown();
    }

    static void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWidget* target = QApplication::focusWidget();
        ASSERT_NE(target, nullptr);
        QTest::keyClick(target, Qt::Key(key), modifiers);
    }

    // How many pixels of a widget's box (and 2 pixels around it) are near the focus ring's
    // colour in `shot` of the window and were not in `before`.
    int ringPixels(const QImage& before, const QImage& shot, const QWidget* widget) const
    {
        const QRect box = QRect(widget->mapTo(&window, QPoint()), widget->size()).adjusted(-2, -2, 2, 2)
                              .intersected(shot.rect());
        const QColor ring = FocusRing::color();
        const auto near = [&](QColor c) {
            return qAbs(c.red() - ring.red()) + qAbs(c.green() - ring.green()) + qAbs(c.blue() - ring.blue()) < 60;
        };
        int count = 0;
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x)
                count += near(shot.pixelColor(x, y)) && shot.pixel(x, y) != before.pixel(x, y);
        return count;
    }

    // Tabs once round the page from its first stop: each Tab reaches the next stop, and each
    // stop shows the focus ring against `before` (the window with no focus).
    void walkWithRing(const QList<QWidget*>& stops)
    {
        ASSERT_FALSE(stops.isEmpty());
        if (QWidget* focused = QApplication::focusWidget())
            focused->clearFocus();
        spin(50);
        const QImage before = window.grab().toImage();
        stops.first()->setFocus(Qt::TabFocusReason);
        for (int i = 0; i <= stops.size(); ++i) {
            QWidget* expected = stops.at(i % stops.size());
            ASSERT_EQ(QApplication::focusWidget(), expected) << "stop " << i << " " << qPrintable(nameOf(expected));
            spin(20);
            EXPECT_GT(ringPixels(before, window.grab().toImage(), expected), 40)
                << "no visible focus on " << qPrintable(nameOf(expected)) << " (" << expected->metaObject()->className() << ")";
            key(Qt::Key_Tab);
        }
    }

    // Waits for the minus sheet to open and gives its tile labels.
    QStringList openSheetTiles()
    {
        QStringList labels;
        waitUntil([&] {
            labels.clear();
            for (auto* sheet : window.findChildren<ZedazMenuSheet*>()) {
                ZedazModalRoute* route = ZedazModalRoute::of(sheet);
                if (!route || route->closed() || route->progress() < 1.0)
                    continue;
                for (QWidget* tile : sheet->tiles())
                    labels.append(tile->accessibleName());
            }
            return !labels.isEmpty();
        }, 3000);
        return labels;
    }

    void closeSheets()
    {
        for (auto* route : window.findChildren<ZedazModalRoute*>())
            route->close();
        waitUntil([&] {
            for (auto* route : window.findChildren<ZedazModalRoute*>())
                if (!route->closed())
                    return false;
            return true;
        }, 3000);
        spin(300);
    }
};

QString nameOf(QWidget* widget)
{
    if (!widget)
        return QStringLiteral("nothing");
    if (qobject_cast<QTabBar*>(widget))
        return QStringLiteral("tabs");
    if (!widget->accessibleName().isEmpty())
        return widget->accessibleName();
    return widget->objectName();
}

} // namespace

TEST_F(KeyboardAccessTest, TabWalksThePageInReadingOrderWithTheRingOnEveryStopInBothThemes)
{
    ASSERT_TRUE(awaitVoid(music->playQueue(songs, 0)));
    ASSERT_TRUE(awaitVoid(music->toggle())); // paused: the bar holds still between shots
    spin(100);

    for (bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        AppTheme::instance().apply(*qApp, dark ? AppTheme::dark() : AppTheme::light());
        spin(50);
        const QList<QWidget*> stops = page->tabStops();
        QStringList names;
        for (QWidget* stop : stops)
            names.append(nameOf(stop));
        EXPECT_EQ(names, QStringList({"tabs", "Add music files", "Music settings", "Show hints", "musicSearch",
                                      "Song name", "songList", "Position", "Back 5 seconds", "Previous", "Play",
                                      "Next", "On 5 seconds", "Next song, never stop. Tap to change", "Share",
                                      "Open the player"}))
            << "one stop for the chips, none for the strip around them";

        if (QWidget* focused = QApplication::focusWidget())
            focused->clearFocus();
        spin(50);
        const QImage before = window.grab().toImage();
        // The window's first Tab lands on the tab strip.
        QTest::keyClick(&window, Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), stops.first());
        for (int i = 0; i <= stops.size(); ++i) {
            QWidget* expected = stops.at(i % stops.size());
            ASSERT_EQ(QApplication::focusWidget(), expected) << "stop " << i << " " << qPrintable(names.value(i % stops.size()));
            spin(20);
            const QImage shot = window.grab().toImage();
            EXPECT_GT(ringPixels(before, shot, expected), 40) << "no visible focus on " << qPrintable(nameOf(expected));
            key(Qt::Key_Tab);
        }
        // Backtab walks back the same way.
        ASSERT_EQ(QApplication::focusWidget(), stops.at(1));
        key(Qt::Key_Backtab);
        EXPECT_EQ(QApplication::focusWidget(), stops.first());
        key(Qt::Key_Backtab);
        EXPECT_EQ(QApplication::focusWidget(), stops.last());
    }
    AppTheme::instance().apply(*qApp, AppTheme::light());
}

TEST_F(KeyboardAccessTest, TheQueueAndPlaylistsTabsShowTheRingOnEveryStop)
{
    ASSERT_TRUE(awaitVoid(music->playQueue(songs, 0)));
    ASSERT_TRUE(awaitVoid(music->toggle()));
    ASSERT_TRUE(awaitVoid(music->addToPlaylist(QStringLiteral("Road"), songs.at(0))));
    spin(100);

    page->setCurrentTab(MusicPage::queueTab);
    spin(50);
    QStringList names;
    for (QWidget* stop : page->tabStops())
        names.append(nameOf(stop));
    EXPECT_TRUE(names.contains("Shuffle") || names.contains("Clear up next")) << qPrintable(names.join(u'|'));
    walkWithRing(page->tabStops());

    page->setCurrentTab(MusicPage::playlistsTab);
    spin(50);
    names.clear();
    for (QWidget* stop : page->tabStops())
        names.append(nameOf(stop));
    EXPECT_TRUE(names.contains("Road")) << qPrintable(names.join(u'|'));
    walkWithRing(page->tabStops());
}

TEST_F(KeyboardAccessTest, OrderChipsMoveWithLeftAndRightAndChooseWithSpaceOrEnter)
{
    OrderChips* chips = page->orderChips();
    chips->chip(SongOrder::title)->setFocus(Qt::TabFocusReason);
    key(Qt::Key_Right);
    EXPECT_EQ(QApplication::focusWidget(), chips->chip(SongOrder::artist));
    EXPECT_EQ(page->order(), SongOrder::title) << "moving does not choose";
    key(Qt::Key_Right);
    key(Qt::Key_Space);
    EXPECT_EQ(page->order(), SongOrder::album);
    key(Qt::Key_Left);
    key(Qt::Key_Left);
    key(Qt::Key_Left); // stays on the first chip
    EXPECT_EQ(QApplication::focusWidget(), chips->chip(SongOrder::title));
    key(Qt::Key_Return);
    EXPECT_EQ(page->order(), SongOrder::title);

    // Leaving the row and coming back lands on the chosen chip.
    key(Qt::Key_Right);
    key(Qt::Key_Tab);
    key(Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), chips->chip(SongOrder::title));
}

TEST_F(KeyboardAccessTest, KeyboardOnlyFavouriteASongOpenItsMinusSheetAndPlayIt)
{
    QAccessible::setActive(true);
    // A window-wide Space shortcut does not take Space from the focused list.
    int spaceShortcuts = 0;
    auto* space = new QShortcut(QKeySequence(Qt::Key_Space), &window);
    QObject::connect(space, &QShortcut::activated, [&] { ++spaceShortcuts; });
    SongList* list = page->songList(MusicPage::songsTab);
    QListView* view = list->view();
    // Tab from the search field reaches the chips, then the list.
    page->searchField()->setFocus(Qt::TabFocusReason);
    key(Qt::Key_Tab);
    key(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), view);
    ASSERT_TRUE(view->currentIndex().isValid());
    EXPECT_EQ(view->currentIndex().row(), 0);

    key(Qt::Key_Down);
    EXPECT_EQ(view->currentIndex().row(), 1);
    RowFocus* focus = list->rowFocus();
    EXPECT_TRUE(focus->shown());

    // Right reaches the star: drawn focused, its tooltip shown, announced as a button.
    key(Qt::Key_Right);
    EXPECT_EQ(focus->button(), 0);
    EXPECT_EQ(focus->focusedName(), "Add to favorites");
    EXPECT_EQ(QToolTip::text(), "Add to favorites");
    QAccessibleInterface* star = focus->focusedAccessible();
    ASSERT_NE(star, nullptr);
    EXPECT_EQ(star->role(), QAccessible::Button);
    EXPECT_EQ(star->text(QAccessible::Name), "Add to favorites");
    const QRect starOnScreen(view->viewport()->mapToGlobal(list->buttonRect(1, SongList::Button::star).topLeft()
                                                            - view->viewport()->mapTo(list, QPoint())),
                             QSize(40, 40));
    EXPECT_EQ(star->rect(), starOnScreen);
    const QImage shot = view->viewport()->grab().toImage();
    const QRect starInView = list->buttonRect(1, SongList::Button::star).translated(-view->viewport()->mapTo(list, QPoint()));
    int ring = 0;
    for (int x = starInView.left(); x <= starInView.right(); ++x) {
        const QColor c = shot.pixelColor(x, starInView.top() + 2);
        ring += qAbs(c.red() - FocusRing::color().red()) + qAbs(c.blue() - FocusRing::color().blue()) < 40;
    }
    EXPECT_GT(ring, 5) << "the star is drawn focused";

    key(Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return music->isFavourite(songs.at(1)); }, 2000));
    EXPECT_FALSE(music->current().has_value()) << "pressing the star does not play the row";
    EXPECT_TRUE(waitUntil([&] { return QToolTip::text() == "Remove from favorites"; }, 2000));

    // The accessibility layer's press works the same way: the star of the row again.
    star = focus->focusedAccessible();
    ASSERT_NE(star, nullptr);
    ASSERT_NE(star->actionInterface(), nullptr);
    star->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    ASSERT_TRUE(waitUntil([&] { return !music->isFavourite(songs.at(1)); }, 2000));
    key(Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return music->isFavourite(songs.at(1)); }, 2000));

    // Right again: the minus button; Enter opens its sheet.
    key(Qt::Key_Right);
    EXPECT_EQ(focus->focusedName(), "Move, remove or delete");
    key(Qt::Key_Return);
    EXPECT_TRUE(openSheetTiles().contains("Rename"));
    closeSheets();

    // Shift+F10 and the Menu key open the minus sheet from the row itself.
    key(Qt::Key_Left);
    key(Qt::Key_Left);
    EXPECT_EQ(focus->button(), -1);
    ASSERT_EQ(QApplication::focusWidget(), view) << "the focus comes back to the list after the sheet";
    key(Qt::Key_F10, Qt::ShiftModifier);
    EXPECT_TRUE(openSheetTiles().contains("Rename"));
    closeSheets();
    ASSERT_EQ(QApplication::focusWidget(), view);
    key(Qt::Key_Menu);
    EXPECT_TRUE(openSheetTiles().contains("Rename"));
    closeSheets();

    // Space on the row plays the list from it.
    ASSERT_EQ(QApplication::focusWidget(), view);
    key(Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return music->current().has_value(); }, 3000));
    EXPECT_EQ(music->current()->id(), songs.at(1).id());
    EXPECT_EQ(spaceShortcuts, 0);
    delete space;
    QAccessible::setActive(false);
}

TEST_F(KeyboardAccessTest, KeyboardOnlyMoveAQueueRowAndTakeOneOut)
{
    ASSERT_TRUE(awaitVoid(music->playQueue(songs, 0)));
    ASSERT_TRUE(awaitVoid(music->toggle()));
    page->setCurrentTab(MusicPage::queueTab);
    QListView* view = page->queue()->view();
    ASSERT_TRUE(waitUntil([&] { return view->isVisible(); }));
    view->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(view->currentIndex().row(), 0);

    // Alt+Down twice takes the first row to the end, as a drag would; it stays current.
    key(Qt::Key_Down, Qt::AltModifier);
    key(Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(titles(music->playOrder()), QStringList({"Bravo", "Charlie", "Alpha"}));
    EXPECT_EQ(view->currentIndex().row(), 2);
    EXPECT_EQ(music->current()->title(), "Alpha") << "moving the playing row keeps it playing";
    key(Qt::Key_Down, Qt::AltModifier); // already last
    EXPECT_EQ(titles(music->playOrder()), QStringList({"Bravo", "Charlie", "Alpha"}));
    key(Qt::Key_Up, Qt::AltModifier);
    EXPECT_EQ(titles(music->playOrder()), QStringList({"Bravo", "Alpha", "Charlie"}));
    EXPECT_EQ(view->currentIndex().row(), 1);

    // Up to the first row, Right onto its remove button, Enter takes it out.
    key(Qt::Key_Up);
    key(Qt::Key_Right);
    EXPECT_EQ(page->queue()->rowFocus()->focusedName(), "Take out of the queue");
    key(Qt::Key_Right);
    EXPECT_EQ(page->queue()->rowFocus()->focusedName(), "Drag to move");
    key(Qt::Key_Left);
    key(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return music->playOrder().size() == 2; }, 2000));
    EXPECT_EQ(titles(music->playOrder()), QStringList({"Alpha", "Charlie"}));
    EXPECT_EQ(music->current()->title(), "Alpha");
    EXPECT_FALSE(music->playing()) << "taking a row out does not play another";
}

TEST_F(KeyboardAccessTest, EveryStopIsAnnouncedByItsTooltipOrLabel)
{
    for (QWidget* stop : page->tabStops()) {
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(stop);
        ASSERT_NE(face, nullptr);
        const QString name = face->text(QAccessible::Name);
        SCOPED_TRACE(qPrintable(nameOf(stop)));
        if (qobject_cast<QLineEdit*>(stop) || qobject_cast<QListView*>(stop) || qobject_cast<QTabBar*>(stop))
            continue; // named by their content
        if (stop->accessibleName() == "Position")
            continue; // the seek slider
        EXPECT_FALSE(name.isEmpty());
        if (!stop->toolTip().isEmpty() && !qobject_cast<OrderChip*>(stop)) {
            EXPECT_EQ(name, stop->toolTip());
        }
        const auto* button = qobject_cast<QAbstractButton*>(stop);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(face->role(), button->isCheckable() ? QAccessible::CheckBox : QAccessible::Button);
    }
}
