// Song rows and their menus on a real service over a temporary store and real audio files,
// driven through the widgets as a user would: clicks on rows and row buttons, sheets, the
// pop-up menu, dialogs and banners on the window's overlay.
#include "key_value_store.h"
#include "music_player.h"
#include "notification_bar.h"
#include "page_test_support.h"
#include "pill_button.h"
#include "playlist_picker.h"
#include "share_song.h"
#include "song_list.h"
#include "zedaz_hints.h"
#include "test_support.h"
#include "zedaz_modal_route.h"
#include "zedaz_overlay.h"

#include "desktop_file_share.h"

#include <QAbstractItemModel>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QLineEdit>
#include <QListView>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

// Readable failures for texts and lists of texts.
void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

using namespace zedaz;
using namespace zedaz::test;
using Button = SongButton;

namespace {

// Comparing ids instead of whole songs keeps the comparison to identity and order, and makes a
// failure print as readable text.
QStringList ids(const QList<Song>& songs)
{
    QStringList list;
    for (const Song& song : songs)
        list.append(song.id());
    return list;
}

QStringList accessibleNames(const QList<QWidget*>& widgets)
{
    QStringList names;
    for (const QWidget* widget : widgets)
        names.append(widget->accessibleName());
    return names;
}

// Gives an empty text when no banner is up, so tests can compare it directly or wait for it to
// fill.
QString banner()
{
    QWidget* shown = NotificationBar::current();
    return shown ? shown->accessibleName() : QString();
}

// Stands in for the desktop's opener of addresses.
class UrlOpener : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    // QDesktopServices calls this slot by its name, so the name must match the one given to
    // setUrlHandler() and the class needs Q_OBJECT.
    void open(const QUrl& url) { opened.append(url); }
};

// Members are destroyed in reverse order, so the window and the list it owns go before the
// temporary folders that hold the songs and the store.
class SongRowsTest : public ::testing::Test {
protected:
    QTemporaryDir tree;
    QTemporaryDir storeFolder;
    MusicPlayer* music = nullptr;
    QWidget window;
    SongList* list = nullptr;

