/*
 * Supplies the look tool's entries that show keyboard focus on different controls. Each step first
 * makes the window active, then gives focus with the Tab reason, and some go on with arrow keys so
 * that the controls' own key handling moves it. The music pages and settings pages share one
 * player, prepared on first use with a paused song, while the menu sheet is built from plain data
 * and needs no player.
 */
#include "keyboard_look.h"

#include "key_value_store.h"
#include "music_page.h"
#include "music_player.h"
#include "music_settings_page.h"
#include "now_playing_bar.h"
#include "order_chips.h"
#include "song_list.h"
#include "zedaz_fold_card.h"
#include "zedaz_menu_sheet.h"
#include "zedaz_panel.h"
#include "zedaz_switch.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QListView>
#include <QTemporaryDir>
#include <QTest>

#include <QCoro/QCoroTask>

namespace zedaz::look {

namespace {

// Turns the event loop until the condition holds or the time is up. It gives no sign of which
// happened, so a timeout simply lets the caller go on.
void waitFor(const std::function<bool()>& done, int timeoutMs = 5000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Lets plain code wait for a coroutine: a small wrapper awaits the task and sets a flag that
// waitFor polls.
void run(QCoro::Task<void> task)
{
    auto finished = std::make_shared<bool>(false);
    // Taking the task and flag as parameters keeps them in the coroutine's frame, so they stay
    // valid after the lambda is gone or the wait has timed out.
    auto runner = [](QCoro::Task<void> t, std::shared_ptr<bool> flag) -> QCoro::Task<void> {
        co_await std::move(t);
        *flag = true;
    };
    runner(std::move(task), finished);
    waitFor([&] { return *finished; });
}

// Three songs, the second one current and paused so the now-playing bar shows. Lives until
// the tool ends.
MusicPlayer& library()
{
    // The lambda runs once, on the first call; later calls return the same player, including any
    // state an earlier entry left in it.
    static MusicPlayer* music = [] {
        // Static, so the folder is not removed when the lambda returns while the player still uses
        // its files.
        static QTemporaryDir folder;
        const QString songs = folder.filePath(QStringLiteral("Music"));
        QDir().mkpath(songs);
        for (const char* name : {"Aurora Lane - Morning Light", "The Quiet Hours - Harbour Lights", "Mira Solen - Paper Boats"})
            QFile::copy(QStringLiteral(ZEDAZ_LOOK_AUDIO "/tone440-40s.mp3"),
                        QDir(songs).filePath(QString::fromLatin1(name) + QStringLiteral(".mp3")));
        auto* store = new KeyValueStore(folder.filePath(QStringLiteral("keyboard.sqlite")));
        store->setBoolean(QStringLiteral("music.getDevovEzezoSongs"), false);
        store->setTextList(QStringLiteral("music.folders"), {songs});
        auto* player = new MusicPlayer(*store);
        run(player->load());
        // Index 1 is the second of the three songs, so the current song has a neighbour on either
        // side in the queue.
        run(player->playQueue(player->views().arranged(player->views().musicSongs(), SongOrder::title, QString()), 1));
        run(player->toggle());
        // The pause must have taken effect before a page is built, as keyboard_focus_play finds
        // its button by the tooltip "Play".
        waitFor([player] { return !player->playback().playing(); });
        return player;
    }();
    return *music;
}

MusicPage* songsPage()
{
    auto* page = new MusicPage(library());
    page->setCurrentTab(MusicPage::songsTab);
    return page;
}

// Makes the page's window the active one, so that focus given from the keyboard shows.
void activate(QWidget* shown)
{
    // activateWindow asks the window system, which may act later; the next line tells Qt directly,
    // and the wait gives the change up to a second to arrive.
    shown->window()->activateWindow();
    QApplication::setActiveWindow(shown->window());
    waitFor([shown] { return QApplication::activeWindow() == shown->window(); }, 1000);
}

// The settings screen with its library and equaliser cards open.
MusicSettingsPage* settingsPage()
{
    auto* page = new MusicSettingsPage(library());
    for (ZedazFoldCard* card : {page->libraryCard(), page->equalizerCard()}) {
        // toggle would close a card that is already open, so only closed ones are toggled.
        if (!card->isOpen())
            card->toggle();
    }
    return page;
}

void press(int key)
{
    // Looks up the focused widget at each press, so a second key goes to wherever the first one
    // moved the focus. With nothing focused, no key is sent.
    if (QWidget* focused = QApplication::focusWidget())
        QTest::keyClick(focused, Qt::Key(key));
    QCoreApplication::processEvents();
}

} // namespace

std::vector<Entry> keyboardEntries()
{
    return {
        {QStringLiteral("keyboard_focus_chip"), QSize(1280, 720), [] { return songsPage(); },
         [](QWidget* shown) -> QWidget* {
             // Tab reaches the chosen chip; Right moves to the next one.
             activate(shown);
             // The Tab reason marks the focus as coming from the keyboard, which a plain setFocus
             // would not. Right is then sent to this chip.
             static_cast<MusicPage*>(shown)->orderChips()->chip(SongOrder::title)->setFocus(Qt::TabFocusReason);
             press(Qt::Key_Right);
             return nullptr;
         }},
        {QStringLiteral("keyboard_focus_row_button"), QSize(1280, 720), [] { return songsPage(); },
         [](QWidget* shown) -> QWidget* {
             // Tab into the list, Down to the second row, Right onto its star.
             activate(shown);
             static_cast<MusicPage*>(shown)->songList(MusicPage::songsTab)->view()->setFocus(Qt::TabFocusReason);
             // The order matters: Down chooses the row, and Right then moves within that row.
             press(Qt::Key_Down);
             press(Qt::Key_Right);
             return nullptr;
         }},
        {QStringLiteral("keyboard_focus_play"), QSize(1280, 720), [] { return songsPage(); },
         [](QWidget* shown) -> QWidget* {
             activate(shown);
             // The button is found by its tooltip among the bar's descendants. If none says
             // "Play", focus stays where it was and no error is raised.
             for (auto* button : static_cast<MusicPage*>(shown)->nowPlayingBar()->findChildren<QAbstractButton*>()) {
                 if (button->toolTip() == QStringLiteral("Play"))
                     button->setFocus(Qt::TabFocusReason);
             }
             return nullptr;
         }},
        {QStringLiteral("keyboard_focus_switch"), QSize(720, 520), [] { return settingsPage(); },
         [](QWidget* shown) -> QWidget* {
             activate(shown);
             static_cast<MusicSettingsPage*>(shown)->catalogSwitch()->setFocus(Qt::TabFocusReason);
             return nullptr;
         }},
        {QStringLiteral("keyboard_focus_fold_header"), QSize(720, 520), [] { return settingsPage(); },
         [](QWidget* shown) -> QWidget* {
             activate(shown);
             static_cast<MusicSettingsPage*>(shown)->libraryCard()->panel()->header()->setFocus(Qt::TabFocusReason);
             return nullptr;
         }},
        {QStringLiteral("keyboard_focus_sheet_tile"), QSize(520, 420),
         [] {
             const auto tile = [](const char* label, const char* icon, QRgb color, const char* subtitle = "") {
                 ZedazMenuTileData data;
                 data.label = QString::fromLatin1(label);
                 data.icon = QString::fromLatin1(icon);
                 // fromRgb ignores the alpha byte, so 0xFF00897B becomes the opaque colour 00897B.
                 data.color = QColor::fromRgb(color);
                 data.subtitle = QString::fromLatin1(subtitle);
                 return data;
             };
             const QList<ZedazMenuTileData> tiles = {
                 tile("Move to Sounds", "graphic_eq", 0xFF00897B),
                 tile("Rename", "drive_file_rename_outline", 0xFF5C6BC0),
                 tile("Remove from Library", "playlist_remove", 0xFF546E7A, "The file stays on the device"),
             };
             // The sheet itself is the shown widget, with no page or overlay beneath it, which is
             // why the step can cast shown straight to ZedazMenuSheet.
             return new ZedazMenuSheet(tiles, QStringLiteral("Morning Light"), QStringLiteral("Aurora Lane"));
         },
         [](QWidget* shown) -> QWidget* {
             // Down from the first tile reaches the second.
             activate(shown);
             // first() needs a non-empty list; the three tiles above ensure that.
             static_cast<ZedazMenuSheet*>(shown)->tiles().first()->setFocus(Qt::TabFocusReason);
             press(Qt::Key_Down);
             return nullptr;
         }},
    };
}

} // namespace zedaz::look
