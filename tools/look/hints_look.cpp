/*
 * Supplies the look tool's entries for the hints overlay and the hold loupe. The screens are
 * either the music page borrowed from the music entries or a grid of buttons built here. The hints
 * are shown by a direct call, whereas the loupe is brought up by a simulated finger that is
 * pressed and kept down while the event loop runs. The loupe entries wrap the page, so their steps
 * get the loupe as the shown widget and reach the page through it.
 */
#include "hints_look.h"

#include "icon_button.h"
#include "music_look.h"
#include "music_page.h"
#include "zedaz_app_bar.h"
#include "zedaz_hints.h"
#include "zedaz_hold_loupe.h"
#include "zedaz_overlay.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QLineEdit>
#include <QPointingDevice>
#include <QTest>
#include <QVBoxLayout>

namespace zedaz::look {

namespace {

// Runs the event loop for the whole time given, with no condition to end it early, so that timers
// due in that time can fire.
void settle(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
}

// The music page over the look tool's library, Songs tab shown.
QWidget* musicPage()
{
    // Kept between calls, so the music entries are listed once; make is still called anew for each
    // page.
    static std::vector<Entry> music = musicEntries();
    for (const Entry& entry : music) {
        if (entry.name == QLatin1String("music_page"))
            return entry.make();
    }
    // An empty widget if no entry has that name. The search pill entry casts the result to
    // MusicPage, so it depends on music_page being found.
    return new QWidget;
}

// More tooltipped buttons than a 900 x 600 screen has room to label.
QWidget* crowded()
{
    static const char* const icons[] = {"play_arrow", "pause", "skip_next", "skip_previous", "shuffle",
                                        "repeat", "star", "queue_music", "playlist_add", "delete",
                                        "share", "volume_up", "equalizer", "search", "settings"};
    static const char* const tips[] = {"Play", "Pause", "Next song", "Previous song", "Shuffle the queue",
                                       "Repeat mode", "Add to favorites", "Show the queue", "Add to a playlist",
                                       "Delete from the device", "Share this song", "Volume", "Sound settings",
                                       "Search the library", "Music settings"};
    auto* screen = new QWidget;
    auto* column = new QVBoxLayout(screen);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new ZedazAppBar({.title = QStringLiteral("Crowded"), .hints = true}));
    auto* grid = new QGridLayout;
    grid->setSpacing(2);
    // Seven rows of twelve. Icons and tips repeat after 15, and the number added keeps the tips
    // distinct: button 16 gets icon 1 and the tip "Pause 2", in row 1, column 4.
    for (int i = 0; i < 84; ++i) {
        auto* button = new IconButton(QString::fromLatin1(icons[i % 15]),
                                      QString::fromLatin1(tips[i % 15]) + QStringLiteral(" %1").arg(i / 15 + 1));
        grid->addWidget(button, i / 12, i % 12);
    }
    column->addLayout(grid);
    column->addStretch(1);
    ZedazOverlay::install(screen);
    return screen;
}

QWidget* showHints(QWidget* shown)
{
    ZedazHints::show(shown);
    return nullptr;
}

QPointingDevice* touchScreen()
{
    // Created on the first call and used for each later touch, so repeated holds do not register
    // further devices.
    static QPointingDevice* device = QTest::createTouchDevice(QInputDevice::DeviceType::TouchScreen);
    return device;
}

// Holds a finger at `at` (in `shown`) until the lenses are up; `whileHeld` runs just after
// the press, as what the finger's press did settles.
void holdFinger(QWidget* shown, QPoint at, const std::function<void()>& whileHeld = {})
{
    QWidget* window = shown->window();
    // The point is mapped because the event is sent to the window. The temporary sequence sends
    // the press at the end of this statement, and no release follows, so the finger stays down
    // when the step returns.
    QTest::touchEvent(window, touchScreen()).press(0, shown->mapTo(window, at), window);
    if (whileHeld)
        whileHeld();
    // Has to outlast the hold that brings the lenses up; the loupes below are built with 500, so
    // the two numbers belong together.
    settle(650);
}

} // namespace

std::vector<Entry> hintsEntries()
{
    return {
        {QStringLiteral("hints_songs"), QSize(1280, 720),
         [] {
             QWidget* page = musicPage();
             ZedazOverlay::install(page);
             return page;
         },
         showHints},
        {QStringLiteral("hints_crowded"), QSize(900, 600), crowded, showHints},
        {QStringLiteral("loupe_search_pill"), QSize(1280, 720),
         [] { return new ZedazHoldLoupe(musicPage(), 500); },
         [](QWidget* shown) -> QWidget* {
             auto* loupe = static_cast<ZedazHoldLoupe*>(shown);
             auto* page = static_cast<MusicPage*>(loupe->child());
             QLineEdit* field = page->searchField();
             // The selection made during the hold covers characters 0 to 6 of this text, the word
             // "harbour".
             field->setText(QStringLiteral("harbour lights"));
             // A fixed text, so the result does not depend on what was copied before.
             QGuiApplication::clipboard()->setText(QStringLiteral("morning"));
             // holdFinger expects a point in the shown widget, here the loupe, not in the field.
             const QPoint at = field->mapTo(loupe, field->rect().center());
             // The press puts the cursor under the finger; a double tap and hold would have
             // selected the word.
             holdFinger(loupe, at, [field] { field->setSelection(0, 7); });
             return nullptr;
         }},
        {QStringLiteral("loupe_song_list"), QSize(1280, 720),
         [] { return new ZedazHoldLoupe(musicPage(), 500); },
         [](QWidget* shown) -> QWidget* {
             // The point is fixed for this window size and page layout; if either changes, it may
             // no longer fall on a title.
             holdFinger(shown, QPoint(150, 440)); // on the title of a row
             return nullptr;
         }},
    };
}

} // namespace zedaz::look