    void SetUp() override
    {
        const QString tone = fixture(QStringLiteral("audio/tone440-2s-44k-stereo.mp3"));
        // Four songs by Ann and one by Bob let a search for "ann" give a list that is a true part
        // of the library.
        for (const char* name : {"Ann - Alpha", "Ann - Amber", "Ann - Anthem", "Ann - Aria", "Bob - Bravo"})
            put(tone, QStringLiteral("Music/%1.mp3").arg(QLatin1String(name)));
        // A file in the Recordings folder is listed as a sound from the start, unlike the songs
        // above; the test of the minus sheet relies on it.
        put(tone, QStringLiteral("Music/Recordings/Memo.mp3"));
        put(fixture(QStringLiteral("audio/video-2s-320x180.mp4")), QStringLiteral("Music/Clip.mp4"));

        // Each test runs on a store of its own; services live as long as the program.
        auto* store = new KeyValueStore(storeFolder.filePath(QStringLiteral("settings.sqlite")));
        store->setBoolean(QStringLiteral("music.getDevovEzezoSongs"), false);
        // The player must find its folder setting in the store when it loads, so the store is
        // filled first.
        store->setTextList(QStringLiteral("music.folders"), {tree.filePath(QStringLiteral("Music"))});
        music = new MusicPlayer(*store);
        ASSERT_TRUE(awaitVoid(music->load()));
        // The songs' details arrive after the load and replace their records.
        ASSERT_TRUE(waitUntil([&] { return !music->follower().reading(); }));
        // The rows are the subject here: a file a case removes stays listed until the delete.
        music->folderWatcher().stop();

        window.resize(800, 600);
        ZedazOverlay::install(&window);
        list = new SongList(*music, &window);
        list->setGeometry(0, 0, 800, 600);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    void TearDown() override
    {
        // Close whatever a failed test left open, and the banner, before the window goes.
        for (auto* route : window.findChildren<ZedazModalRoute*>())
            route->close();
        // Gives the closing routes time to finish while the window is still there.
        spin(50);
    }

    // QFile::copy() does not overwrite, so giving the same relative path twice fails the
    // assertion, with the path in the message.
    void put(const QString& from, const QString& relative)
    {
        const QString path = tree.filePath(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        ASSERT_TRUE(QFile::copy(from, path)) << qPrintable(path);
    }

    // Searches songs of every kind, including sounds and videos, for the exact title. A miss is
    // reported as a failure but does not stop the test, which goes on with a null song.
    Song byTitle(const QString& title) const
    {
        for (const Song& song : music->views().songs()) {
            if (song.title() == title)
                return song;
        }
        ADD_FAILURE() << "no song " << qPrintable(title);
        return {};
    }

    // Gives Alpha, Amber, Anthem and Aria in this order; the row numbers in the tests rest on it.
    // The list is built anew at each call, so it follows moves, renames and deletes.
    QList<Song> annSongs() const { return music->views().arranged(music->views().musicSongs(), SongOrder::title, QStringLiteral("ann")); }

    QWidget* viewport() const { return list->view()->viewport(); }
    // The list reports its rectangles in its own coordinates, but mouse events go to the viewport
    // inside it.
    QPoint inViewport(const QRect& inList) const { return viewport()->mapFrom(list, inList.center()); }

    void clickRow(int row)
    {
        const QRect rect = list->rowRect(row);
        ASSERT_FALSE(rect.isEmpty());
        // 200 pixels from the row's left edge is on its text, clear of the buttons, so the click
        // reaches the row itself.
        QTest::mouseClick(viewport(), Qt::LeftButton, {}, viewport()->mapFrom(list, QPoint(rect.left() + 200, rect.center().y())));
    }

    void clickButton(int row, Button button)
    {
        const QRect rect = list->buttonRect(row, button);
        ASSERT_FALSE(rect.isEmpty());
        QTest::mouseClick(viewport(), Qt::LeftButton, {}, inViewport(rect));
    }

    // The choices of the sheet or pop-up menu that opened, once it has opened.
    QList<QWidget*> openedChoices(const char* objectName)
    {
        QList<QWidget*> choices;
        // The result of the wait is dropped: after 3 seconds without a fully opened sheet the
        // method returns what the last look found, possibly nothing, and the caller's checks fail
        // on that.
        waitUntil([&] {
            // Each poll starts over, since choices seen in an earlier one may belong to a route
            // that has closed since.
            choices.clear();
            ZedazModalRoute* route = nullptr;
            for (QWidget* choice : window.findChildren<QWidget*>(QLatin1String(objectName))) {
                route = ZedazModalRoute::of(choice);
                if (route && !route->closed())
                    choices.append(choice);
            }
            // A progress of 1.0 means the opening animation has ended, so the choices are at their
            // final places when they are clicked.
            return route && !route->closed() && route->progress() == 1.0 && !choices.isEmpty();
        }, 3000);
        return choices;
    }

    // Finds the choice by its accessible name. A label that is missing is named in a failure, and
    // the test goes on without a click.
    void choose(const QList<QWidget*>& choices, const QString& label)
    {
        for (QWidget* choice : choices) {
            if (choice->accessibleName() == label) {
                QTest::mouseClick(choice, Qt::LeftButton);
                return;
            }
        }
        ADD_FAILURE() << "no choice " << qPrintable(label);
    }

    // Routes that are closed may still exist for a while as children of the window, so finding one
    // is not enough; it must also be open.
    bool modalOpen() const
    {
        for (auto* route : window.findChildren<ZedazModalRoute*>()) {
            if (!route->closed())
                return true;
        }
        return false;
    }
};

} // namespace

TEST_F(SongRowsTest, TappingTheThirdRowOfAFilteredListPlaysThatListFromThere)
{
    const QList<Song> filtered = annSongs();
    ASSERT_EQ(filtered.size(), 4);
    list->setSongs(filtered, QString());
    clickRow(2);
    ASSERT_TRUE(waitUntil([&] { return music->queue().current().has_value(); }));
    EXPECT_EQ(music->queue().current()->id(), filtered.at(2).id());
    // The queue must hold exactly the four songs by Ann in list order; Bob's song, which the
    // filter left out, must not slip in.
    EXPECT_EQ(ids(music->queue().songs()), ids(filtered)) << "the queue holds only the filtered songs";
}

TEST_F(SongRowsTest, TheCurrentRowIsHighlightedAndTicksNeverResetTheRows)
{
    const QList<Song> filtered = annSongs();
    list->setSongs(filtered, QString());
    // The spy starts after the first setSongs(), so the reset from filling the list is not
    // counted.
    QSignalSpy resets(list->view()->model(), &QAbstractItemModel::modelReset);
    ASSERT_TRUE(awaitVoid(music->playQueue(filtered, 1)));
    ASSERT_TRUE(music->playback().playing());

    // The margin left of the art tile shows the row's background.
    const QImage shot = viewport()->grab().toImage();
    const auto background = [&](int row) {
        // Four pixels from the left edge, at half the row's height, lies outside the art tile and
        // the text, so the colour there is the row's background alone.
        return shot.pixelColor(viewport()->mapFrom(list, QPoint(4, list->rowRect(row).center().y())));
    };
    EXPECT_NE(background(1), background(0));
    EXPECT_EQ(background(0), background(2));

    // A second list over the same songs highlights the same song.
    SongList other(*music, &window);
    // This list sits exactly over the first and is grabbed separately. Being a local, it is
    // destroyed and taken off the window's children before the window itself goes.
    other.setGeometry(0, 0, 800, 600);
    other.setSongs(music->views().arranged(music->views().musicSongs(), SongOrder::title, QString()), QString());
    other.show();
    const int anthemRow = other.songs().indexOf(filtered.at(1));
    const QImage otherShot = other.view()->viewport()->grab().toImage();
    const auto otherBackground = [&](int row) {
        return otherShot.pixelColor(other.view()->viewport()->mapFrom(&other, QPoint(4, other.rowRect(row).center().y())));
    };
    EXPECT_EQ(otherBackground(anthemRow), background(1));
    // Any row other than the current one will do: row 0, or row 1 if the current song happens to
    // be in row 0.
    EXPECT_NE(otherBackground(anthemRow == 0 ? 1 : 0), background(1));

    // Position ticks, and the page handing the same rows again on every notification.
    QSignalSpy notifications(music, &MusicPlayer::positionChanged);
    ASSERT_TRUE(waitUntil([&] { return notifications.count() >= 2; }, 5000)) << "the position is polled";
    // annSongs() builds a new list with the same songs, so the rows must be compared by content
    // for the model to stay as it is.
    list->setSongs(annSongs(), QString());
    EXPECT_EQ(resets.count(), 0);

    // The counterpart to the check above: with Bob's song in place of Ann's four the rows do
    // differ, and exactly one reset is expected.
    list->setSongs(music->views().arranged(music->views().musicSongs(), SongOrder::title, QStringLiteral("bob")), QString());
    EXPECT_EQ(resets.count(), 1) << "other rows reset the model";
}

TEST_F(SongRowsTest, TheStarTogglesTheFavouriteWithoutPlayingTheRow)
{
    list->setSongs(annSongs(), QString());
    const Song alpha = annSongs().at(0);
    // Reads the tooltip from the list's visible controls on each call, so it shows whether the row
    // has taken over the new mark.
    const auto starTip = [&] {
        for (const SongList::RowControl& control : list->visibleControls()) {
            if (control.row == 0 && control.button == Button::star)
                return control.tooltip;
        }
        return QString();
    };
    EXPECT_EQ(starTip(), "Add to favorites");
    clickButton(0, Button::star);
    EXPECT_TRUE(music->library().isFavourite(alpha));
    EXPECT_EQ(starTip(), "Remove from favorites");
    // Pressed on the star but released on the row's text: neither the star nor the row acts.
    QTest::mousePress(viewport(), Qt::LeftButton, {}, inViewport(list->buttonRect(0, Button::star)));
    QTest::mouseRelease(viewport(), Qt::LeftButton, {}, viewport()->mapFrom(list, QPoint(200, list->rowRect(0).center().y())));
    EXPECT_TRUE(music->library().isFavourite(alpha));
    // A double click brings several presses and releases. Only its effect on the queue is checked
    // here: none of them may play the row.
    QTest::mouseDClick(viewport(), Qt::LeftButton, {}, inViewport(list->buttonRect(0, Button::star)));
    spin(50);
    EXPECT_FALSE(music->queue().current().has_value()) << "no button press reaches the row";
    // Star, minus and plus on each of the four rows make 12 controls, as all the rows fit in the
    // window.
    EXPECT_EQ(list->visibleControls().size(), 3 * annSongs().size());
}

TEST_F(SongRowsTest, EveryRowButtonShowsItsTooltipOnAHelpEvent)
{
    list->setSongs(annSongs(), QString());
    const struct { Button button; const char* tip; } cases[] = {
        {Button::star, "Add to favorites"},
        {Button::minus, "Move, remove or delete"},
        {Button::plus, "Add to queue or playlist"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tip);
        // The last row is used, so a tooltip worked out from the wrong row or from unscaled
        // positions would not be hit by luck.
        const QPoint at = inViewport(list->buttonRect(3, c.button));
        QHelpEvent help(QEvent::ToolTip, at, viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(viewport(), &help);
        EXPECT_EQ(QToolTip::text(), c.tip);
        QToolTip::hideText();
    }
}

TEST_F(SongRowsTest, TheMinusSheetOffersTheMovesOfTheSongsKind)
{
    const QStringList rest{"Rename", "Remove from Library", "Delete from device"};
    // Bravo is a song moved to the sounds and Clip a video moved there. Both are then sounds, but
    // only Clip also offers the way to the videos, so the choices depend on the file as well as on
    // the present kind.
    ASSERT_TRUE(awaitVoid(music->moveTo(byTitle("Bravo"), MusicKind::sound)));
    ASSERT_TRUE(awaitVoid(music->moveTo(byTitle("Clip"), MusicKind::sound)));
    const struct { const char* title; MusicKind kind; QStringList moves; } cases[] = {
        {"Alpha", MusicKind::song, {"Move to Sounds"}},
        {"Memo", MusicKind::sound, {"Move to Songs"}},
        {"Bravo", MusicKind::sound, {"Move to Songs"}},
        {"Clip", MusicKind::sound, {"Move to Songs", "Move to Videos"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        const Song song = byTitle(c.title);
        EXPECT_EQ(music->library().kindOf(song), c.kind);
        list->setSongs({song}, QString());
        clickButton(0, Button::minus);
        const QList<QWidget*> tiles = openedChoices("menuTile");
        EXPECT_EQ(accessibleNames(tiles), c.moves + rest);
        QTest::keyClick(tiles.value(0), Qt::Key_Escape);
        // The next case opens a sheet of its own, so this one must be closed before the rows are
        // replaced.
        ASSERT_TRUE(waitUntil([&] { return !modalOpen(); }, 3000));
    }
    // The third kind: as a video, Clip offers the other two, again followed by the three choices
    // that do not depend on the kind.
    ASSERT_TRUE(awaitVoid(music->moveTo(byTitle("Clip"), MusicKind::video)));
    list->setSongs({byTitle("Clip")}, QString());
    clickButton(0, Button::minus);
    EXPECT_EQ(accessibleNames(openedChoices("menuTile")), QStringList({"Move to Songs", "Move to Sounds"}) + rest);
}

TEST_F(SongRowsTest, AMoveTakesTheRowAwayAndStillReportsIt)
{
    // Kept from before the move, since annSongs() no longer holds the song afterwards.
    const Song alpha = annSongs().at(0);
    list->setSongs(annSongs(), QString());
    clickButton(0, Button::minus);
    choose(openedChoices("menuTile"), "Move to Sounds");
    ASSERT_TRUE(waitUntil([&] { return music->library().kindOf(alpha) == MusicKind::sound; }));
    // Replaces the rows as the page would after the move. The row whose button was used is gone,
    // and the banner must come all the same.
    list->setSongs(annSongs(), QString());
    ASSERT_TRUE(waitUntil([&] { return !banner().isEmpty(); }, 3000));
    EXPECT_EQ(banner(), "\"Alpha\" is in Sounds now.");
}

TEST_F(SongRowsTest, RenameAndRemoveFromLibraryReportTheirResult)
{
    const Song amber = annSongs().at(1);
    list->setSongs(annSongs(), QString());
    clickButton(1, Button::minus);
    choose(openedChoices("menuTile"), "Rename");
    QLineEdit* field = nullptr;
    // The dialog's field is fetched inside the wait and must also be visible, since it can exist
    // before it is shown.
    ASSERT_TRUE(waitUntil([&] { return (field = window.findChild<QLineEdit*>()) && field->isVisible(); }, 3000));
    EXPECT_EQ(field->text(), "Amber");
    // The field opens with the old title, so it is selected for the typing to replace it;
    // otherwise the texts would run together.
    field->selectAll();
    QTest::keyClicks(field, "Golden");
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return music->library().titleOf(amber) == "Golden"; }));
    EXPECT_EQ(banner(), "Renamed to \"Golden\".");

    // The rows have not been set again since the rename, so the song is still in row 1.
    clickButton(1, Button::minus);
    choose(openedChoices("menuTile"), "Remove from Library");
    ASSERT_TRUE(waitUntil([&] { return !music->views().musicSongs().contains(amber); }));
    EXPECT_EQ(banner(), "Removed \"Golden\" from the library.") << "the title given with Rename";
}

TEST_F(SongRowsTest, DeleteOnlyWhenConfirmedAndAFailureSaysSo)
{
    // The order of the cases matters. The cancelled one expects no banner, so it must come before
    // those that show one, and it leaves Anthem in place for the confirmed delete.
    const struct { const char* name; const char* title; const char* press; bool fileGone; bool deleted; const char* banner; } cases[] = {
        {"cancelled", "Anthem", "Cancel", false, false, ""},
        {"confirmed", "Anthem", "Delete", false, true, "Deleted \"Anthem\"."},
        {"file already gone", "Aria", "Delete", true, false, "Could not delete it."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Song song = byTitle(c.title);
        const QString path = *song.path();
        if (c.fileGone) {
            // The file is removed behind the library's back. With the folder watcher stopped the
            // song stays listed, so the delete itself runs into the missing file.
            ASSERT_TRUE(QFile::remove(path));
        }
        const QList<Song> rows = annSongs();
        list->setSongs(rows, QString());
        // The row is looked up each time because the list shrinks: after Anthem is deleted, Aria
        // moves from row 3 to row 2.
        clickButton(int(rows.indexOf(song)), Button::minus);
        choose(openedChoices("menuTile"), "Delete from device");
        ASSERT_TRUE(pressDialogButton(window, c.press));
        ASSERT_TRUE(waitUntil([&] { return !modalOpen(); }, 3000));
        spin(50);
        EXPECT_EQ(QFile::exists(path), !c.deleted && !c.fileGone);
        // A delete that fails keeps the song in the library, although in the last case its file no
        // longer exists.
        EXPECT_EQ(music->views().musicSongs().contains(song), !c.deleted);
        EXPECT_EQ(banner(), c.banner);
    }
}

TEST_F(SongRowsTest, ThePlusMenuOffersRemoveFromThisPlaylistOnlyOnAPlaylistPage)
{
    const Song alpha = annSongs().at(0);
    ASSERT_TRUE(awaitVoid(music->addToPlaylist("Road", alpha)));
    list->setSongs(annSongs(), QString());
    clickButton(0, Button::plus);
    QList<QWidget*> rows = openedChoices("menuRow");
    EXPECT_EQ(accessibleNames(rows), QStringList({"Add to queue", "Add to playlist"}));
    QTest::keyClick(rows.value(0), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !modalOpen(); }, 3000));

