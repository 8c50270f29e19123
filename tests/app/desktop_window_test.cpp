// The real window as a desktop user meets it: its keyboard, the "Keyboard shortcuts" sheet in
// the "More" menu, and files dropped on it.
#include "../music/playback_harness.h"

#include "desktop_session.h"
#include "file_drop.h"
#include "full_screen_video.h"
#include "icon_button.h"
#include "keyboard_shortcuts.h"
#include "media_video_player.h"
#include "music_page.h"
#include "music_settings_page.h"
#include "nav_stack.h"
#include "notification_bar.h"
#include "playlist_page.h"
#include "top_tab_bar.h"
#include "zedaz_app_bar.h"
#include "zedaz_overlay.h"
#include "zoriz_edevi_redoz_avediz_app.h"

#include <QApplication>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>
#include <QUrl>

#include <functional>

using namespace zedaz;
using namespace zedaz::test;

namespace {

// The bottom route's widget, so the home page is found even with other screens pushed over it.
// first() needs at least one route, and the cast gives null if that widget is not a MusicPage.
MusicPage* homePage(ZorizEdeviRedozAvedizApp& root)
{
    return qobject_cast<MusicPage*>(root.navigator()->routes().first()->widget());
}

// The banner's text is read from its accessible name. No banner gives an empty string, so a test
// can poll this and compare it with the full text it waits for.
QString banner()
{
    QWidget* shown = NotificationBar::current();
    return shown ? shown->accessibleName() : QString();
}

// A key the test library cannot type (the media keys), pressed on `widget`.
void press(QWidget* widget, int key)
{
    // sendEvent delivers at once and does not take ownership, so both events can live on the
    // stack. A key the widget does not accept goes on to its parents up to the window, which is
    // why a press on the tab strip can work like one on the window.
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &down);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &up);
}

// The real window with its desktop session (without a bus) over a service whose library is loaded.
struct WindowWithSession {
    // The members are built before this body runs, so the session already exists when the library
    // loads and the window is shown.
    WindowWithSession()
    {
        harness.load();
        root.showWhenReady();
    }
    // The order of these members matters: the session takes the window and the harness's player,
    // so both must be built before it. Destruction runs the other way, session first and harness
    // last.
    PlaybackHarness harness;
    ZorizEdeviRedozAvedizApp root{false};
    DesktopSession session{root, harness.player(), nullptr, QStringLiteral("unix:path=/nonexistent/bus")};
};

// Looks through the whole widget tree for the object name and tests that the sheet exists, not
// that it is visible. A closing sheet counts as open until its widget is gone, so callers wait for
// either answer instead of reading it once.
bool sheetOpen(ZorizEdeviRedozAvedizApp& root)
{
    return root.findChild<QWidget*>("keyboardShortcuts") != nullptr;
}

} // namespace

