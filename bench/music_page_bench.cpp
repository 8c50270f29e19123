// The music page with 100,000 and with 1,000,000 songs (bench_sizes.h; `--songs N` for one
// size), driven offscreen: the page's UI-thread work for one position tick while a song of a
// queue of every song plays, with the Songs tab and with the Queue tab shown (goal under
// 2 ms), and the time from one typed character in the search field to the Songs list holding
// its new rows, painted (goal under 16 ms). Then the full
// player over it: the time from opening it to its first painted frame for a song with a
// 3000x3000 cover (goal under 100 ms; the blur may come later), its UI-thread work for one
// position tick (goal under 2 ms), and the time from a move of a band slider to the audio
// engine holding the new level (goal under one 10 ms audio block). Times are wall clock;
// the full player's figures also give the UI thread's CPU time, which other builds on a
// shared machine disturb less.
#include "art_tile.h"
#include "audio_engine.h"
#include "bench_sizes.h"
#include "details/music_art.h"
#include "file_picker.h"
#include "full_player.h"
#include "key_value_store.h"
#include "music_page.h"
#include "music_player.h"
#include "now_playing_bar.h"
#include "song_list.h"
#include "song_sound_panel.h"
#include "sound_slider.h"
#include "zedaz_modal_route.h"
#include "zedaz_overlay.h"
#include "zedaz_switch.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QRandomGenerator>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>

#include <QCoro/QCoroTask>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <vector>

using namespace zedaz;

namespace {

int songCount = 100000;

class ListPicker final : public FilePicker {
public:
    explicit ListPicker(QStringList paths) : m_paths(std::move(paths)) {}
    QCoro::Task<QStringList> pickFiles(Filter) override { co_return m_paths; }
    QCoro::Task<QString> pickFolder(QString) override { co_return QString(); }

private:
    QStringList m_paths;
};

void spinUntil(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

void runTask(QCoro::Task<void> task)
{
    bool finished = false;
    auto runner = [](QCoro::Task<void> t, bool* flag) -> QCoro::Task<void> {
        co_await std::move(t);
        *flag = true;
    };
    auto started = runner(std::move(task), &finished);
    spinUntil([&] { return finished; }, 120000);
}

struct Figures {
    double median = 0;
    double worst = 0;
};

Figures figures(std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms.back()};
}

// CPU time of the calling thread.
double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

QByteArray be32(quint32 n)
{
    const char bytes[] = {char(n >> 24), char(n >> 16), char(n >> 8), char(n)};
    return QByteArray(bytes, 4);
}

QByteArray syncsafe(quint32 n)
{
    const char bytes[] = {char((n >> 21) & 0x7F), char((n >> 14) & 0x7F), char((n >> 7) & 0x7F), char(n & 0x7F)};
    return QByteArray(bytes, 4);
}

// A 3000x3000 JPEG cover with some detail (gradients and blocks), about the weight of a
// cover scanned for print.
QByteArray bigCover(QRgb from, QRgb to)
{
    QImage image(3000, 3000, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 3000, 3000);
    gradient.setColorAt(0, QColor(from));
    gradient.setColorAt(1, QColor(to));
    painter.fillRect(image.rect(), gradient);
    auto* random = QRandomGenerator::global();
    for (int i = 0; i < 4000; ++i) {
        const QColor c(int(random->bounded(256)), int(random->bounded(256)), int(random->bounded(256)), 90);
        painter.fillRect(int(random->bounded(3000)), int(random->bounded(3000)), int(random->bounded(12, 200)),
                         int(random->bounded(12, 200)), c);
    }
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 90);
    return bytes;
}

// The MP3 at `audio` behind an ID3v2.3 tag whose front cover is `jpeg`.
bool writeCoveredSong(const QString& path, const QString& audio, const QByteArray& jpeg)
{
    QFile tone(audio);
    if (!tone.open(QIODevice::ReadOnly))
        return false;
    QByteArray data;
    data += '\0';
    data += QByteArrayLiteral("image/jpeg");
    data += '\0';
    data += char(3);
    data += '\0';
    data += jpeg;
    const QByteArray frame = QByteArrayLiteral("APIC") + be32(quint32(data.size())) + QByteArray(2, '\0') + data;
    const QByteArray tag = QByteArrayLiteral("ID3") + char(3) + char(0) + char(0) + syncsafe(quint32(frame.size())) + frame;
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(tag + tone.readAll()) > 0;
}

// Paint events seen on one widget.
class PaintSpy : public QObject {
public:
    int paints = 0;
protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

void typeKey(QWidget* field, Qt::Key key, const QString& text)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(field, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(field, &release);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("SDL_AUDIODRIVER"))
        qputenv("SDL_AUDIODRIVER", "dummy");
    QApplication app(argc, argv);
    const std::optional<int> songs = bench::songsArgument(argc, argv);
    if (!songs)
        return bench::runDefaultSizes(argc, argv);
    songCount = *songs;