    // The third argument names the playlist whose page the list stands on, and this alone adds the
    // third choice to the menu for the same song.
    list->setSongs(music->views().playlist("Road"), QString(), QStringLiteral("Road"));
    clickButton(0, Button::plus);
    rows = openedChoices("menuRow");
    EXPECT_EQ(accessibleNames(rows), QStringList({"Add to queue", "Add to playlist", "Remove from this playlist"}));
    choose(rows, "Remove from this playlist");
    ASSERT_TRUE(waitUntil([&] { return music->views().playlist("Road").isEmpty(); }));
}

TEST_F(SongRowsTest, AddToQueueWithNothingPlayingStartsTheSong)
{
    list->setSongs(annSongs(), QString());
    clickButton(3, Button::plus);
    choose(openedChoices("menuRow"), "Add to queue");
    ASSERT_TRUE(waitUntil([&] { return music->queue().current().has_value(); }));
    // Row 3 is Aria. With an empty queue, adding a song makes it the current one, while the banner
    // keeps the wording for a song placed next.
    EXPECT_EQ(music->queue().current()->title(), "Aria");
    EXPECT_TRUE(waitUntil([&] { return banner() == "\"Aria\" plays next."; }, 3000)) << qPrintable(banner());
}

TEST_F(SongRowsTest, ThePlaylistPickerAddsToAChosenOrANewTrimmedPlaylist)
{
    const Song alpha = annSongs().at(0);
    ASSERT_TRUE(awaitVoid(music->addToPlaylist("road", alpha)));
    ASSERT_TRUE(awaitVoid(music->addToPlaylist("Beach", byTitle("Bravo"))));
    // Adds to the Beach that exists already, so the picker must still show two playlists and not
    // three.
    ASSERT_TRUE(awaitVoid(music->addToPlaylist("Beach", byTitle("Aria"))));
    list->setSongs(annSongs(), QString());

    clickButton(0, Button::plus);
    choose(openedChoices("menuRow"), "Add to playlist");
    PlaylistPicker* picker = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (picker = window.findChild<PlaylistPicker*>()) != nullptr; }, 3000));
    const QList<QAbstractButton*> rows = picker->rows();
    // The rows are sorted by name: "road" was made first but comes after "Beach".
    EXPECT_EQ(accessibleNames(QList<QWidget*>(rows.begin(), rows.end())), QStringList({"Beach", "road"}));
    EXPECT_FALSE(picker->field()->hasFocus()) << "playlists exist, so the field waits";
    // Three spaces trim to an empty name, so Return must create nothing and leave the dialog open.
    QTest::keyClicks(picker->field(), "   ");
    QTest::keyClick(picker->field(), Qt::Key_Return);
    spin(50);
    EXPECT_TRUE(modalOpen()) << "an empty name keeps the dialog open";
    // Spaces around the name, together with any left from the first attempt, are trimmed, so the
    // playlist is called "Road trip".
    QTest::keyClicks(picker->field(), " Road trip ");
    QTest::mouseClick(picker->createButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return music->views().playlist("Road trip").contains(alpha); }));
    EXPECT_EQ(banner(), "Added to \"Road trip\".");

    // A song the playlist already holds: the banner, and the playlist unchanged.
    ASSERT_TRUE(waitUntil([&] { return !modalOpen(); }, 3000));
    clickButton(0, Button::plus);
    choose(openedChoices("menuRow"), "Add to playlist");
    // The count of three also tells the new dialog from the earlier one, which had two rows. In
    // order they are Beach, road and Road trip, so index 1 is "road".
    ASSERT_TRUE(waitUntil([&] { return (picker = window.findChild<PlaylistPicker*>()) && picker->rows().size() == 3; }, 3000));
    QTest::mouseClick(picker->rows().at(1), Qt::LeftButton); // "road", which holds alpha
    ASSERT_TRUE(waitUntil([&] { return banner() == "Added to \"road\"."; }, 3000));
    const auto road = std::find_if(music->library().playlists().begin(), music->library().playlists().end(),
                                   [](const Playlist& p) { return p.name == "road"; });
    ASSERT_NE(road, music->library().playlists().end());
    // The banner reads as for any other song, but the id must be in the playlist just once.
    EXPECT_EQ(road->ids, QStringList{alpha.id()});
}