TEST(DesktopWindow, KeyboardOnTheRealWindow)
{
    PlaybackHarness harness;
    MusicPlayer& player = harness.player();
    // There is no DesktopSession object in this test, so the menu rows are asked for through the
    // static call, before the window and its bar are built.
    DesktopSession::addMenuRows();
    ZorizEdeviRedozAvedizApp root(false);
    root.showWhenReady();
    root.activateWindow();
    // QApplication::focusWidget() names a widget only while one of the application's windows is
    // active, and the Ctrl+F check further down depends on it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&root));
    KeyboardShortcuts keys(&root, root.navigator(), player);
    int hintsShown = 0;
    ZedazAppBar::setHintsHandler([&](QWidget*) { ++hintsShown; });

    const QList<Song> songs = harness.longSongs({"A", "B", "C"});
    // A song counts as started once its voice runs and the position moves; a pause asked for
    // while it still loads is overtaken by the start.
    const auto started = [&](const Song& song) {
        // Reads current() without checking it, so the queue must hold a current song first: call
        // this only after playQueue has succeeded.
        return waitUntil([&] { return player.queue().current()->id() == song.id() && player.playback().position() > 0ms; }, 5000);
    };
    ASSERT_TRUE(awaitVoid(player.playQueue(songs)));
    ASSERT_TRUE(started(songs[0]));
    MusicPage* page = homePage(root);
    ASSERT_NE(page, nullptr);
    QLineEdit* search = page->searchField();

    // Space while typing is a space in the search text, not a pause.
    QTest::keyClick(search, Qt::Key_Space);
    // The two checks belong together: the text shows that the field got the key, and the music
    // still playing shows that the window did not act on it as well.
    EXPECT_EQ(search->text(), " ");
    EXPECT_TRUE(player.playback().playing());
    search->clear();

    // Space on a control that has no use for it (the tab strip) reaches the window: pause, play.
    QTest::keyClick(page->tabs(), Qt::Key_Space);
    EXPECT_TRUE(waitUntil([&] { return !player.playback().playing(); }, 3000));
    QTest::keyClick(page->tabs(), Qt::Key_Space);
    EXPECT_TRUE(waitUntil([&] { return player.playback().playing(); }, 3000));
    // The buttons are found by their tooltips. A changed tooltip, or a widget of another type
    // behind it, leaves the pointer null and stops the test at the asserts below.
    IconButton* settings = nullptr;
    IconButton* addFiles = nullptr;
    for (QWidget* w : page->appBar()->actionWidgets()) {
        if (w->toolTip() == "Music settings")
            settings = qobject_cast<IconButton*>(w);
        if (w->toolTip() == "Add music files")
            addFiles = qobject_cast<IconButton*>(w);
    }
    ASSERT_NE(settings, nullptr);
    ASSERT_NE(addFiles, nullptr);
    // These count the buttons' own clicked signals, to show that a shortcut works through the
    // bar's button: Ctrl+O must raise addFilesClicks to 1, and two presses of Ctrl+, must raise
    // settingsClicks only to 1.
    int settingsClicks = 0;
    int addFilesClicks = 0;
    QObject::connect(settings, &QAbstractButton::clicked, [&] { ++settingsClicks; });
    QObject::connect(addFiles, &QAbstractButton::clicked, [&] { ++addFilesClicks; });

    // Skipping and seeking, wherever the focus is; in the search field the arrows stay the
    // field's.
    QTest::keyClick(&root, Qt::Key_Right, Qt::ControlModifier);
    ASSERT_TRUE(started(songs[1]));
    search->setText("abc def");
    search->setCursorPosition(0);
    QTest::keyClick(search, Qt::Key_Right, Qt::ControlModifier);
    // Ctrl+Right moves a line edit's cursor by a word, so it leaves 0. The unchanged song id on
    // the next line shows that the same key did not also skip.
    EXPECT_GT(search->cursorPosition(), 0);
    EXPECT_EQ(player.queue().current()->id(), songs[1].id());
    search->clear();
    ASSERT_TRUE(awaitVoid(player.seek(10s)));
    QTest::keyClick(page->tabs(), Qt::Key_Right, Qt::ShiftModifier);
    // One step is 5 s: from 10 s it lands on 15 s. The upper bound leaves 2 s for the song playing
    // on while the test runs.
    EXPECT_GE(player.playback().position(), 15s);
    EXPECT_LT(player.playback().position(), 17s);
    QTest::keyClick(&root, Qt::Key_Left, Qt::ShiftModifier);
    // Back by the same 5 s: a position between 15 s and 17 s comes down to between 10 s and 12 s.
    EXPECT_LT(player.playback().position(), 12s);
    // The step back is tried from the very start of the song, where it is expected to reach
    // songs[0] and not just to rewind songs[1].
    ASSERT_TRUE(awaitVoid(player.seek(0s)));
    QTest::keyClick(&root, Qt::Key_Left, Qt::ControlModifier);
    ASSERT_TRUE(started(songs[0]));

    // Media keys in the window: Play (the keyboard's one play key, XF86AudioPlay) plays and
    // pauses, Pause only pauses, Stop goes back to the start of the song.
    press(page->tabs(), Qt::Key_MediaTogglePlayPause);
    EXPECT_TRUE(waitUntil([&] { return !player.playback().playing(); }, 3000));
    press(&root, Qt::Key_MediaPause);
    // That nothing happens cannot be waited for as a condition, so the event loop runs for a
    // moment to let a mistaken start show itself.
    spin(50);
    EXPECT_FALSE(player.playback().playing());
    // Three presses of the same key from a paused song: play, pause, play. The first two go to the
    // search field, which must not keep media keys for itself, and the last leaves the music
    // playing for the Next key.
    press(search, Qt::Key_MediaPlay);
    EXPECT_TRUE(waitUntil([&] { return player.playback().playing(); }, 3000));
    press(search, Qt::Key_MediaPlay);
    EXPECT_TRUE(waitUntil([&] { return !player.playback().playing(); }, 3000));
    press(&root, Qt::Key_MediaPlay);
    EXPECT_TRUE(waitUntil([&] { return player.playback().playing(); }, 3000));
    press(&root, Qt::Key_MediaNext);
    EXPECT_TRUE(waitUntil([&] { return player.queue().current()->id() == songs[1].id(); }, 3000));
    // The current id can change before the new song's voice runs, so this waits for a moving
    // position before the seek.
    ASSERT_TRUE(started(songs[1]));
    // Moves well away from the start. Without it, the check for a position under 1 s could pass
    // even if Stop only paused.
    ASSERT_TRUE(awaitVoid(player.seek(12s)));
    press(&root, Qt::Key_MediaStop);
    EXPECT_TRUE(waitUntil([&] { return !player.playback().playing() && player.playback().position() < 1s; }, 3000));
    EXPECT_EQ(player.queue().current()->id(), songs[1].id()) << "Stop keeps the queue";
    press(&root, Qt::Key_MediaPlay);
    EXPECT_TRUE(waitUntil([&] { return player.playback().playing(); }, 3000));

    // Ctrl+Up and Ctrl+Down change the volume by 5, kept within 0 and 100, also from the search
    // field.
    ASSERT_TRUE(awaitVoid(player.setVolume(50)));
    QTest::keyClick(page->tabs(), Qt::Key_Up, Qt::ControlModifier);
    // Read without waiting, so the volume has to be changed by the time keyClick returns. The
    // steps are 50 to 55, then twice down to 45.
    EXPECT_EQ(player.outputVolume().percent(), 55);
    QTest::keyClick(search, Qt::Key_Down, Qt::ControlModifier);
    QTest::keyClick(search, Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(player.outputVolume().percent(), 45);
    ASSERT_TRUE(awaitVoid(player.setVolume(98)));
    QTest::keyClick(&root, Qt::Key_Up, Qt::ControlModifier);
    QTest::keyClick(&root, Qt::Key_Up, Qt::ControlModifier);
    // 98 plus 5 would be 103 and is held at 100; the second press must leave it there.
    EXPECT_EQ(player.outputVolume().percent(), 100);
    ASSERT_TRUE(awaitVoid(player.setVolume(3)));
    QTest::keyClick(&root, Qt::Key_Down, Qt::ControlModifier);
    // 3 minus 5 would be -2 and is held at 0.
    EXPECT_EQ(player.outputVolume().percent(), 0);

    // Ctrl+F goes to the search field; F1 shows the hints; Ctrl+O is "Add music files" (the
    // picker answers as cancelled here).
    page->tabs()->setFocus();
    // The focus was put on the tab strip first, so finding it in the search field afterwards can
    // only come from the shortcut.
    QTest::keyClick(page->tabs(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(QApplication::focusWidget(), search);
    QTest::keyClick(&root, Qt::Key_F1);
    EXPECT_EQ(hintsShown, 1);
    QTest::keyClick(search, Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(addFilesClicks, 1);

    // "Keyboard shortcuts" is in the "More" menu of the bar; Escape closes its sheet.
    EXPECT_TRUE(page->appBar()->overflowLabels().contains("Keyboard shortcuts"));
    ASSERT_NE(page->appBar()->moreButton(), nullptr);
    EXPECT_TRUE(page->appBar()->moreButton()->isVisible());
    showKeyboardShortcuts(page->appBar());
    ASSERT_TRUE(waitUntil([&] { return sheetOpen(root); }, 2000));
    QWidget* sheet = root.findChild<QWidget*>("keyboardShortcuts");
    QTest::keyClick(sheet, Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([&] { return !sheetOpen(root); }, 3000));

    // Ctrl+, opens the music settings once, from wherever the focus is.
    QTest::keyClick(&root, Qt::Key_Comma, Qt::ControlModifier);
    // Two routes are the home page and the settings. The second press below must add no third
    // route and must not click the button again.
    ASSERT_TRUE(waitUntil([&] { return root.navigator()->routes().size() == 2; }, 2000));
    spin(50);
    QTest::keyClick(&root, Qt::Key_Comma, Qt::ControlModifier);
    spin(50);
    EXPECT_EQ(root.navigator()->routes().size(), 2);
    EXPECT_EQ(settingsClicks, 1);
    // The handler is set through a static function and counts into a local variable of this test,
    // so it is taken out before that variable goes away.
    ZedazAppBar::setHintsHandler({});

    // The sheet lists the keys; Ctrl+Q closes the window, as its close button does.
    QStringList listed;
    for (const ShortcutRow& row : keyboardShortcutRows())
        listed.append(row.keys);
    // contains() compares whole entries, so each of these must be listed under exactly this text
    // and not as part of a longer one.
    for (const char* key : {"Ctrl+Up", "Ctrl+Down", "Ctrl+O", "Ctrl+Q"})
        EXPECT_TRUE(listed.contains(key)) << key;
    QTest::keyClick(&root, Qt::Key_Q, Qt::ControlModifier);
    // The window lives on this test's stack, so closing may hide it but must not delete it.
    EXPECT_TRUE(waitUntil([&] { return !root.isVisible(); }, 2000));
}

TEST(DesktopWindow, EscapeAltLeftAndTheMouseBackButtonLeavePushedScreens)
{
    PlaybackHarness harness;
    MusicPlayer& player = harness.player();
    ZorizEdeviRedozAvedizApp root(false);
    root.showWhenReady();
    root.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&root));
    KeyboardShortcuts keys(&root, root.navigator(), player);
    NavStack* stack = root.navigator();
    MusicPage* page = homePage(root);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(awaitVoid(player.createPlaylist(QStringLiteral("Road"))));
    registerDesktopVideoPlayer();
    // The test owns the player and lends its raw pointer to each FullScreenVideo: three in the
    // loop over the ways back and one for the Space check at the end.
    const std::unique_ptr<VideoPlayer> video = VideoPlayer::create(VideoSource::file(fixture("audio/video-2s-320x180.mp4")));
    ASSERT_NE(video, nullptr);
    int videoToggles = 0;

    const auto depth = [&] { return stack->routes().size(); };
    const auto typed = [&](Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        // The key goes to the native window, not to a chosen widget, so Qt finds the receiver
        // itself from the shortcuts and the focus, as with a real keyboard. windowHandle() needs a
        // window that has been shown.
        QTest::keyClick(root.windowHandle(), key, modifiers);
    };
    const auto mouseButton = [&](Qt::MouseButton button) {
        // The middle of the window lies over whatever is in front, be it a pushed screen or a
        // sheet.
        const QPoint middle(root.width() / 2, root.height() / 2);
        QTest::mousePress(root.windowHandle(), button, {}, middle);
        QTest::mouseRelease(root.windowHandle(), button, {}, middle);
    };
    struct Screen {
        const char* name;
        std::function<void()> open;
    };
    // The full-screen video must stay third, because the Space check at the end opens it as
    // screens[2].
    const Screen screens[] = {
        {"settings", [&] { MusicSettingsPage::open(page, player); }},
        {"playlist page", [&] { PlaylistPage::open(page, player, QStringLiteral("Road")); }},
        {"full-screen video",
         [&] { stack->pushWidget(new FullScreenVideo(video.get(), [&] { ++videoToggles; }), {QStringLiteral("video"), {}}); }},
    };
    struct Way {
        const char* name;
        std::function<void()> back;
    };
    const Way ways[] = {
        {"Escape", [&] { typed(Qt::Key_Escape); }},
        {"Alt+Left", [&] { typed(Qt::Key_Left, Qt::AltModifier); }},
        {"the mouse's Back button", [&] { mouseButton(Qt::BackButton); }},
    };
    for (const Screen& screen : screens) {
        for (const Way& way : ways) {
            SCOPED_TRACE(std::string(screen.name) + ", " + way.name);
            // Nine rounds, three screens by three ways. Each starts from the home page at depth 1
            // and must return there, or the next wait for depth 2 would prove nothing.
            screen.open();
            ASSERT_TRUE(waitUntil([&] { return depth() == 2; }, 2000));
            spin(50);
            way.back();
            EXPECT_TRUE(waitUntil([&] { return depth() == 1; }, 2000));
            // Lets the queued call that follows a pop run before the next screen is pushed.
            spin(50);
        }
    }
    // On the home screen there is nowhere to go back to: nothing happens.
    typed(Qt::Key_Escape);
    typed(Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(depth(), 1);

    // Forward opens again what Back left, from the keys and the mouse.
    MusicSettingsPage::open(page, player);
    ASSERT_TRUE(waitUntil([&] { return depth() == 2; }, 2000));
    typed(Qt::Key_Left, Qt::AltModifier);
    ASSERT_TRUE(waitUntil([&] { return depth() == 1; }, 2000));
    spin(50); // the history hears of the pop in a queued call
    typed(Qt::Key_Right, Qt::AltModifier);
    ASSERT_TRUE(waitUntil([&] { return depth() == 2; }, 2000));
    // This time Escape does the leaving and the mouse does the return, so Forward has to work
    // whichever way the screen was left.
    typed(Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return depth() == 1; }, 2000));
    spin(50);
    mouseButton(Qt::ForwardButton);
    ASSERT_TRUE(waitUntil([&] { return depth() == 2; }, 2000));

    // A sheet in front closes first, with Escape and with Back alike; the screen stays.
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        // The settings screen is still open underneath on purpose. At depth 2, a way back that
        // passed through the sheet would drop the depth to 1; on the home page there would be
        // nothing to lose.
        showKeyboardShortcuts(stack->top()->widget());
        ASSERT_TRUE(waitUntil([&] { return sheetOpen(root); }, 2000));
        // sheetOpen() is true as soon as the sheet exists, so this gives it time to come up before
        // the key or button arrives.
        spin(300);
        way.back();
        EXPECT_TRUE(waitUntil([&] { return !sheetOpen(root); }, 3000));
        EXPECT_EQ(depth(), 2);
    }
    typed(Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([&] { return depth() == 1; }, 2000));

    // Space in the full-screen video is the video's, not the music's, and the screen stays.
    const QList<Song> songs = harness.longSongs({"A"});
    ASSERT_TRUE(awaitVoid(player.playQueue(songs)));
    ASSERT_TRUE(waitUntil([&] { return player.playback().playing(); }, 5000));
    screens[2].open();
    ASSERT_TRUE(waitUntil([&] { return depth() == 2; }, 2000));
    spin(50);
    // Clears whatever the earlier rounds and the opening itself may have counted, so that the 1
    // below is the Space key alone.
    videoToggles = 0;
    typed(Qt::Key_Space);
    // Long enough for a second toggle or a late pause of the music to show before the checks.
    spin(300);
    EXPECT_EQ(videoToggles, 1);
    EXPECT_TRUE(player.playback().playing());
    EXPECT_EQ(depth(), 2);
    typed(Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([&] { return depth() == 1; }, 2000));
}