    QTemporaryDir folder;
    const QString tone = folder.filePath(QStringLiteral("Bench Band - Tone.mp3"));
    if (!QFile::copy(QStringLiteral(ZEDAZ_BENCH_AUDIO "/tone440-40s.mp3"), tone)) {
        std::fprintf(stderr, "cannot copy the 40 s tone\n");
        return 1;
    }

    // Two songs with 3000x3000 covers for the full player.
    const QString coveredA = folder.filePath(QStringLiteral("Cover Band - Wide Sky.mp3"));
    const QString coveredB = folder.filePath(QStringLiteral("Cover Band - Deep Sea.mp3"));
    const QByteArray coverA = bigCover(0xFF4A148C, 0xFFEF6C00);
    if (!writeCoveredSong(coveredA, QStringLiteral(ZEDAZ_BENCH_AUDIO "/tone440-40s.mp3"), coverA)
        || !writeCoveredSong(coveredB, QStringLiteral(ZEDAZ_BENCH_AUDIO "/tone440-40s.mp3"), bigCover(0xFF0D47A1, 0xFF80CBC4))) {
        std::fprintf(stderr, "cannot write the covered songs\n");
        return 1;
    }

    // The songs as picked files: 800 artists, 2,000 albums (folders), three real files.
    QStringList paths;
    paths.reserve(songCount);
    for (int i = 0; i < songCount - 3; ++i) {
        paths.append(QStringLiteral("%1/Album %2/Artist %3 - Song %4 of the night.mp3")
                         .arg(folder.path())
                         .arg(i % 2000)
                         .arg(i % 800)
                         .arg(i));
    }
    paths.append(tone);
    paths.append(coveredA);
    paths.append(coveredB);
    FilePicker::install(std::make_unique<ListPicker>(paths));

    auto* store = new KeyValueStore(folder.filePath(QStringLiteral("settings.sqlite")));
    store->setBoolean(QStringLiteral("music.getDevovEzezoSongs"), false);
    store->setTextList(QStringLiteral("music.folders"), {folder.filePath(QStringLiteral("none"))});
    auto* music = new MusicPlayer(*store);
    runTask(music->load());
    bool added = false;
    auto add = [](MusicPlayer* m, bool* flag) -> QCoro::Task<void> {
        co_await m->addFiles();
        *flag = true;
    };
    auto adding = add(music, &added);
    spinUntil([&] { return added; }, 120000);

    // Brackets around the page's listeners: the first is connected before the page.
    QElapsedTimer tickClock;
    double tickHandlers = -1;
    QObject::connect(music, &MusicPlayer::positionChanged, [&] { tickClock.start(); });
    MusicPage page(*music);
    ZedazOverlay::install(&page);
    page.resize(1280, 720);
    page.show();
    QObject::connect(music, &MusicPlayer::positionChanged, [&] { tickHandlers = tickClock.nsecsElapsed() / 1e6; });
    page.setCurrentTab(MusicPage::songsTab);
    SongList* list = page.songList(MusicPage::songsTab);
    spinUntil([&] { return list->songs().size() == songCount; }, 120000);
    if (list->songs().size() != songCount) {
        std::fprintf(stderr, "the Songs tab holds %lld songs\n", static_cast<long long>(list->songs().size()));
        return 1;
    }

    // Play the real song inside a queue of every song.
    const QList<Song> all = list->songs();
    int at = 0;
    for (int i = 0; i < all.size(); ++i) {
        if (all[i].id() == tone)
            at = i;
    }
    runTask(music->playQueue(all, at));
    spinUntil([&] { return music->playback().playing() && music->playback().duration().count() > 0; }, 10000);
    QCoreApplication::processEvents();

    // The page's work for one position tick with the shown tab's rows on screen.
    const auto measureTicks = [&](const char* what) {
        std::vector<double> ticks;
        for (int n = 0; n < 16; ++n) {
            const auto before = music->playback().position();
            tickHandlers = -1;
            spinUntil([&] { return tickHandlers >= 0 && music->playback().position() != before; }, 2000);
            if (tickHandlers < 0)
                continue;
            // The repaint that the tick asked for (seek bar, labels, current row).
            QElapsedTimer paint;
            paint.start();
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
            ticks.push_back(tickHandlers + paint.nsecsElapsed() / 1e6);
        }
        if (ticks.empty()) {
            std::fprintf(stderr, "no position tick arrived\n");
            return false;
        }
        const Figures tick = figures(ticks);
        std::printf("position tick, page work, %s (%zu ticks): median %.3f ms, worst %.3f ms (goal: under 2 ms)\n",
                    what, ticks.size(), tick.median, tick.worst);
        bench::printFigure(qPrintable(QStringLiteral("position tick, page work, %1, median").arg(QLatin1String(what))),
                           tick.median, "ms");
        return true;
    };
    if (!measureTicks("Songs tab"))
        return 1;
    page.setCurrentTab(MusicPage::queueTab);
    QCoreApplication::processEvents();
    if (!measureTicks("Queue tab of every song"))
        return 1;
    page.setCurrentTab(MusicPage::songsTab);
    QCoreApplication::processEvents();

