// The music settings screen, driven offscreen:
// - opening it (built, laid out and painted once) with 1,000 excluded folders and 5,000
//   removed songs, with every card closed and with every card open (goal under 50 ms);
// - a band slider dragged at 60 moves a second for two seconds while a song plays on the
//   engine: the UI thread's work from one move to the engine's new band gain, beside the
//   engine's audio block (goal: well within one block), and how often the store was written
//   (goal: a few times a second, the last value always).
// Times are the UI thread's CPU time (wall time in brackets): the machine is shared.
#include "audio_engine.h"
#include "file_picker.h"
#include "key_value_store.h"
#include "music_player.h"
#include "music_settings_page.h"
#include "setting_rows.h"
#include "zedaz_fold_card.h"
#include "zedaz_folds.h"
#include "zedaz_slider.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMouseEvent>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <QCoro/QCoroTask>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <vector>

using namespace zedaz;

namespace {

constexpr int removedSongs = 5000;
constexpr int excludedFolders = 1000;

// Answers the program's file dialogs with no user present: pickFiles ignores its filter and hands
// over the whole list without suspending, so addFiles can run straight through. pickFolder gives
// an empty string.
class ListPicker final : public FilePicker {
public:
    explicit ListPicker(QStringList paths) : m_paths(std::move(paths)) {}
    QCoro::Task<QStringList> pickFiles(Filter) override { co_return m_paths; }
    QCoro::Task<QString> pickFolder(QString) override { co_return QString(); }

private:
    QStringList m_paths;
};

// Returns in the same way whether done() held or the time ran out, so a caller that depends on the
// outcome has to test it again afterwards.
void spinUntil(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Makes a blocking call out of a coroutine: the wrapper starts at once, awaits the task and raises
// a flag, while the event loop keeps turning so that whatever the task waits for can arrive.
void runTask(QCoro::Task<void> task)
{
    bool finished = false;
    // The task and the flag are parameters and not captures, because parameters live in the
    // coroutine's own frame while captures stay in the lambda object.
    auto runner = [](QCoro::Task<void> t, bool* flag) -> QCoro::Task<void> {
        co_await std::move(t);
        *flag = true;
    };
    auto started = runner(std::move(task), &finished);
    spinUntil([&] { return finished; }, 120000);
}

// Counts the calling thread alone, so work on other threads stays out of the figure. 2 s and
// 500,000,000 ns come out as 2500 ms.
double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

struct Cost {
    double cpu = 0;
    double wall = 0;
};

// The work runs on the calling thread between two readings of both clocks. Braces evaluate from
// left to right, so the CPU clock is read first at the end and the wall time also covers that
// reading.
template<typename F>
Cost measure(F&& work)
{
    QElapsedTimer wall;
    wall.start();
    const double cpu = threadCpuMs();
    work();
    return {threadCpuMs() - cpu, wall.nsecsElapsed() / 1e6};
}

// Takes a copy, so sorting leaves the caller's samples in order. The list must not be empty; 7
// samples give index 3, and an even count gives the upper of the two middle values.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// sendEvent delivers before it returns, so the target's handler has run by then and can be timed
// from outside. A release reports no held buttons, since that field describes the state after the
// event.
void sendMouse(QWidget* target, QEvent::Type type, QPoint at)
{
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, target->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &event);
}

} // namespace

