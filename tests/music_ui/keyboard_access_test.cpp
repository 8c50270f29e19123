// The music page from the keyboard alone, on a real service over real files: Tab walks the
// page in reading order with the focus ring on every stop in both themes (the Songs, Queue and
// Playlists tabs); the order chips move with Left and Right; a song is favourited, its minus
// sheet opened and the song played, and a queue row moved, without the pointer; the painted
// row buttons are announced to the accessibility layer as buttons named by their tooltips.
// The settings screen and a playlist's page go round in reading order with the ring on every
// stop, their switches and fold headers work from the keyboard, a sheet's tiles are reached,
// kept to, and chosen with the keys, and the window's first focus shows where the keyboard is.
#include "page_test_support.h"

#include "collapsible_card.h"
#include "focus_ring.h"
#include "hints_painter.h"
#include "hints_view.h"
#include "key_value_store.h"
#include "music_page.h"
#include "music_settings_page.h"
#include "nav_stack.h"
#include "order_chips.h"
#include "playlist_page.h"
#include "queue_list.h"
#include "row_focus.h"
#include "setting_rows.h"
#include "music_colors.h"
#include "song_list.h"
#include "theme.h"
#include "top_tab_bar.h"
#include "zedaz_app_bar.h"
#include "zedaz_fold_card.h"
#include "zedaz_folds.h"
#include "zedaz_hints.h"
#include "zedaz_menu_sheet.h"
#include "zedaz_modal_route.h"
#include "zedaz_panel.h"
#include "zedaz_slider.h"
#include "zedaz_switch.h"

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