TEST_F(SongRowsTest, AnEmptyListShowsItsEmptyText)
{
    list->setSongs({}, QStringLiteral("No favorites match \"zz\"."));
    EXPECT_FALSE(list->view()->isVisible());
    // With the view hidden there are no row buttons left to click or to offer as hints.
    EXPECT_TRUE(list->visibleControls().isEmpty());
    list->setSongs(annSongs(), QString());
    EXPECT_TRUE(list->view()->isVisible());
}

TEST_F(SongRowsTest, SharingCopiesTheFileOrShowsItsFolder)
{
    // Sets up the desktop's way of sharing, whose sheet the two calls below choose from, so it
    // must come first.
    registerDesktopFileShare();
    const Song alpha = annSongs().at(0);

    auto copying = shareSong(&window, alpha);
    choose(openedChoices("menuTile"), "Copy file");
    ASSERT_TRUE(waitUntil([&] { return !banner().isEmpty(); }, 3000));
    EXPECT_EQ(banner(), "File copied.");
    const QMimeData* copied = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->urls(), QList<QUrl>{QUrl::fromLocalFile(*alpha.path())});

    // The folder goes to the desktop's opener, which the test stands in for.
    UrlOpener opener;
    // From here on, opening a file address calls the slot instead of starting a file manager on
    // the machine that runs the tests.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &opener, "open");
    ASSERT_TRUE(waitUntil([&] { return !modalOpen(); }, 3000));
    auto showing = shareSong(&window, alpha);
    choose(openedChoices("menuTile"), "Show in folder");
    ASSERT_TRUE(waitUntil([&] { return !opener.opened.isEmpty(); }, 3000));
    // The handler is registered for the whole program, while `opener` is a local of this test, so
    // it is taken out before the object goes.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    // The address must be that of the folder that holds the song, not of the song's file.
    EXPECT_EQ(opener.opened, QList<QUrl>{QUrl::fromLocalFile(QFileInfo(*alpha.path()).absolutePath())});
}