int main(int argc, char** argv)
{
    // The platform plugin is chosen while QApplication is constructed, so this has to come first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("SDL_AUDIODRIVER"))
        qputenv("SDL_AUDIODRIVER", "dummy");
    QApplication app(argc, argv);

    QTemporaryDir folder;
    const QString music = folder.filePath(QStringLiteral("Music"));
    QDir().mkpath(music);
    const QString tone = QDir(music).filePath(QStringLiteral("Bench Band - Tone.mp3"));
    if (!QFile::copy(QStringLiteral(ZEDAZ_BENCH_AUDIO "/tone440-40s.mp3"), tone)) {
        std::fprintf(stderr, "cannot copy the 40 s tone\n");
        return 1;
    }

    // 5,000 picked files, every one removed from the library, and 1,000 excluded folders.
    QStringList picked;
    QStringList hidden;
    // The remainders spread the songs over 300 albums and 700 artists: song 1234 becomes Album 34,
    // Artist 534. The same path goes into both lists, so each picked file is also a hidden one. No
    // files are made on disk for them.
    for (int i = 0; i < removedSongs; ++i) {
        picked.append(QStringLiteral("%1/Picked/Album %2/Artist %3 - Removed song %4.mp3")
                          .arg(folder.path())
                          .arg(i % 300)
                          .arg(i % 700)
                          .arg(i));
        hidden.append(QDir::toNativeSeparators(picked.last()));
    }
    QStringList excluded;
    // Thirty folders share a parent, so the 1,000 fall under 34 parents, the last of which holds
    // 10.
    for (int i = 0; i < excludedFolders; ++i)
        excluded.append(QStringLiteral("%1/Recordings/Voice notes %2/Day %3").arg(folder.path()).arg(i / 30).arg(i));
    FilePicker::install(std::make_unique<ListPicker>(picked));

    const QString storePath = folder.filePath(QStringLiteral("settings.sqlite"));
    auto* store = new KeyValueStore(storePath);
    store->setBoolean(QStringLiteral("music.getDevovEzezoSongs"), false);
    store->setTextList(QStringLiteral("music.folders"), {music});
    store->setTextList(QStringLiteral("music.excluded"), excluded);
    store->setTextList(QStringLiteral("music.hidden"), hidden);
    store->setBoolean(QStringLiteral("music.eqOn"), true);
    ZedazFolds::reset(store);
    auto* player = new MusicPlayer(*store);
    runTask(player->load());
    bool added = false;
    // co_await stands as a plain statement here, which drops any result of addFiles and leaves a
    // task that just raises the flag.
    auto add = [](MusicPlayer* m, bool* flag) -> QCoro::Task<void> {
        co_await m->addFiles();
        *flag = true;
    };
    auto adding = add(player, &added);
    spinUntil([&] { return added; }, 120000);
    // Both sizes are read back from the player and not from the lists above. Timings taken with
    // fewer entries would look good and mean nothing, so the run stops here.
    if (player->views().hiddenSongs().size() != removedSongs || player->library().excluded().size() != excludedFolders) {
        std::fprintf(stderr, "set-up: %lld removed songs, %lld excluded folders\n",
                     static_cast<long long>(player->views().hiddenSongs().size()),
                     static_cast<long long>(player->library().excluded().size()));
        return 1;
    }

    // Opening: construction, first layout and first paint of a 1280 x 720 window.
    auto open = [&](bool cardsOpen) {
        // The folds are set before a page exists, so that the construction inside the timed part
        // already meets the wanted state.
        for (const QString& id : MusicSettingsPage::foldIds())
            ZedazFolds::set(id, cardsOpen);
        std::vector<double> cpu, wall;
        for (int round = 0; round < 7; ++round) {
            MusicSettingsPage* page = nullptr;
            // Posted layout work is delivered by the two event calls, and grab() renders the
            // widget tree whether or not the platform has painted it. Without them that work would
            // fall outside the measurement.
            const Cost cost = measure([&] {
                page = new MusicSettingsPage(*player);
                page->resize(1280, 720);
                page->show();
                QCoreApplication::sendPostedEvents();
                QCoreApplication::processEvents();
                page->grab();
            });
            // Shows that the open card really built its rows; a card that filled itself later
            // would make the opening look cheaper than it is.
            if (cardsOpen && page->excludedRows()->count() != excludedFolders) {
                std::fprintf(stderr, "the excluded card holds %d rows\n", page->excludedRows()->count());
                std::exit(1);
            }
            cpu.push_back(cost.cpu);
            wall.push_back(cost.wall);
            // Deleting the page and handling the events this leaves behind happen outside
            // measure(), so one round's clean-up is not charged to the next.
            delete page;
            QCoreApplication::processEvents();
        }
        std::printf("open the screen, %s, 1,000 excluded folders and 5,000 removed songs: median %.1f ms CPU "
                    "(%.1f ms wall) (goal: under 50 ms)\n",
                    cardsOpen ? "every card open" : "every card closed", median(cpu), median(wall));
    };
    open(false);
    open(true);

    // Dragging a band slider while a song plays on the engine.
    runTask(player->playQueue({player->views().songs().isEmpty() ? Song() : player->views().songs().first()}));
    spinUntil([&] { return player->playback().playing(); }, 10000);
    audio::Engine& engine = audio::Engine::instance();
    if (!player->playback().playing() || !engine.isInitialised()) {
        std::fprintf(stderr, "the tone does not play on the engine\n");
        return 1;
    }
    for (const QString& id : MusicSettingsPage::foldIds())
        ZedazFolds::set(id, id == QStringLiteral("music.settings.equalizer"));
    auto* page = new MusicSettingsPage(*player);
    page->resize(1280, 720);
    page->show();
    spinUntil([&] { return page->ready() && !page->bandSliders().isEmpty(); }, 5000);
    // The condition is never true, so this simply runs the event loop for 300 ms and lets late
    // work from opening the page finish before the drag.
    spinUntil([] { return false; }, 300);
    ZedazSlider* slider = page->bandSliders().first();

    // Every write of the levels, counted by the store file itself.
    {
        // A named second connection to the same file. Triggers belong to the database and not to a
        // connection, so they also fire for the store's own writes; one covers updates and the
        // other inserts, whichever way a value is saved.
        QSqlDatabase counter = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("benchCounter"));
        counter.setDatabaseName(storePath);
        counter.open();
        QSqlQuery query(counter);
        query.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS bench_writes (n INTEGER)"));
        query.exec(QStringLiteral("CREATE TRIGGER bench_update AFTER UPDATE ON entries WHEN new.key = 'music.eqLevels' "
                                  "BEGIN INSERT INTO bench_writes VALUES (1); END"));
        query.exec(QStringLiteral("CREATE TRIGGER bench_insert AFTER INSERT ON entries WHEN new.key = 'music.eqLevels' "
                                  "BEGIN INSERT INTO bench_writes VALUES (1); END"));
    }
    // Gives the running total since the triggers were made, or -1 when the query yields no row.
    auto writes = [] {
        QSqlQuery query(QSqlDatabase::database(QStringLiteral("benchCounter")));
        query.exec(QStringLiteral("SELECT COUNT(*) FROM bench_writes"));
        return query.next() ? query.value(0).toInt() : -1;
    };

    // The time one engine buffer lasts: 1024 frames at 48,000 Hz would be 21.3 ms. The max keeps a
    // rate of 0 from dividing by zero.
    const double blockMs = 1000.0 * engine.bufferFrames() / std::max(1, engine.sampleRate());
    std::vector<double> moveCpu, moveWall;
    int heard = 0;
    const int y = slider->height() / 2;
    sendMouse(slider, QEvent::MouseButtonPress, QPoint(qRound(slider->thumbX(-1200)), y));
    QElapsedTimer dragClock;
    dragClock.start();
    int moves = 0;
    for (int step = 0; dragClock.elapsed() < 2000; ++step) {
        // Back and forth across the range, one division a move.
        const int k = step % 48 < 24 ? step % 24 : 24 - step % 24;
        const int level = -1200 + 100 * (k + 1 > 24 ? 24 : k + 1);
        const Cost cost = measure([&] { sendMouse(slider, QEvent::MouseMove, QPoint(qRound(slider->thumbX(level)), y)); });
        ++moves;
        // Levels are hundredths of a decibel, so level / 2000 is dB / 20: -1200 means a gain of
        // about 0.251. The engine is asked before the event loop turns again, so a match means the
        // move reached it within the event itself.
        const double wanted = std::pow(10.0, level / 2000.0);
        if (std::abs(engine.equalizer().bandGain(0) - wanted) < 1e-3)
            ++heard;
        moveCpu.push_back(cost.cpu);
        moveWall.push_back(cost.wall);
        // Due times count from the start of the drag (16 ms after step 0, 1000 ms after step 59),
        // so rounding and slow moves do not add up. The wait also lets the program's timers run
        // between moves.
        const qint64 next = (step + 1) * 1000LL / 60;
        spinUntil([&] { return dragClock.elapsed() >= next; }, 100);
    }
    const double dragSeconds = dragClock.elapsed() / 1000.0;
    // Read before the release, so that the writes made while dragging can be told from the total
    // taken after it.
    const int duringDrag = writes();
    // Releases at the level the player holds now, so the release asks for no new value of its own.
    sendMouse(slider, QEvent::MouseButtonRelease, QPoint(qRound(slider->thumbX(player->sound().eqLevels().value(0))), y));
    const int afterRelease = writes();
    // A second store object opened on the same file, so the comparison does not rest on what the
    // first one holds in memory.
    KeyValueStore check(storePath);
    const bool lastStored = check.textList(QStringLiteral("music.eqLevels")).valueOr({}).value(0)
                            == QString::number(player->sound().eqLevels().value(0));

    std::printf("band slider move to engine gain: median %.3f ms CPU (%.3f ms wall), worst %.3f ms CPU; audio block "
                "%.1f ms; ratio %.4f of a block (goal: within one block); %d of %d moves heard at once\n",
                median(moveCpu), median(moveWall), *std::max_element(moveCpu.begin(), moveCpu.end()), blockMs,
                median(moveCpu) / blockMs, heard, moves);
    std::printf("store writes of the levels: %d during a %.1f s drag of %d moves (%.1f a second), %d with the "
                "release; last value stored: %s (goal: a few a second, the last one always)\n",
                duringDrag, dragSeconds, moves, duringDrag / dragSeconds, afterRelease, lastStored ? "yes" : "no");
    delete page;
    runTask(player->stop());
    return 0;
}