#include <functional>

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
        songs = music->views().arranged(music->views().musicSongs(), SongOrder::title, QString());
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

    // How many pixels near the ring's colour show within 5 pixels around `widget` while it
    // has the keyboard focus that are not there without the focus. The screen stays as it is
    // (scrolled, filled in) between the two shots; the focus is given back as Tab gives it.
    int ringAround(QWidget* widget)
    {
        spin(30);
        const QImage with = window.grab().toImage();
        widget->clearFocus();
        spin(30);
        const QImage without = window.grab().toImage();
        widget->setFocus(Qt::TabFocusReason);
        const qreal dpr = with.devicePixelRatio();
        const QRect box = QRect(widget->mapTo(&window, QPoint()), widget->size()).adjusted(-5, -5, 5, 5);
        const QRect pixels = QRect((box.topLeft() * dpr), (box.size() * dpr)).intersected(with.rect());
        const QColor ring = FocusRing::color();
        int count = 0;
        for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
            for (int x = pixels.left(); x <= pixels.right(); ++x) {
                const QColor c = with.pixelColor(x, y);
                const bool near = qAbs(c.red() - ring.red()) + qAbs(c.green() - ring.green()) + qAbs(c.blue() - ring.blue()) < 60;
                count += near && with.pixel(x, y) != without.pixel(x, y);
            }
        }
        return count;
    }

    // Tabs once round a screen from its first stop: every Tab reaches the next stop in
    // `stops`, every stop shows the ring, and the last Tab comes back to the first.
    void walkScreen(const QList<QWidget*>& stops)
    {
        ASSERT_FALSE(stops.isEmpty());
        stops.first()->setFocus(Qt::TabFocusReason);
        for (qsizetype i = 0; i < stops.size(); ++i) {
            QWidget* focused = QApplication::focusWidget();
            ASSERT_EQ(focused, stops.at(i)) << "stop " << i << " is " << qPrintable(nameOf(focused)) << ", not "
                                            << qPrintable(nameOf(stops.at(i)));
            EXPECT_GT(ringAround(focused), 40)
                << "no visible focus on " << qPrintable(nameOf(focused)) << " (" << focused->metaObject()->className() << ")";
            key(Qt::Key_Tab);
        }
        EXPECT_EQ(QApplication::focusWidget(), stops.first()) << "Tab goes round the screen";
        key(Qt::Key_Backtab);
        EXPECT_EQ(QApplication::focusWidget(), stops.last());
    }

    static QStringList namesOf(const QList<QWidget*>& stops)
    {
        QStringList names;
        for (QWidget* stop : stops)
            names.append(nameOf(stop));
        return names;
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
    if (auto* button = qobject_cast<QAbstractButton*>(widget); button && !button->text().isEmpty())
        return button->text();
    if (!widget->objectName().isEmpty())
        return widget->objectName();
    for (QWidget* up = widget->parentWidget(); up; up = up->parentWidget()) {
        if (!up->objectName().isEmpty())
            return up->objectName() + QStringLiteral("/") + widget->metaObject()->className();
    }
    return widget->metaObject()->className();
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
        EXPECT_EQ(names, QStringList({"tabs", "Add music files", "Music settings", "Show hints", "More", "musicSearch",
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

TEST_F(KeyboardAccessTest, TheSelectedTabShowsItsRingAndItsWholeIndicatorLine)
{
    TopTabBar* tabs = page->tabs();
    tabs->setFocus(Qt::TabFocusReason);
    spin(30);
    const QImage shot = tabs->grab().toImage();
    const qreal dpr = shot.devicePixelRatio();
    const QRect tab = tabs->tabRect(tabs->currentIndex());
    const auto near = [](QColor c, QColor to) {
        return qAbs(c.red() - to.red()) + qAbs(c.green() - to.green()) + qAbs(c.blue() - to.blue()) < 60;
    };
    // The indicator: the tab's three bottom rows, orange from end to end (past the rounded ends).
    int indicator = 0, across = 0;
    for (int y = tab.bottom() - 2; y <= tab.bottom(); ++y) {
        for (int x = tab.left() + 3; x <= tab.right() - 3; ++x) {
            ++across;
            indicator += near(shot.pixelColor(QPoint(x, y) * dpr), QColor(MusicColors::orange));
        }
    }
    EXPECT_EQ(indicator, across) << "the ring covers the indicator";
    // The ring: along the top of the tab.
    int ring = 0;
    for (int x = tab.left() + 10; x <= tab.right() - 10; ++x) {
        for (int y = tab.top(); y <= tab.top() + 3; ++y)
            ring += near(shot.pixelColor(QPoint(x, y) * dpr), FocusRing::color());
    }
    EXPECT_GT(ring, tab.width() - 20);
}

TEST_F(KeyboardAccessTest, EveryHintConnectorOnTheSongsTabEndsOnItsOwnControlsOutline)
{
    for (const int width : {1280, 700}) {
        SCOPED_TRACE(width);
        window.resize(width, 720);
        spin(100);
        ASSERT_TRUE(page->appBar()->showHints());
        auto* route = qobject_cast<HintsRoute*>(ZedazHints::openOverlay());
        ASSERT_NE(route, nullptr);
        spin(50);
        const QList<HintLayout::Placed>& placed = route->view()->layout().placed;
        int labelled = 0, angled = 0;
        for (qsizetype i = 0; i < placed.size(); ++i) {
            const std::optional<HintConnector> connector = HintsPainter::connector(placed, i);
            if (!connector)
                continue;
            ++labelled;
            const QString message = route->view()->hints().at(i).message;
            SCOPED_TRACE(message.toStdString());
            const QRectF outline = HintsPainter::outlineOf(placed.at(i).target);
            const QPointF end = connector->to;
            const bool onSide = (end.x() == outline.left() || end.x() == outline.right()) && end.y() >= outline.top()
                && end.y() <= outline.bottom();
            const bool onTopOrBottom = (end.y() == outline.top() || end.y() == outline.bottom())
                && end.x() >= outline.left() && end.x() <= outline.right();
            EXPECT_TRUE(onSide || onTopOrBottom) << "ends at " << end.x() << "," << end.y();
            for (qsizetype k = 0; k < placed.size(); ++k) {
                const QRectF other = placed.at(k).target;
                const bool inside = end.x() > other.left() && end.x() < other.right() && end.y() > other.top()
                    && end.y() < other.bottom();
                EXPECT_FALSE(k != i && inside) << "ends on " << qPrintable(route->view()->hints().at(k).message);
            }
            angled += connector->from.x() != end.x() && connector->from.y() != end.y();
        }
        EXPECT_GT(labelled, 10);
        EXPECT_GT(angled, 0) << "a crowded screen shifts some labels sideways";
        route->close();
        ASSERT_TRUE(waitUntil([] { return !ZedazHints::openOverlay(); }, 3000));
    }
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
    const QRect starOnScreen(view->viewport()->mapToGlobal(list->buttonRect(1, SongButton::star).topLeft()
                                                            - view->viewport()->mapTo(list, QPoint())),
                             QSize(40, 40));
    EXPECT_EQ(star->rect(), starOnScreen);
    const QImage shot = view->viewport()->grab().toImage();
    const QRect starInView = list->buttonRect(1, SongButton::star).translated(-view->viewport()->mapTo(list, QPoint()));
    int ring = 0;
    for (int x = starInView.left(); x <= starInView.right(); ++x) {
        const QColor c = shot.pixelColor(x, starInView.top() + 2);
        ring += qAbs(c.red() - FocusRing::color().red()) + qAbs(c.blue() - FocusRing::color().blue()) < 40;
    }
    EXPECT_GT(ring, 5) << "the star is drawn focused";

    key(Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return music->library().isFavourite(songs.at(1)); }, 2000));
    EXPECT_FALSE(music->queue().current().has_value()) << "pressing the star does not play the row";
    EXPECT_TRUE(waitUntil([&] { return QToolTip::text() == "Remove from favorites"; }, 2000));

    // The accessibility layer's press works the same way: the star of the row again.
    star = focus->focusedAccessible();
    ASSERT_NE(star, nullptr);
    ASSERT_NE(star->actionInterface(), nullptr);
    star->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    ASSERT_TRUE(waitUntil([&] { return !music->library().isFavourite(songs.at(1)); }, 2000));
    key(Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return music->library().isFavourite(songs.at(1)); }, 2000));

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
    ASSERT_TRUE(waitUntil([&] { return music->queue().current().has_value(); }, 3000));
    EXPECT_EQ(music->queue().current()->id(), songs.at(1).id());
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
    EXPECT_EQ(titles(music->queue().playOrder()), QStringList({"Bravo", "Charlie", "Alpha"}));
    EXPECT_EQ(view->currentIndex().row(), 2);
    EXPECT_EQ(music->queue().current()->title(), "Alpha") << "moving the playing row keeps it playing";
    key(Qt::Key_Down, Qt::AltModifier); // already last
    EXPECT_EQ(titles(music->queue().playOrder()), QStringList({"Bravo", "Charlie", "Alpha"}));
    key(Qt::Key_Up, Qt::AltModifier);
    EXPECT_EQ(titles(music->queue().playOrder()), QStringList({"Bravo", "Alpha", "Charlie"}));
    EXPECT_EQ(view->currentIndex().row(), 1);

    // Up to the first row, Right onto its remove button, Enter takes it out.
    key(Qt::Key_Up);
    key(Qt::Key_Right);
    EXPECT_EQ(page->queue()->rowFocus()->focusedName(), "Take out of the queue");
    key(Qt::Key_Right);
    EXPECT_EQ(page->queue()->rowFocus()->focusedName(), "Drag to move");
    key(Qt::Key_Left);
    key(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return music->queue().playOrder().size() == 2; }, 2000));
    EXPECT_EQ(titles(music->queue().playOrder()), QStringList({"Alpha", "Charlie"}));
    EXPECT_EQ(music->queue().current()->title(), "Alpha");
    EXPECT_FALSE(music->playback().playing()) << "taking a row out does not play another";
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

