// The Playlists tab and the page of one playlist, over a real service and real files: making,
// finding and deleting playlists, the song counts, and a playlist page that follows its
// playlist as it changes.
#include "page_test_support.h"

#include "music_page.h"
#include "zedaz_app_bar.h"
#include "nav_stack.h"
#include "pill_button.h"
#include "playlist_page.h"
#include "playlists_tab.h"
#include "song_list.h"
#include "zedaz_modal_route.h"
#include "zedaz_text_dialog.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QListView>
#include <QTest>
#include <QVBoxLayout>

using namespace zedaz;
using namespace zedaz::test;

namespace {

// Drives the Playlists tab, and the pages opened from it, with real clicks and keys, then checks
// both the widgets and the service behind them. Each test starts from a loaded player over three
// songs and a MusicPage pushed on a NavStack with the Playlists tab showing. Changes go in either
// through the page's dialogs or directly through the player, and the widgets must follow in both
// cases. Steps started by a click are waited for, while tasks on the player are awaited before
// their effect is read.
class PlaylistsTest : public PageTest {
protected:
    // Hides PageTest::music(), the path of the music folder, inside this class and its tests;
    // addSong() still uses the method because it belongs to the base.
    MusicPlayer* music = nullptr;
    NavStack* stack = nullptr;
    MusicPage* page = nullptr;
    QList<Song> songs; // Alpha, Bravo, Charlie

    void SetUp() override
    {
        // Goes first because it sizes the window that the stack copies below and installs the
        // overlay on it.
        PageTest::SetUp();
        addSong(QStringLiteral("tone440-2s-44k-stereo.mp3"), QStringLiteral("Band - Alpha.mp3"));
        addSong(QStringLiteral("tone440-2s-44k-stereo.ogg"), QStringLiteral("Band - Bravo.ogg"));
        addSong(QStringLiteral("tone440-2s-44k-stereo.flac"), QStringLiteral("Band - Charlie.flac"));
        // The files must be in the folder before this call, since the player finds its songs while
        // loading.
        music = &loadedPlayer();
        songs = music->views().arranged(music->views().musicSongs(), SongOrder::title, QString());
        // The tests pick songs by index, so this fixes that 0 is Alpha, 1 is Bravo and 2 is
        // Charlie. A fatal failure in SetUp keeps GoogleTest from running the test body.
        ASSERT_EQ(titles(songs), QStringList({"Alpha", "Bravo", "Charlie"}));

        stack = new NavStack(nullptr, &window);
        stack->resize(window.size());
        page = new MusicPage(*music);
        stack->pushWidget(page, {QStringLiteral("music"), {}});
        page->setCurrentTab(MusicPage::playlistsTab);
        window.show();
    }

    void TearDown() override
    {
        // A test may end with a dialog still open or fading. Closing the routes and then pausing
        // lets them finish while the window and page still exist.
        for (auto* route : window.findChildren<ZedazModalRoute*>())
            route->close();
        spin(50);
        PageTest::TearDown();
    }

    PlaylistsTab* tab() const { return page->playlists(); }
    void search(const QString& text) { page->searchField()->setText(text); }

    void makePlaylist(const QString& name)
    {
        // Goes through the user's path: the first row opens a name dialog, the name is typed and
        // Create is pressed. The ASSERT macros leave this helper but not the test that called it,
        // so callers check the result themselves.
        QTest::mouseClick(tab()->newRow(), Qt::LeftButton);
        ZedazTextDialog* dialog = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (dialog = window.findChild<ZedazTextDialog*>()) != nullptr; }, 3000));
        QTest::keyClicks(dialog->field(), name);
        ASSERT_TRUE(pressDialogButton(QStringLiteral("Create")));
        // An answered dialog can stay in the window while it fades out, so either its absence or
        // its closed state counts as done.
        ASSERT_TRUE(waitUntil([&] { return !window.findChild<ZedazModalRoute*>("zedazDialog") || window.findChild<ZedazModalRoute*>("zedazDialog")->closed(); }, 3000));
    }
};

} // namespace

