/*
 * Puts a real music player over scratch files and hands out entries that show its pages, lists and
 * sheets. One player has songs, a queue and playlists, the other has no songs. Each is built when
 * an entry first asks for it and then shared by later entries in both themes, so a change made
 * through one page can show in the next. Building one runs the player's coroutines to their end on
 * the event loop, so it needs the QApplication to exist. Where a state needs a visible page, such
 * as a drag or an open sheet, the entry's prepare step brings it about.
 */
#include "music_look.h"

#include "key_value_store.h"
#include "music_page.h"
#include "music_player.h"
#include "playlist_page.h"
#include "queue_list.h"
#include "queue_sheet.h"
#include "queue_sort_sheet.h"
#include "zedaz_overlay.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QTemporaryDir>

#include <QCoro/QCoroTask>

namespace zedaz::look {

namespace {

// Keeps events flowing until done() holds. After `timeoutMs` it gives up without telling the
// caller, which goes on with whatever state there is. A condition that already holds returns at
// once, with no events processed.
void waitFor(const std::function<bool()>& done, int timeoutMs = 5000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Lets plain code wait for a coroutine: the event loop runs here until the task has finished, or
// until waitFor() gives up after five seconds.
void run(QCoro::Task<void> task)
{
    // Shared with the coroutine rather than a local: after a timeout the task can still finish
    // later, and then it writes to a flag that still exists.
    auto finished = std::make_shared<bool>(false);
    // Captures nothing on purpose of lifetime: parameters are kept in the coroutine's own frame,
    // while captures would belong to the lambda object, which is gone once run() returns.
    auto runner = [](QCoro::Task<void> t, std::shared_ptr<bool> flag) -> QCoro::Task<void> {
        co_await std::move(t);
        *flag = true;
    };
    runner(std::move(task), finished);
    waitFor([&] { return *finished; });
}

// A library of real files under made-up names, and one over an empty folder. Both live until
// the tool ends.
struct Library {
    QTemporaryDir folder;
    MusicPlayer* music = nullptr;

    // The order matters: the songs are copied and the settings stored before the player is made
    // and loaded, so that load() finds both.
    explicit Library(bool withSongs)
    {
        const QString songs = folder.filePath(QStringLiteral("Music"));
        QDir().mkpath(songs);
        if (withSongs) {
            // Fixture on the left, its name in the library on the right. The title after the dash
            // matters for "Harbour Lights", which is looked up by title below and is the 40-second
            // tone.
            const char* const names[][2] = {
                {"tone440-2s-44k-stereo.mp3", "Aurora Lane - Morning Light.mp3"},
                {"tone440-40s.mp3", "The Quiet Hours - Harbour Lights.mp3"},
                {"tone440-2s-44k-stereo.flac", "Mira Solen - Paper Boats.flac"},
                {"tone1000-2s-48k-mono.wav", "Northbound - Long Way Home.wav"},
                {"tone440-2s-44k-stereo.ogg", "Aurora Lane - Salt and Silver.ogg"},
                {"tone440-2s.m4a", "Kestrel Park - Evening Trains.m4a"},
                {"tone1000-2s-48k-mono.flac", "Mira Solen - Lanterns.flac"},
                {"tone440-2s-44k-stereo.wav", "The Quiet Hours - Open Window.wav"},
                {"tone1000-2s-48k-mono.mp3", "Northbound - Cedar Road.mp3"},
                {"tone440-2s.opus", "Kestrel Park - Blue Hour.opus"},
            };
            for (const auto& name : names)
                QFile::copy(QStringLiteral(ZEDAZ_LOOK_AUDIO "/") + QString::fromLatin1(name[0]),
                            QDir(songs).filePath(QString::fromLatin1(name[1])));
        }
        auto* store = new KeyValueStore(folder.filePath(QStringLiteral("look.sqlite")));
        store->setBoolean(QStringLiteral("music.getDevovEzezoSongs"), false);
        store->setTextList(QStringLiteral("music.folders"), {songs});
        music = new MusicPlayer(*store);
        run(music->load());
        if (withSongs) {
            // A song is current and paused, so the now-playing bar shows.
            const QList<Song> all = music->views().arranged(music->views().musicSongs(), SongOrder::title, QString());
            // Stays 0 when no title matches, so the queue then starts at the first song instead of
            // failing.
            qsizetype at = 0;
            for (qsizetype i = 0; i < all.size(); ++i) {
                if (all[i].title() == QStringLiteral("Harbour Lights"))
                    at = i;
            }
            run(music->playQueue(all, int(at)));
            // Playback starts asynchronously. The seek needs a song with a known length, and
            // toggle() pauses only what is already playing; called too early it would not leave
            // the song paused.
            waitFor([&] { return music->playback().playing() && music->playback().duration().count() > 0; });
            // 14 seconds fits only the 40-second tone; the other fixtures last one or two seconds.
            run(music->seek(std::chrono::seconds(14)));
            run(music->toggle());
            waitFor([&] { return !music->playback().playing(); });
            // Two playlists for the Playlists tab and the page of one.
            for (qsizetype i = 0; i < all.size(); i += 2)
                run(music->addToPlaylist(QStringLiteral("Evening walk"), all[i]));
            // The first song by title ends up in both playlists, since the loop above starts at
            // index 0 and takes every second song: 0, 2, 4, 6 and 8 of the ten.
            run(music->addToPlaylist(QStringLiteral("cafe mornings"), all.constFirst()));
        }
    }
};

// Built on the first call, which comes from an entry's make(). It is held by pointer and not
// deleted, so pages can keep using the player and no destructor of it runs after QApplication has
// ended.
Library& full()
{
    static auto* library = new Library(true);
    return *library;
}

// Separate from full(), with its own folder and store, so nothing is queued or current in it.
Library& empty()
{
    static auto* library = new Library(false);
    return *library;
}

} // namespace

std::vector<Entry> musicEntries()
{
    // Set while the list is made, before any make() builds a player, so that playing needs no
    // sound device. A driver already named in the environment is kept.
    if (qEnvironmentVariableIsEmpty("SDL_AUDIODRIVER"))
        qputenv("SDL_AUDIODRIVER", "dummy");
    return {
        {QStringLiteral("music_page"), QSize(1280, 720),
         [] {
             auto* page = new MusicPage(*full().music);
             page->setCurrentTab(MusicPage::songsTab);
             return page;
         }},
        {QStringLiteral("music_page_queue"), QSize(900, 720),
         [] {
             auto* page = new MusicPage(*full().music);
             page->setCurrentTab(MusicPage::queueTab);
             return page;
         }},
        {QStringLiteral("music_page_queue_drag"), QSize(900, 1000),
         [] {
             auto* page = new MusicPage(*full().music);
             page->setCurrentTab(MusicPage::queueTab);
             return page;
         },
         [](QWidget* shown) -> QWidget* {
             // The second row held by its handle, moved down by a row and a half.
             QueueList* list = static_cast<MusicPage*>(shown)->queue();
             // The view's viewport is what receives mouse events, so the points, given in the
             // list's coordinates, are mapped to it.
             QWidget* area = list->view()->viewport();
             const QPoint start = area->mapFrom(list, list->handleRect(1).center());
             // Whole-number arithmetic: a row 41 pixels high gives a move of 61.
             const QPoint end = start + QPoint(0, list->rowRect(1).height() * 3 / 2);
             const auto send = [area](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
                 QMouseEvent event(type, at, area->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
                 QCoreApplication::sendEvent(area, &event);
             };
             send(QEvent::MouseButtonPress, start, Qt::LeftButton);
             // No release follows, so the row is still held when the picture is taken.
             send(QEvent::MouseMove, end, Qt::LeftButton);
             return nullptr;
         }},
        {QStringLiteral("music_page_queue_search"), QSize(400, 720),
         [] {
             auto* page = new MusicPage(*full().music);
             page->setCurrentTab(MusicPage::queueTab);
             // Matches two of the ten songs, "Paper Boats" and "Lanterns", both by Mira Solen.
             page->searchField()->setText(QStringLiteral("mira"));
             return page;
         }},
        {QStringLiteral("queue_sheet"), QSize(900, 720),
         [] {
             auto* page = new MusicPage(*full().music);
             page->setCurrentTab(MusicPage::songsTab);
             // Installed while the page is built, so it is in place when the prepare step opens
             // the sheet.
             ZedazOverlay::install(page);
             return page;
         },
         [](QWidget* shown) -> QWidget* {
             showQueue(shown, *full().music);
             // Null makes the tool capture the whole frame, so the sheet is pictured together with
             // the page under it.
             return nullptr;
         }},
        {QStringLiteral("queue_sort_sheet"), QSize(900, 900),
         [] {
             auto* page = new MusicPage(*full().music);
             page->setCurrentTab(MusicPage::queueTab);
             ZedazOverlay::install(page);
             return page;
         },
         [](QWidget* shown) -> QWidget* {
             sortQueue(shown, *full().music);
             return nullptr;
         }},
        {QStringLiteral("music_page_no_music"), QSize(900, 600),
         [] {
             auto* page = new MusicPage(*empty().music);
             page->setCurrentTab(MusicPage::songsTab);
             return page;
         }},
        {QStringLiteral("music_page_no_match"), QSize(900, 600),
         [] {
             auto* page = new MusicPage(*full().music);
             page->setCurrentTab(MusicPage::songsTab);
             page->searchField()->setText(QStringLiteral("zzz"));
             return page;
         }},
        {QStringLiteral("music_page_playlists"), QSize(900, 600),
         [] {
             auto* page = new MusicPage(*full().music);
             page->setCurrentTab(MusicPage::playlistsTab);
             return page;
         }},
        {QStringLiteral("playlist_page"), QSize(900, 600),
         [] { return new PlaylistPage(*full().music, QStringLiteral("Evening walk")); }},
        {QStringLiteral("music_page_favorites"), QSize(900, 600),
         [] {
             auto* page = new MusicPage(*full().music);
             page->setCurrentTab(MusicPage::favouritesTab);
             return page;
         }},
    };
}

} // namespace zedaz::look