namespace {

class ScreenKeysTest : public KeyboardAccessTest {
protected:
    std::unique_ptr<KeyValueStore> folds;

    void SetUp() override
    {
        KeyboardAccessTest::SetUp();
        folds = std::make_unique<KeyValueStore>(storeFolder.filePath(QStringLiteral("folds.sqlite")));
        ZedazFolds::reset(folds.get());
    }

    void TearDown() override
    {
        KeyboardAccessTest::TearDown();
        ZedazFolds::reset();
    }

    template <typename Screen>
    Screen* top()
    {
        NavStack* stack = NavStack::of(page);
        Screen* screen = nullptr;
        waitUntil([&] {
            screen = stack && stack->top() ? qobject_cast<Screen*>(stack->top()->widget()) : nullptr;
            return screen && screen->isVisible();
        }, 3000);
        spin(400); // the push has slid in and the screen has set its Tab order
        return screen;
    }
};

} // namespace

TEST_F(ScreenKeysTest, TheFirstFocusOfTheWindowShowsTheRingWhileTheKeyboardIsInUse)
{
    const QList<QWidget*> stops = page->tabStops();
    // The window comes to the front with nothing focused and gives its first control the
    // focus, as it does when it opens.
    const auto comeToFront = [&] {
        QApplication::setActiveWindow(nullptr);
        if (QWidget* focused = QApplication::focusWidget())
            focused->clearFocus();
        window.setFocus(); // forgets its focus widget
        window.clearFocus();
        QApplication::setActiveWindow(&window);
        spin(50);
    };
    struct Case {
        const char* name;
        std::function<void()> before;
        bool ring;
    };
    const QList<Case> cases = {
        {"at start, or after a key", [&] { QTest::keyClick(&window, Qt::Key_F20); }, true},
        {"after a click", [&] {
             // Beside the search field, where a click does nothing else.
             QTest::mouseClick(page, Qt::LeftButton, {}, QPoint(4, page->searchField()->geometry().center().y()));
         }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.before();
        comeToFront();
        ASSERT_EQ(QApplication::focusWidget(), stops.first()) << qPrintable(nameOf(QApplication::focusWidget()));
        spin(30);
        const QImage with = window.grab().toImage();
        stops.first()->clearFocus();
        spin(30);
        const QImage without = window.grab().toImage();
        EXPECT_EQ(with != without, c.ring) << "the tabs show the focus as the window opens";
        stops.first()->setFocus(Qt::ActiveWindowFocusReason);
    }
    // The first Tab goes on from the tabs.
    key(Qt::Key_Tab);
    EXPECT_EQ(nameOf(QApplication::focusWidget()), "Add music files");
    EXPECT_GT(ringAround(QApplication::focusWidget()), 40);
}

TEST_F(ScreenKeysTest, TheSettingsScreenGoesRoundInReadingOrderWithTheRingOnEveryStop)
{
    ASSERT_TRUE(awaitVoid(music->removeFromLibrary(songs.at(2))));
    // Enter on "Music settings" opens the screen.
    QWidget* settingsButton = page->tabStops().at(2);
    ASSERT_EQ(nameOf(settingsButton), "Music settings");
    settingsButton->setFocus(Qt::TabFocusReason);
    key(Qt::Key_Return);
    auto* settings = top<MusicSettingsPage>();
    ASSERT_NE(settings, nullptr);
    ASSERT_TRUE(waitUntil([&] { return settings->ready(); }, 3000));

    // Every card opens from the keyboard: Enter on a fold card's header, Space on the plain
    // card's header.
    for (ZedazFoldCard* card : {settings->libraryCard(), settings->foldersCard(), settings->excludedCard(),
                                settings->equalizerCard(), settings->amplifyCard()}) {
        ASSERT_FALSE(card->isOpen());
        card->panel()->header()->setFocus(Qt::TabFocusReason);
        key(Qt::Key_Return);
        EXPECT_TRUE(card->isOpen()) << qPrintable(card->panel()->title());
    }
    settings->restoreCard()->header()->setFocus(Qt::TabFocusReason);
    key(Qt::Key_Space);
    EXPECT_TRUE(settings->restoreCard()->isOpen());
    // Space on the equaliser's switch turns it on and shows the presets and bands; Enter on
    // the catalog switch turns the catalog songs on.
    settings->equalizerSwitch()->setFocus(Qt::TabFocusReason);
    key(Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return music->sound().eqOn() && !settings->bandSliders().isEmpty()
                                       && settings->bandSliders().first()->isVisible(); }, 3000));
    settings->catalogSwitch()->setFocus(Qt::TabFocusReason);
    key(Qt::Key_Enter);
    EXPECT_TRUE(waitUntil([&] { return music->catalog().enabled(); }, 2000));
    // The cards have finished opening: their controls hold still.
    QList<QPoint> placed;
    EXPECT_TRUE(waitUntil([&] {
        spin(100);
        QList<QPoint> now;
        for (QWidget* stop : settings->tabStops())
            now.append(stop->mapTo(settings, QPoint()));
        const bool still = now == placed;
        placed = now;
        return still;
    }, 5000));

    const QStringList names = namesOf(settings->tabStops());
    const qsizetype bands = settings->bandSliders().size();
    ASSERT_GT(bands, 0);
    // The cards' controls as they read, whatever order they were made in (the bands come
    // last, when the equaliser has described itself).
    QStringList expected = {"Back", "Show hints", "Library", "Refresh library", "Get Devov Ezezo Songs",
                            "Restore to Library", "removedSongs/QListView", "Restore all", "Music folders",
                            "musicFolders/QListView", "Add folder", "Excluded folders", "Add folder", "Equalizer", "On"};
    EXPECT_EQ(names.mid(0, expected.size()), expected) << qPrintable(names.join(u'|'));
    expected = {"Flat", settings->bandSliders().first()->accessibleName()};
    EXPECT_EQ(names.mid(names.indexOf("Flat"), 2), expected) << qPrintable(names.join(u'|'));
    expected = {settings->bandSliders().last()->accessibleName(), "Amplify", "Amplify", "Loudness"};
    EXPECT_EQ(names.mid(names.size() - 4), expected) << "the last band, the card, its slider, the folded Loudness card";

    for (bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        AppTheme::instance().apply(*qApp, dark ? AppTheme::dark() : AppTheme::light());
        spin(50);
        walkScreen(settings->tabStops());
        if (HasFatalFailure())
            break;
    }
    AppTheme::instance().apply(*qApp, AppTheme::light());
}