TEST_F(SongRowsTest, ASongWithoutAFileSharesNothing)
{
    // Without a path but with a content address the song is known to the library and still has no
    // file to hand over.
    const Song known = Song::fromFile(QStringLiteral("/nowhere/x.mp3"), std::nullopt, QStringLiteral("content://media/7"));
    ASSERT_FALSE(known.path().has_value());
    // Nobody makes a choice here, so the call has to finish by itself within two seconds; a sheet
    // waiting for an answer would let the time run out.
    ASSERT_TRUE(awaitVoid(shareSong(&window, known), 2000));
    EXPECT_FALSE(modalOpen());
}


TEST_F(SongRowsTest, TheRowButtonsTakePartInTheHints)
{
    list->setSongs(annSongs(), QString());
    const QList<Hint> hints = ZedazHints::find(list);
    const QList<SongList::RowControl> controls = list->visibleControls();
    ASSERT_EQ(controls.size(), 3 * annSongs().size());
    for (const SongList::RowControl& control : controls) {
        // The control's rectangle is in the list's coordinates and the hint's in the window's, so
        // it is shifted by the list's place in the window. The comparison is exact, in text and in
        // rectangle.
        const Hint expected{control.tooltip, QRectF(control.rect.translated(list->mapTo(&window, QPoint())))};
        EXPECT_TRUE(hints.contains(expected)) << qPrintable(control.tooltip) << " of row " << control.row;
    }
}

#include "song_rows_test.moc"