    // Typing: each character narrows (or, with Backspace, widens) the Songs tab.
    QLineEdit* field = page.searchField();
    field->setFocus();
    std::vector<double> typed;
    const QString word = QStringLiteral("song 12");
    for (int round = 0; round < 3; ++round) {
        for (const QChar c : word) {
            QElapsedTimer clock;
            clock.start();
            typeKey(field, Qt::Key(c.toUpper().unicode()), QString(c));
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
            typed.push_back(clock.nsecsElapsed() / 1e6);
        }
        for (qsizetype i = 0; i < word.size(); ++i) {
            QElapsedTimer clock;
            clock.start();
            typeKey(field, Qt::Key_Backspace, QString());
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
            typed.push_back(clock.nsecsElapsed() / 1e6);
        }
    }
    const Figures typing = figures(typed);
    std::printf("typed character to new Songs rows, painted (%zu keys): median %.2f ms, worst %.2f ms "
                "(goal: under 16 ms)\n",
                typed.size(), typing.median, typing.worst);
    bench::printFigure("typed character to new Songs rows, painted, median", typing.median, "ms");
    bench::printFigure("typed character to new Songs rows, painted, worst", typing.worst, "ms");
    std::printf("rows after the last key: %lld of %d\n", static_cast<long long>(list->songs().size()), songCount);
    field->clear();
    QCoreApplication::processEvents();

    // ---- The full player --------------------------------------------------------------
    const auto indexOf = [&](const QString& id) {
        const QList<Song> order = music->queue().playOrder();
        for (int i = 0; i < order.size(); ++i) {
            if (order[i].id() == id)
                return i;
        }
        return -1;
    };
    const auto playSong = [&](const QString& id) {
        runTask(music->jumpTo(indexOf(id)));
        spinUntil([&] { return music->queue().current() && music->queue().current()->id() == id && music->playback().playing()
                               && music->playback().duration().count() > 0; }, 10000);
        QCoreApplication::processEvents();
    };
    const auto closePlayer = [&] {
        for (FullPlayer* open : page.findChildren<FullPlayer*>())
            ZedazModalRoute::closeFrom(open);
        spinUntil([&] { return page.findChildren<FullPlayer*>().isEmpty(); }, 3000);
    };
    // From openPlayer() to the end of the pass of the event loop that painted the player.
    struct Opened {
        FullPlayer* player = nullptr;
        double wallMs = 0;
        double cpuMs = 0;
        bool picture = false; // the cover showed in that frame
    };
    const auto openPlayer = [&]() -> Opened {
        Opened opened;
        PaintSpy spy;
        QElapsedTimer clock;
        clock.start();
        const double cpu = threadCpuMs();
        page.nowPlayingBar()->openPlayer();
        opened.player = page.findChild<FullPlayer*>();
        if (!opened.player)
            return opened;
        opened.player->installEventFilter(&spy);
        while (spy.paints == 0 && clock.elapsed() < 5000) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
        opened.wallMs = clock.nsecsElapsed() / 1e6;
        opened.cpuMs = threadCpuMs() - cpu;
        opened.picture = opened.player->art()->shown() == ArtImages::State::picture;
        opened.player->removeEventFilter(&spy);
        return opened;
    };