TEST_F(ScreenKeysTest, APlaylistsPageGoesRoundWithTheRingAndItsListKeys)
{
    ASSERT_TRUE(awaitVoid(music->addToPlaylist(QStringLiteral("Road"), songs.at(1))));
    ASSERT_TRUE(awaitVoid(music->addToPlaylist(QStringLiteral("Road"), songs.at(2))));
    ASSERT_TRUE(awaitVoid(music->playQueue(songs, 0)));
    ASSERT_TRUE(awaitVoid(music->toggle())); // paused: the bar holds still
    PlaylistPage::open(page, *music, QStringLiteral("Road"));
    auto* playlist = top<PlaylistPage>();
    ASSERT_NE(playlist, nullptr);

    const QStringList names = namesOf(playlist->tabStops());
    EXPECT_EQ(names.mid(0, 4), QStringList({"Back", "Show hints", "More", "songList"})) << qPrintable(names.join(u'|'));
    EXPECT_EQ(names.last(), "Open the player");
    for (bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        AppTheme::instance().apply(*qApp, dark ? AppTheme::dark() : AppTheme::light());
        spin(50);
        walkScreen(playlist->tabStops());
        if (HasFatalFailure())
            break;
    }
    AppTheme::instance().apply(*qApp, AppTheme::light());

    // The list's keys are the song list's: Down, Right onto the star, Space marks it; Left
    // back to the row, Enter plays the playlist from it.
    QListView* view = playlist->songList()->view();
    view->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(view->currentIndex().row(), 0);
    key(Qt::Key_Down);
    EXPECT_EQ(view->currentIndex().row(), 1);
    key(Qt::Key_Right);
    EXPECT_EQ(playlist->songList()->rowFocus()->focusedName(), "Add to favorites");
    key(Qt::Key_Space);
    EXPECT_TRUE(waitUntil([&] { return music->library().isFavourite(songs.at(2)); }, 2000));
    key(Qt::Key_Left);
    key(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return music->playback().playing() && music->queue().current()->id() == songs.at(2).id(); }, 3000));
    EXPECT_EQ(titles(music->queue().playOrder()), QStringList({"Bravo", "Charlie"})) << "the playlist plays";
}