TEST_F(PlaylistsTest, MadeFoundSortedAndCounted)
{
    EXPECT_EQ(tab()->emptyText(), "No playlists yet. Make one here, or add a song to one with the + on its row.");

    makePlaylist(QStringLiteral("Road trip"));
    // The dialog closes without handing back a task to await, so the new name is polled for.
    ASSERT_TRUE(waitUntil([&] { return tab()->names() == QStringList{"Road trip"}; }));
    EXPECT_TRUE(tab()->emptyText().isEmpty());
    // A name that is taken changes nothing.
    makePlaylist(QStringLiteral("Road trip"));
    // Nothing is expected to change, so there is no condition to wait for; the pause gives a wrong
    // second playlist time to appear before the count.
    spin(50);
    EXPECT_EQ(music->library().playlists().size(), 1);

    // Neither "chill" nor "Morning" was made beforehand: adding a song to an unknown name creates
    // the playlist.
    ASSERT_TRUE(awaitVoid(music->addToPlaylist(QStringLiteral("chill"), songs[0])));
    ASSERT_TRUE(awaitVoid(music->addToPlaylist(QStringLiteral("Morning"), songs[1])));
    ASSERT_TRUE(awaitVoid(music->addToPlaylist(QStringLiteral("Morning"), songs[2])));
    // A case-sensitive sort would put "chill" last, because capitals come before small letters in
    // character order.
    EXPECT_EQ(tab()->names(), QStringList({"chill", "Morning", "Road trip"})) << "by name, whatever the case";

    // Counts are of the songs the library holds; one song still says "songs".
    const auto subtitle = [&](const QString& name) {
        // The row is looked up anew on each call, so the text is that of the row shown now. A
        // missing row gives an empty string, which fails the comparison instead of crashing.
        auto* row = qobject_cast<QAbstractButton*>(tab()->row(name));
        return row ? row->accessibleDescription() : QString();
    };
    EXPECT_EQ(subtitle("chill"), "1 songs");
    EXPECT_EQ(subtitle("Morning"), "2 songs");
    EXPECT_EQ(subtitle("Road trip"), "0 songs");
    // Morning held Bravo and Charlie. Taking Charlie out of the library leaves one song to count,
    // though the playlist itself was not edited.
    ASSERT_TRUE(awaitVoid(music->removeFromLibrary(songs[2])));
    EXPECT_EQ(subtitle("Morning"), "1 songs");

    search(QStringLiteral("ROAD"));
    EXPECT_EQ(tab()->names(), QStringList{"Road trip"});
    search(QStringLiteral("zzz"));
    EXPECT_TRUE(tab()->names().isEmpty());
    EXPECT_EQ(tab()->emptyText(), "No playlists match \"zzz\".");
    EXPECT_TRUE(tab()->newRow()->isVisible()) << "the first row is always there";
}

TEST_F(PlaylistsTest, DeletingAsksAndKeepsTheSongs)
{
    // Both playlists share Alpha, so deleting Beach can be shown to leave the song in the library
    // and in Road.
    ASSERT_TRUE(awaitVoid(music->addToPlaylist(QStringLiteral("Beach"), songs[0])));
    ASSERT_TRUE(awaitVoid(music->addToPlaylist(QStringLiteral("Road"), songs[0])));
    // Finds the button by its tooltip among those in the row. The row must exist, as it is used
    // without a check.
    const auto deleteButton = [&](const QString& name) {
        QAbstractButton* found = nullptr;
        for (auto* b : tab()->row(name)->findChildren<QAbstractButton*>())
            if (b->toolTip() == "Delete this playlist")
                found = b;
        return found;
    };

    // Cancel has to come first: the second round needs Beach's row again, so it also proves that
    // cancelling kept the playlist.
    for (const char* answer : {"Cancel", "Delete"}) {
        SCOPED_TRACE(answer);
        QAbstractButton* button = deleteButton(QStringLiteral("Beach"));
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_TRUE(pressDialogButton(QString::fromLatin1(answer)));
        spin(50);
    }
    ASSERT_TRUE(waitUntil([&] { return tab()->names() == QStringList{"Road"}; }));
    EXPECT_TRUE(music->views().musicSongs().contains(songs[0]));
    EXPECT_EQ(music->views().playlist(QStringLiteral("Road")), QList<Song>{songs[0]});
}

TEST_F(PlaylistsTest, APlaylistPageFollowsItsPlaylist)
{
    // Charlie goes in before Alpha, the reverse of title order, so the checks below can tell the
    // playlist's own order from a sorted one.
    ASSERT_TRUE(awaitVoid(music->addToPlaylist(QStringLiteral("Road"), songs[2])));
    ASSERT_TRUE(awaitVoid(music->addToPlaylist(QStringLiteral("Road"), songs[0])));

    // Tapping the row opens the playlist's page on the stack.
    QWidget* road = tab()->row(QStringLiteral("Road"));
    ASSERT_NE(road, nullptr);
    // The click below lands at x = 200, which is inside the row only once the layout has made it
    // wider than that.
    ASSERT_TRUE(waitUntil([&] { return road->isVisible() && road->width() > 200; })) << "rows are laid out";
    QTest::mouseClick(road, Qt::LeftButton, {}, QPoint(200, 30));
    PlaylistPage* playlist = nullptr;
    // The cast result is stored inside the condition, so the wait ends with the pointer already
    // set to the page on top of the stack.
    ASSERT_TRUE(waitUntil([&] { return stack->top() && (playlist = qobject_cast<PlaylistPage*>(stack->top()->widget())); }));
    EXPECT_EQ(playlist->name(), "Road");
    SongList* list = playlist->songList();
    EXPECT_EQ(titles(list->songs()), QStringList({"Charlie", "Alpha"})) << "in the playlist's order";
    EXPECT_EQ(list->playlist(), std::optional<QString>("Road"));

    // Tapping the second song plays the playlist from it.
    const QRect second = list->rowRect(1);
    ASSERT_FALSE(second.isEmpty());
    QWidget* viewport = list->view()->viewport();
    // rowRect() is in the list's coordinates, while the item view takes mouse events on its
    // viewport, so the point is mapped first.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, viewport->mapFrom(list, QPoint(second.left() + 200, second.center().y())));
    // The queue may still be empty while the tap is being handled, so the current song is tested
    // before its title is read.
    ASSERT_TRUE(waitUntil([&] { return music->queue().current() && music->queue().current()->title() == "Alpha"; }));
    EXPECT_EQ(titles(music->queue().songs()), QStringList({"Charlie", "Alpha"}));
    ASSERT_TRUE(awaitVoid(music->stop()));

    const QString empty = QStringLiteral("No songs in \"Road\" yet. Add them with the + on a song's row.");
    // The open page is not told about these edits; its list must follow the service through them.
    ASSERT_TRUE(awaitVoid(music->removeFromPlaylist(QStringLiteral("Road"), songs[2])));
    ASSERT_TRUE(awaitVoid(music->removeFromPlaylist(QStringLiteral("Road"), songs[0])));
    EXPECT_TRUE(list->songs().isEmpty());
    EXPECT_EQ(list->emptyText(), empty);

    // Deleted from elsewhere: the page shows its empty text.
    ASSERT_TRUE(awaitVoid(music->addToPlaylist(QStringLiteral("Road"), songs[1])));
    EXPECT_EQ(list->songs().size(), 1);
    ASSERT_TRUE(awaitVoid(music->deletePlaylist(QStringLiteral("Road"))));
    EXPECT_TRUE(list->songs().isEmpty());
    EXPECT_EQ(list->emptyText(), empty);
}