TEST(DesktopWindow, DroppingTwoFilesAndAFolderAddsThemWithTheBanner)
{
    PlaybackHarness harness;
    MusicPlayer& player = harness.player();
    harness.load();
    ZorizEdeviRedozAvedizApp root(false);
    root.showWhenReady();
    FileDrop drop(&root, root.navigator(), player);

    QTemporaryDir outside;
    const QString one = outside.filePath("one.mp3");
    const QString two = outside.filePath("two.ogg");
    QFile::copy(fixture("audio/tone440-2s-44k-stereo.mp3"), one);
    QFile::copy(fixture("audio/tone440-2s-44k-stereo.ogg"), two);
    QDir(outside.path()).mkpath("folder/inner");
    // One file lies two folders deep and the other directly in the dropped folder, so all of them
    // arrive only if subfolders are searched too.
    QFile::copy(fixture("audio/tone440-2s-44k-stereo.wav"), outside.filePath("folder/inner/three.wav"));
    QFile::copy(fixture("audio/tone440-2s.m4a"), outside.filePath("folder/four.m4a"));
    QFile notes(outside.filePath("notes.txt"));
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.close();

    MusicPage* page = homePage(root);
    QWidget* target = page->searchField(); // a text field would take a file's address as text
    const QPoint at = target->rect().center();
    auto send = [&](const QList<QUrl>& urls, const QString& text = QString()) {
        // The data lives only until send returns, while the adding may go on after that, so the
        // receiver has to take the addresses out during the drop event.
        QMimeData data;
        if (!urls.isEmpty())
            data.setUrls(urls);
        if (!text.isEmpty())
            data.setText(text);
        QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        bool accepted = enter.isAccepted();
        // A refused enter ends the drag, as it does for a real one, and send returns false without
        // a drop.
        if (accepted) {
            QDropEvent dropped(QPointF(at), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(target, &dropped);
            // The source offers both copy and move. The drop must settle on copy, since a move
            // would tell the source that it may remove the user's original files.
            accepted = dropped.isAccepted() && dropped.dropAction() == Qt::CopyAction;
        }
        return accepted;
    };

    const int before = int(player.views().songs().size());
    EXPECT_TRUE(send({QUrl::fromLocalFile(one), QUrl::fromLocalFile(two), QUrl::fromLocalFile(outside.filePath("folder"))}));
    ASSERT_TRUE(waitUntil([&] { return banner() == "4 songs added."; }, 5000)) << banner().toStdString();
    // Two single files and two from the folder make the 4.
    EXPECT_EQ(player.views().songs().size(), before + 4);
    EXPECT_TRUE(page->searchField()->text().isEmpty());

    // One file: the singular banner.
    EXPECT_TRUE(send({QUrl::fromLocalFile(one)}));
    ASSERT_TRUE(waitUntil([&] { return banner() == "1 song added."; }, 5000)) << banner().toStdString();

    // Anything else is refused: a document, a web address; plain text stays the field's.
    const int now = int(player.views().songs().size());
    EXPECT_FALSE(send({QUrl::fromLocalFile(notes.fileName())}));
    EXPECT_FALSE(send({QUrl("https://example.com/song.mp3")}));
    // Gives a mistaken add time to reach the library before the count is compared.
    spin(200);
    EXPECT_EQ(player.views().songs().size(), now);
    EXPECT_TRUE(page->searchField()->text().isEmpty());
}

TEST(DesktopWindow, ADroppedPlaylistIsQueuedAndPlaysWithABannerOfWhatWasNotFound)
{
    // No FileDrop is made here, unlike in the test above: the drop has only the window and its
    // session to take it.
    WindowWithSession window;
    MusicPlayer& player = window.harness.player();
    ZorizEdeviRedozAvedizApp& root = window.root;

    QTemporaryDir outside;
    QFile::copy(fixture("audio/tone440-2s-44k-stereo.mp3"), outside.filePath("one.mp3"));
    QFile::copy(fixture("audio/tone440-2s-44k-stereo.ogg"), outside.filePath("two.ogg"));
    struct Case {
        const char* file;
        QByteArray text;
        QString banner;
        QStringList queued; // file names, in order; empty: nothing plays
    };
    // In "road.m3u8" the missing file and the web address are the 2 of 4 not found, and the other
    // two keep the playlist's order, not the alphabet's. The garbage has its length given because
    // it begins with a zero byte, which would end a plain string at once; its line break makes two
    // entries, and neither is found.
    const QList<Case> cases{
        {"road.m3u8", "two.ogg\r\ngone.mp3\r\nhttp://127.0.0.1/a.mp3\r\none.mp3\r\n",
         "2 of 4 songs in \"road.m3u8\" were not found.", {"two.ogg", "one.mp3"}},
        {"all.pls", "[playlist]\nFile1=one.mp3\n", "1 song from \"all.pls\" queued.", {"one.mp3"}},
        {"empty.xspf", "", "No songs in \"empty.xspf\".", {}},
        {"garbage.m3u", QByteArray("\x00\xff\x13\n\x01", 5), "2 of 2 songs in \"garbage.m3u\" were not found.", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const QString path = outside.filePath(QString::fromUtf8(c.file));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.text);
        // Closed before the drop, since written text may still sit in QFile's buffer until then.
        file.close();
        // The last two cases expect no current song, although the case before them left one.mp3
        // queued, so each round starts from a stopped player.
        ASSERT_TRUE(awaitVoid(player.stop()));

        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(path)});
        QWidget* target = homePage(root)->searchField();
        QDragEnterEvent enter(target->rect().center(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        ASSERT_TRUE(enter.isAccepted());
        QDropEvent dropped(QPointF(target->rect().center()), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &dropped);

        ASSERT_TRUE(waitUntil([&] { return banner() == c.banner; }, 5000)) << banner().toStdString();
        if (c.queued.isEmpty()) {
            // A song that started by mistake would come after the banner, so it gets a moment to
            // appear.
            spin(100);
            EXPECT_FALSE(player.queue().current().has_value());
            continue;
        }
        ASSERT_TRUE(waitUntil([&] { return player.queue().current().has_value(); }, 5000));
        QStringList queued;
        for (const Song& song : player.queue().songs())
            queued.append(QFileInfo(song.id()).fileName());
        EXPECT_EQ(queued, c.queued);
        // The id is the full path, which shows that a bare name in the playlist was looked up in
        // the playlist's own folder.
        EXPECT_EQ(player.queue().current()->id(), outside.filePath(c.queued.first()));
    }
}

TEST(DesktopWindow, FilesThatCannotBeOpenedAreNamedAndAVideoPlaysOnItsOwnScreen)
{
    WindowWithSession window;
    MusicPlayer& player = window.harness.player();
    ZorizEdeviRedozAvedizApp& root = window.root;
    DesktopSession& session = window.session;
    QTemporaryDir outside;
    // The file exists, though empty, so it is refused for its type and not because it is missing.
    QFile notes(outside.filePath("notes.txt"));
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.close();
    QFile::copy(fixture("audio/tone440-2s-44k-stereo.mp3"), outside.filePath("one.mp3"));

    struct Case {
        const char* name;
        QStringList files;
        QString banner;
        bool plays;
    };
    // Only the first failure is named with its reason and the rest are counted: of the three files
    // in the last case, "gone.mp3" is named, "notes.txt" is the 1 more, and "one.mp3" plays.
    const Case cases[] = {
        {"a missing file", {outside.filePath("gone.mp3")}, "Could not open \"gone.mp3\": no such file.", false},
        {"a type the player does not take", {notes.fileName()}, "Could not open \"notes.txt\": not a media file.", false},
        {"two of three, the good one plays",
         {outside.filePath("gone.mp3"), outside.filePath("one.mp3"), notes.fileName()},
         "Could not open \"gone.mp3\": no such file. 1 more file could not be opened.", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(awaitVoid(player.stop()));
        // The call must succeed even when no file could be opened; failures are told through the
        // banner and not through its result.
        ASSERT_TRUE(awaitVoid(session.open(c.files)));
        EXPECT_TRUE(waitUntil([&] { return banner() == c.banner; }, 5000)) << banner().toStdString();
        EXPECT_EQ(player.queue().current().has_value(), c.plays);
    }

    // A video plays on its own screen over the window, and the music waits; the video never
    // joins the music queue.
    ASSERT_TRUE(awaitVoid(player.stop()));
    QFile::copy(fixture("audio/video-2s-320x180.mp4"), outside.filePath("clip.mp4"));
    // The song comes first and the clip second: the song must become the whole queue, with a size
    // of 1, while the clip appears as the second route.
    ASSERT_TRUE(awaitVoid(session.open({outside.filePath("one.mp3"), outside.filePath("clip.mp4")})));
    ASSERT_TRUE(waitUntil([&] { return root.navigator()->routes().size() == 2; }, 5000));
    ASSERT_TRUE(player.queue().current().has_value());
    EXPECT_EQ(player.queue().current()->id(), outside.filePath("one.mp3"));
    EXPECT_EQ(player.queue().songs().size(), 1);
    EXPECT_TRUE(waitUntil([&] { return !player.playback().playing(); }, 3000));
}