TEST_F(ScreenKeysTest, ASheetsTilesAreReachedKeptToAndChosenFromTheKeyboard)
{
    SongList* list = page->songList(MusicPage::songsTab);
    QListView* view = list->view();
    view->setFocus(Qt::TabFocusReason);
    key(Qt::Key_Down); // Bravo
    key(Qt::Key_Menu);
    const QStringList tiles = openSheetTiles();
    ASSERT_EQ(tiles, QStringList({"Move to Sounds", "Rename", "Remove from Library", "Delete from device"}));
    ZedazMenuSheet* sheet = window.findChildren<ZedazMenuSheet*>().value(0);
    ASSERT_NE(sheet, nullptr);
    // Opened with a key, the sheet hands the focus to its first tile, ring shown.
    EXPECT_EQ(nameOf(QApplication::focusWidget()), "Move to Sounds");
    EXPECT_TRUE(FocusRing::shown(QApplication::focusWidget()));

    for (bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        AppTheme::instance().apply(*qApp, dark ? AppTheme::dark() : AppTheme::light());
        spin(50);
        // Down from the opened sheet reaches its first tile; Tab walks the tiles with the ring
        // and goes round them without leaving the sheet for the screen under it.
        ZedazModalRoute::of(sheet)->setFocus(Qt::OtherFocusReason);
        key(Qt::Key_Down);
        walkScreen(sheet->tiles());
        if (HasFatalFailure())
            break;
    }
    AppTheme::instance().apply(*qApp, AppTheme::light());

    // Down and Up walk the tiles too; Enter chooses the focused one.
    sheet->tiles().first()->setFocus(Qt::TabFocusReason);
    key(Qt::Key_Up);
    EXPECT_EQ(nameOf(QApplication::focusWidget()), "Delete from device");
    key(Qt::Key_Up);
    EXPECT_EQ(nameOf(QApplication::focusWidget()), "Remove from Library");
    key(Qt::Key_Return);
    EXPECT_TRUE(waitUntil([&] { return music->views().hiddenSongs().size() == 1; }, 3000));
    EXPECT_EQ(music->views().hiddenSongs().value(0).id(), songs.at(1).id());
}
