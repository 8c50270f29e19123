/*
 * Supplies the look tool's entries for the full player. Each entry pairs a function that prepares
 * a song and returns a music page with a step that opens the player on the shown page. Player
 * calls are coroutines, so they are made to block by turning the event loop until they finish or a
 * time limit passes. The entries built through playerEntry and the emptied one share a single
 * player, so each sets the state it needs when its page is made, not when the list is built.
 */
#include "full_player_look.h"

#include "full_player.h"
#include "key_value_store.h"
#include "music_page.h"
#include "music_player.h"
#include "now_playing_bar.h"
#include "settings_look.h"
#include "song_sound_panel.h"
#include "zedaz_overlay.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>

#include <QCoro/QCoroTask>

namespace zedaz::look {

namespace {

// Tests the condition before handling events, so one that already holds returns at once. Running
// out of time is not reported: a caller that depends on the outcome has to look at it again.
void waitFor(const std::function<bool()>& done, int timeoutMs = 5000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Starts the task and blocks until it is done or waitFor's default 5 s are over.
void run(QCoro::Task<void> task)
{
    // Shared with the coroutine, because after a timeout the task may still finish and write the
    // flag when this function has already returned.
    auto finished = std::make_shared<bool>(false);
    // The task and the flag are parameters, not captures: parameters are moved into the
    // coroutine's frame, while captures would go away with the lambda object.
    auto runner = [](QCoro::Task<void> t, std::shared_ptr<bool> flag) -> QCoro::Task<void> {
        co_await std::move(t);
        *flag = true;
    };
    runner(std::move(task), finished);
    waitFor([&] { return *finished; });
}

// Real files under made-up names: one MP3 whose tag holds a front cover, one without a
// picture, and an M4A. It lives until the tool ends.
struct Library {
    // The copied songs and the store's database file both go under this folder.
    QTemporaryDir folder;
    MusicPlayer* music = nullptr;

    Library()
    {
        const QString songs = folder.filePath(QStringLiteral("Music"));
        QDir().mkpath(songs);
        const char* const names[][2] = {
            {"with-front-cover-v23.mp3", "Aurora Lane - Morning Light over the Harbour Wall.mp3"},
            {"tone440-40s.mp3", "The Quiet Hours - Harbour Lights.mp3"},
            {"tone440-2s.m4a", "Kestrel Park - Evening Trains.m4a"},
            {"tone440-2s-44k-stereo.flac", "Mira Solen - Paper Boats.flac"},
        };
        // The entries pick songs by the part of these names after the dash, such as Harbour
        // Lights, so the names here and the titles in fullPlayerEntries have to agree.
        for (const auto& name : names)
            QFile::copy(QStringLiteral(ZEDAZ_LOOK_AUDIO "/") + QString::fromLatin1(name[0]),
                        QDir(songs).filePath(QString::fromLatin1(name[1])));
        auto* store = new KeyValueStore(folder.filePath(QStringLiteral("look.sqlite")));
        // Both settings are written before the player is built on the store and loaded, so that
        // loading finds this folder as its music folder.
        store->setBoolean(QStringLiteral("music.getDevovEzezoSongs"), false);
        store->setTextList(QStringLiteral("music.folders"), {songs});
        music = new MusicPlayer(*store);
        run(music->load());
    }

    // Makes the song titled `title` current, paused a few seconds in, with the whole library
    // queued in title order.
    void current(const QString& title)
    {
        const QList<Song> all = music->views().arranged(music->views().musicSongs(), SongOrder::title, QString());
        for (qsizetype i = 0; i < all.size(); ++i) {
            // The first match in title order is taken. Without a match the loop ends and the
            // player keeps the song it had.
            if (all[i].title() != title)
                continue;
            run(music->playQueue(all, int(i)));
            // The seek below is worked out from the duration, so it has to be known first. If it
            // stays 0, the wait ends after 5 s and the seek goes to 0.
            waitFor([&] { return music->playback().duration().count() > 0; });
            // Takes the smaller of 14 s and half the song: 40,000 ms gives 14,000, while 2,000 ms
            // gives 1,000, so a short song is not sought past its end.
            run(music->seek(std::chrono::milliseconds(qMin<qint64>(14000, music->playback().duration().count() / 2))));
            // toggle flips the state, so calling it on a song that is already paused would start
            // it.
            if (music->playback().playing())
                run(music->toggle());
            // The song's own settings, so the bands show.
            run(music->setSongSound(all[i], 600, QList<int>{500, 300, 0, -200, 100, 300, 450, 200}, true));
            return;
        }
    }
};

Library& library()
{
    // Made on the first call, so building the list of entries copies no songs and loads no player.
    static auto* made = new Library;
    return *made;
}

MusicPage* page(MusicPlayer& music = *library().music)
{
    auto* page = new MusicPage(music);
    page->setCurrentTab(MusicPage::songsTab);
    ZedazOverlay::install(page);
    return page;
}

// Opens the player from the page's bar and, when asked, unfolds its sound panel.
std::function<QWidget*(QWidget*)> openPlayer(bool unfolded)
{
    // The shown widget must be a MusicPage, as the cast is unchecked; page() returns one.
    return [unfolded](QWidget* shown) -> QWidget* {
        static_cast<MusicPage*>(shown)->nowPlayingBar()->openPlayer();
        FullPlayer* full = nullptr;
        // The player is looked for among the page's descendants until it turns up. After a timeout
        // full is still null, which the steps below allow for.
        waitFor([&] { return (full = shown->findChild<FullPlayer*>()) != nullptr; });
        if (full && unfolded) {
            full->soundPanel()->setUnfolded(true);
            waitFor([&] { return full->soundPanel()->ready(); });
        }
        // The cover's blur arrives from a worker.
        waitFor([&] { return !full || full->backdropShown() || full->isEmpty(); }, 1000);
        // The player is a descendant of the shown page, so there is no separate window to hand
        // back.
        return nullptr;
    };
}

Entry playerEntry(const QString& name, const QString& title, bool unfolded, QSize size = QSize(900, 1000),
                  bool levelled = false)
{
    return {name, size,
            [title, levelled] {
                library().current(title);
                MusicPlayer& music = *library().music;
                // Set for each entry, on or off, because the shared player would otherwise carry
                // levelling over from an entry made before.
                run(music.setLevelOn(levelled));
                if (levelled)
                    waitFor([&] { return music.levelling().levelOf(*music.queue().current()).state == Levelling::Level::State::levelled; },
                            10000);
                return page();
            },
            openPlayer(unfolded)};
}

// The panel of a song whose loudness is still to be measured.
Entry notMeasuredEntry()
{
    return {QStringLiteral("full_player_not_measured_panel"), QSize(900, 1300),
            [] {
                MusicPlayer& music = measuringLibrary();
                const QList<Song> all = music.views().arranged(music.views().musicSongs(), SongOrder::title, QString());
                // Goes from the last title to the first and queues the library at the first song
                // found whose level is still notYet. If there is none, the queue is left as it
                // was.
                for (qsizetype i = all.size() - 1; i >= 0; --i) {
                    if (music.levelling().levelOf(all[i]).state != Levelling::Level::State::notYet)
                        continue;
                    run(music.playQueue(all, int(i)));
                    if (music.playback().playing())
                        run(music.toggle());
                    break;
                }
                return page(music);
            },
            openPlayer(true)};
}

} // namespace

std::vector<Entry> fullPlayerEntries()
{
    // Has to come before a player is made, which holds here because library() waits for its first
    // use. The dummy driver lets SDL run without a sound device; a non-empty value already in the
    // environment is kept.
    if (qEnvironmentVariableIsEmpty("SDL_AUDIODRIVER"))
        qputenv("SDL_AUDIODRIVER", "dummy");
    const QString covered = QStringLiteral("Morning Light over the Harbour Wall");
    std::vector<Entry> entries{
        playerEntry(QStringLiteral("full_player"), covered, false),
        playerEntry(QStringLiteral("full_player_panel"), covered, true, QSize(900, 1300)),
        playerEntry(QStringLiteral("full_player_no_cover"), QStringLiteral("Harbour Lights"), false),
        playerEntry(QStringLiteral("full_player_no_cover_panel"), QStringLiteral("Harbour Lights"), true,
                    QSize(900, 1300)),
        playerEntry(QStringLiteral("full_player_m4a_panel"), QStringLiteral("Evening Trains"), true),
        playerEntry(QStringLiteral("full_player_small_window"), covered, true, QSize(480, 640)),
        playerEntry(QStringLiteral("full_player_levelled_panel"), covered, true, QSize(900, 1300), true),
        notMeasuredEntry(),
    };
    // With the queue emptied while the player is open.
    entries.push_back({QStringLiteral("full_player_empty"), QSize(900, 600),
                       [covered] {
                           // Queues the library again, since the step below needs a player that
                           // has a song before it stops it.
                           library().current(covered);
                           return page();
                       },
                       [](QWidget* shown) -> QWidget* {
                           openPlayer(false)(shown);
                           run(library().music->stop());
                           return nullptr;
                       }});
    return entries;
}

} // namespace zedaz::look
