// The music page with 100,000 songs, driven offscreen: the page's UI-thread work for one
// position tick while a song of a 100,000-song queue plays, with the Songs tab and with the
// Queue tab shown (goal under 2 ms), and the time from one typed character in the search
// field to the Songs list holding its new rows, painted (goal under 30 ms).
#include "file_picker.h"
#include "key_value_store.h"
#include "music_page.h"
#include "music_player.h"
#include "song_list.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>

#include <QCoro/QCoroTask>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace zedaz;

namespace {

constexpr int songCount = 100000;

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

    QTemporaryDir folder;
    const QString tone = folder.filePath(QStringLiteral("Bench Band - Tone.mp3"));
    if (!QFile::copy(QStringLiteral(ZEDAZ_BENCH_AUDIO "/tone440-40s.mp3"), tone)) {
        std::fprintf(stderr, "cannot copy the 40 s tone\n");
        return 1;
    }

    // 100,000 songs as picked files: 800 artists, 2,000 albums (folders), one real file.
    QStringList paths;
    paths.reserve(songCount);
    for (int i = 0; i < songCount - 1; ++i) {
        paths.append(QStringLiteral("%1/Album %2/Artist %3 - Song %4 of the night.mp3")
                         .arg(folder.path())
                         .arg(i % 2000)
                         .arg(i % 800)
                         .arg(i));
    }
    paths.append(tone);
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
    QObject::connect(music, &MusicPlayer::changed, [&] { tickClock.start(); });
    MusicPage page(*music);
    page.resize(1280, 720);
    page.show();
    QObject::connect(music, &MusicPlayer::changed, [&] { tickHandlers = tickClock.nsecsElapsed() / 1e6; });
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
    spinUntil([&] { return music->playing() && music->duration().count() > 0; }, 10000);
    QCoreApplication::processEvents();

    // The page's work for one position tick with the shown tab's rows on screen.
    const auto measureTicks = [&](const char* what) {
        std::vector<double> ticks;
        for (int n = 0; n < 16; ++n) {
            const auto before = music->position();
            tickHandlers = -1;
            spinUntil([&] { return tickHandlers >= 0 && music->position() != before; }, 2000);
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
                "(goal: under 30 ms)\n",
                typed.size(), typing.median, typing.worst);
    std::printf("rows after the last key: %lld of %d\n", static_cast<long long>(list->songs().size()), songCount);
    return 0;
}