TEST_F(PlaylistsTest, ImportedFromTheMenuAndExportedFromThePage)
{
    EXPECT_TRUE(page->appBar()->overflowLabels().contains(QStringLiteral("Import playlist…")));
    QFile road(tree.filePath(QStringLiteral("road.m3u8")));
    ASSERT_TRUE(road.open(QIODevice::WriteOnly));
    // Entries are relative to the playlist file's folder. The first matches exactly, the second
    // names no file, and the third must still find Alpha despite its backslash and different case.
    road.write("#EXTM3U\nmusic/Band - Charlie.flac\nmusic/Gone.mp3\nMUSIC\\band - alpha.MP3\n");
    road.close();
    // Takes the name "road" in advance, so the import of road.m3u8 has to settle on "road (2)".
    ASSERT_TRUE(awaitVoid(music->createPlaylist(QStringLiteral("road"))));

    // The picker is handed over to FilePicker, so the test keeps no pointer to it. That is why
    // PagePicker records what it was offered in static members.
    FilePicker::install(std::make_unique<PagePicker>(QStringList{road.fileName()}));
    ASSERT_TRUE(awaitVoid(tab()->importFiles()));
    EXPECT_EQ(banner(), QStringLiteral("Imported \"road (2)\" with 2 songs. 1 of 3 songs in \"road.m3u8\" were not found."));
    EXPECT_EQ(tab()->names(), QStringList({"road", "road (2)"}));
    EXPECT_EQ(titles(music->views().playlist(QStringLiteral("road (2)"))), QStringList({"Charlie", "Alpha"}));

    // Exported from the page's menu as the kind of file picked, and read back the same.
    PlaylistPage::open(page, *music, QStringLiteral("road (2)"));
    PlaylistPage* playlist = nullptr;
    ASSERT_TRUE(waitUntil([&] { return stack->top() && (playlist = qobject_cast<PlaylistPage*>(stack->top()->widget())); }));
    const QString out = tree.filePath(QStringLiteral("out/road.xspf"));
    // The folder must exist before the export; the last case below relies on a missing folder to
    // make the write fail.
    QDir().mkpath(QFileInfo(out).absolutePath());
    FilePicker::install(std::make_unique<PagePicker>(QStringList{out}));
    // The suggested name ends in .m3u8 but the picked path ends in .xspf, so the picked path
    // decides the kind of file.
    ASSERT_TRUE(awaitVoid(playlist->exportFile()));
    EXPECT_EQ(banner(), QStringLiteral("Exported 2 songs to \"road.xspf\"."));
    EXPECT_EQ(PagePicker::suggestedName, QStringLiteral("road (2).m3u8"));
    ASSERT_EQ(PagePicker::offered.size(), 2);
    EXPECT_EQ(PagePicker::offered[1].extensions, QStringList({"xspf"}));
    // Reading the export back checks its content without depending on the file's exact text. The
    // playlist is then looked up by the name the import returned, since the wanted one may be
    // taken.
    const auto again = await(music->importPlaylist(out));
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(titles(music->views().playlist(again->name)), QStringList({"Charlie", "Alpha"}));

    // A file that cannot be written: the page says so.
    FilePicker::install(std::make_unique<PagePicker>(QStringList{tree.filePath(QStringLiteral("none/road.m3u8"))}));
    ASSERT_TRUE(awaitVoid(playlist->exportFile()));
    EXPECT_EQ(banner(), QStringLiteral("Could not write \"road.m3u8\"."));
}