    // A: nothing of the cover at the player's size is cached yet; B: its bytes are cached
    // (the tile decodes them for its first frame); A again: everything is cached.
    playSong(coveredA);
    const Opened cold = openPlayer();
    if (!cold.player) {
        std::fprintf(stderr, "the full player did not open\n");
        return 1;
    }
    QElapsedTimer blurClock;
    blurClock.start();
    spinUntil([&] { return cold.player->backdropShown(); }, 5000);
    const double blurMs = blurClock.nsecsElapsed() / 1e6 + cold.wallMs;
    closePlayer();
    playSong(coveredB);
    runTask([](Song song) -> QCoro::Task<void> {
        auto read = MusicArt::of(song, 640);
        co_await std::move(read);
    }(*music->queue().current()));
    const Opened warm = openPlayer();
    closePlayer();
    playSong(coveredA);
    const Opened again = openPlayer();
    std::printf("opening the full player for a song with a %.1f MiB 3000x3000 cover, to its first painted frame "
                "(goal: under 100 ms):\n", coverA.size() / 1048576.0);
    std::printf("  cover not read yet (placeholder first): %.1f ms (UI-thread CPU %.1f ms); blur shown after %.0f ms\n",
                cold.wallMs, cold.cpuMs, blurMs);
    bench::printFigure("full player opened, cover not read yet", cold.wallMs, "ms");
    std::printf("  cover read, decoded for the first frame: %.1f ms (UI-thread CPU %.1f ms), picture in that frame: %s\n",
                warm.wallMs, warm.cpuMs, warm.picture ? "yes" : "no");
    std::printf("  opened again, all cached: %.1f ms (UI-thread CPU %.1f ms), picture in that frame: %s\n",
                again.wallMs, again.cpuMs, again.picture ? "yes" : "no");

    // Ticks with the full player open over the Queue tab, its sound panel unfolded with the
    // equaliser on. This listener runs after the player's, so it closes the bracket.
    FullPlayer* full = again.player;
    spinUntil([&] { return full->backdropShown(); }, 5000);
    SongSoundPanel* panel = full->soundPanel();
    panel->setUnfolded(true);
    spinUntil([&] { return panel->ready(); }, 3000);
    runTask(music->setSongSound(*music->queue().current(), 0, QList<int>(8, 0), true));
    spinUntil([&] { return panel->bandSliders().size() == 8 && panel->bandSliders()[0]->isVisible(); }, 3000);
    QObject::connect(music, &MusicPlayer::positionChanged, [&] { tickHandlers = tickClock.nsecsElapsed() / 1e6; });
    page.setCurrentTab(MusicPage::queueTab);
    QCoreApplication::processEvents();
    {
        std::vector<double> ticks;
        std::vector<double> cpu;
        for (int n = 0; n < 16; ++n) {
            const auto before = music->playback().position();
            tickHandlers = -1;
            spinUntil([&] { return tickHandlers >= 0 && music->playback().position() != before; }, 2000);
            if (tickHandlers < 0)
                continue;
            QElapsedTimer paint;
            paint.start();
            const double cpuPaint = threadCpuMs();
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
            ticks.push_back(tickHandlers + paint.nsecsElapsed() / 1e6);
            cpu.push_back(threadCpuMs() - cpuPaint);
        }
        if (ticks.empty()) {
            std::fprintf(stderr, "no position tick arrived with the full player open\n");
            return 1;
        }
        const Figures tick = figures(ticks);
        const Figures paintCpu = figures(cpu);
        std::printf("position tick, page and full player work, Queue tab of every song (%zu ticks): median %.3f ms, "
                    "worst %.3f ms (goal: under 2 ms); its repaint alone, UI-thread CPU: median %.3f ms\n",
                    ticks.size(), tick.median, tick.worst, paintCpu.median);
        bench::printFigure("position tick, page and full player work, median", tick.median, "ms");
    }

    // A band slider moved by the mouse, to the engine's equaliser holding the level.
    {
        SoundSlider* band = panel->bandSliders()[3];
        audio::Engine& engine = audio::Engine::instance();
        std::vector<double> wall;
        std::vector<double> cpu;
        int misses = 0;
        for (int n = 0; n < 40; ++n) {
            const int target = (n % 2 == 0) ? 600 - 20 * n : -600 + 20 * n;
            const QPointF at = band->thumbCentre(target);
            const QPointF global = band->mapToGlobal(at);
            QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
            QElapsedTimer clock;
            clock.start();
            const double cpuBefore = threadCpuMs();
            QCoreApplication::sendEvent(band, &press);
            const float expected = float(std::pow(10.0, band->value() / 2000.0));
            const bool held = std::abs(engine.equalizer().bandGain(3) - expected) < 1e-4f;
            wall.push_back(clock.nsecsElapsed() / 1e6);
            cpu.push_back(threadCpuMs() - cpuBefore);
            if (!held)
                ++misses;
            QCoreApplication::sendEvent(band, &release);
            QCoreApplication::processEvents();
        }
        const Figures moved = figures(wall);
        const Figures movedCpu = figures(cpu);
        std::printf("band slider move to the engine holding the level (%zu moves, %d not yet held): median %.3f ms, "
                    "worst %.3f ms, UI-thread CPU median %.3f ms (goal: under one 10 ms audio block)\n",
                    wall.size(), misses, moved.median, moved.worst, movedCpu.median);
        bench::printFigure("band slider move to the engine holding the level, median", moved.median, "ms");
    }
    closePlayer();
    return 0;
}
