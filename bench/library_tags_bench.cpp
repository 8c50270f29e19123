// Song details on the 100,000-file benchmark tree, whose media files are real tagged files
// (hard links to the tagged fixtures, so the tree takes no room). Run by bench/library_scan.sh
// after the scan figures; prints wall and CPU time side by side (the machine may be shared:
// CPU time is the figure to compare), each the median of alternating rounds:
//   - the first scan with details: the scan alone (the list on screen), then the tag pass with
//     an empty cache against a bare TagLib loop over the same files in the same run. Both see
//     the files of types TagLib reads: the pass leaves the others (aac, webm, mkv here)
//     untouched, neither opened nor cached, and the loop skips them too. The pass is also set
//     against a loop of its own reader over those files (what the pass adds to reading);
//   - a second start with the cache warm, as a load does it (the scan takes the details of
//     unchanged files from the cache, then the pass) against the scan alone, files opened:
//     in this process, between the other measurements, and as a start is, each in a fresh
//     process of its own (this program again, with --start), where neither finds the heap
//     as the measurements before it left it;
//   - the heap per song of the scanned library with its details filled in, in a fresh process
//     (a pool keeps the blocks of details that songs gave back for the next ones);
//   - a burst of 1,000 files linked into a watched folder, with the music page showing the
//     Songs tab offscreen, scrolled into the middle of its rows: updates, and the longest time
//     the UI thread spent on one event while they came in (its CPU time, and wall time), with
//     the part the Songs tab's refresh took; then whether the list kept its place.
//   library_tags_bench [rounds, default 3]
#include "details/folder_watcher.h"
#include "details/tag_pass.h"
#include "details/tag_reader.h"
#include "key_value_store.h"
#include "library/library_scan.h"
#include "library/library_update.h"
#include "music_page.h"
#include "music_player.h"
#include "song_list.h"

#include "library_tree.h"

#include <QApplication>
#include <QListView>
#include <QProcess>
#include <QScrollBar>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <taglib/audioproperties.h>
#include <taglib/fileref.h>
#include <taglib/tag.h>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <malloc.h>
#include <unistd.h>

using namespace zedaz;

namespace {

double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// Top-level events on the UI thread, timed while `timing` is set: the longest in CPU time of
// the UI thread (what the goal is about; the machine may be shared) and in wall time.
class TimedApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool timing = false;
    double longestMs = 0;
    double longestCpuMs = 0;
    int over16Ms = 0; // events that took more than 16 ms of CPU time

    bool notify(QObject* receiver, QEvent* event) override
    {
        if (!timing || m_depth > 0) {
            ++m_depth;
            const bool result = QApplication::notify(receiver, event);
            --m_depth;
            return result;
        }
        QElapsedTimer clock;
        const double cpu = threadCpuMs();
        clock.start();
        ++m_depth;
        const bool result = QApplication::notify(receiver, event);
        --m_depth;
        const double cpuSpent = threadCpuMs() - cpu;
        longestMs = std::max(longestMs, clock.nsecsElapsed() / 1e6);
        longestCpuMs = std::max(longestCpuMs, cpuSpent);
        over16Ms += cpuSpent > 16 ? 1 : 0;
        return result;
    }

private:
    int m_depth = 0;
};

double cpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

struct Timed {
    double wallMs = 0;
    double cpuMs = 0;
};

template<typename F>
Timed timed(F&& run)
{
    QElapsedTimer clock;
    const double cpu = cpuMs();
    clock.start();
    run();
    return {clock.nsecsElapsed() / 1e6, cpuMs() - cpu};
}

Timed median(std::vector<Timed> values)
{
    std::vector<double> wall, cpu;
    for (const Timed& t : values) {
        wall.push_back(t.wallMs);
        cpu.push_back(t.cpuMs);
    }
    std::sort(wall.begin(), wall.end());
    std::sort(cpu.begin(), cpu.end());
    return {wall[wall.size() / 2], cpu[cpu.size() / 2]};
}

// The tagged fixture each extension of the tree links to; none for types with no fixture.
QString fixtureFor(const QString& extension)
{
    static const QStringList tagged{QStringLiteral("mp3"), QStringLiteral("flac"), QStringLiteral("ogg"),
                                    QStringLiteral("opus"), QStringLiteral("m4a"), QStringLiteral("wav"),
                                    QStringLiteral("wma"), QStringLiteral("mp4")};
    const QString lower = extension.toLower();
    if (tagged.contains(lower))
        return QStringLiteral(ZEDAZ_BENCH_TAGS "/tagged.") + lower;
    if (lower == QStringLiteral("aac"))
        return QStringLiteral(ZEDAZ_BENCH_AUDIO "/tone440-2s.aac");
    if (lower == QStringLiteral("webm") || lower == QStringLiteral("mkv"))
        return QStringLiteral(ZEDAZ_BENCH_AUDIO "/video-2s-320x180.mp4");
    return {};
}

// The benchmark tree with every media file a hard link to a real file.
void writeTaggedTree(const QString& root)
{
    bench::writeTree(root, true);
    for (int a = 0; a < bench::artists; ++a) {
        const QString artist = QStringLiteral("Artist %1").arg(a, 3, 10, QLatin1Char('0'));
        for (int b = 0; b < bench::albums; ++b) {
            const QString album = QStringLiteral("%1/%2/Album %3").arg(root, artist).arg(b, 2, 10, QLatin1Char('0'));
            for (int f = 0; f < bench::files; ++f) {
                const QString extension = QLatin1String(bench::extensionOf(f, true));
                const QString source = fixtureFor(extension);
                if (source.isEmpty())
                    continue;
                const QString name = QStringLiteral("%1/%2 - Song %3 of album %4.%5")
                                         .arg(album, artist).arg(f, 2, 10, QLatin1Char('0')).arg(b).arg(extension);
                const QByteArray target = QFile::encodeName(name);
                ::unlink(target.constData());
                if (::link(QFile::encodeName(source).constData(), target.constData()) != 0)
                    std::fprintf(stderr, "cannot link %s\n", target.constData());
            }
        }
    }
}

void emptyCache(const QString& file)
{
    sqlite3* db = nullptr;
    if (sqlite3_open(QFile::encodeName(file).constData(), &db) == SQLITE_OK)
        sqlite3_exec(db, "DELETE FROM song_tag_folders", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

// What a bare loop over the files does: open each with TagLib, take its tags and length.
quint64 bareTagLib(const QList<Song>& songs)
{
    quint64 sink = 0;
    for (const Song& song : songs) {
        const TagLib::FileRef file(QFile::encodeName(song.id()).constData(), true, TagLib::AudioProperties::Average);
        if (file.isNull())
            continue;
        if (const TagLib::Tag* tag = file.tag())
            sink += tag->title().size() + tag->artist().size() + tag->album().size() + tag->track() + tag->year();
        if (const TagLib::AudioProperties* properties = file.audioProperties())
            sink += unsigned(properties->lengthInMilliseconds());
    }
    return sink;
}

// The pass's own reader over the same files, with nothing else of the pass.
quint64 readerLoop(const QList<Song>& songs)
{
    quint64 sink = 0;
    for (const Song& song : songs) {
        if (const auto tags = readTags(song.id()))
            sink += tags->title.size() + tags->artist.size() + tags->album.size() + tags->track + tags->year
                  + quint64(tags->durationMs);
    }
    return sink;
}

QList<Song> withDetails(const QList<Song>& songs, const QList<TagBatch>& batches)
{
    QHash<QString, Song> updated;
    for (const TagBatch& batch : batches) {
        for (const Song& song : batch.songs)
            updated.insert(song.id(), song);
    }
    return withUpdates(songs, updated, nullptr);
}

// A second start with the cache warm, as a load does it: the scan takes the details of
// unchanged files from the cache as it lists them, and the pass after it finds nothing to read.
ScanResult secondStart(const QString& tree, const QString& storeFile)
{
    ScanResult result = scanFolders({tree}, storeFile);
    TagPassOptions options{storeFile, false, 1000};
    options.staleFolders = result.staleDetailFolders;
    options.lookedAt = result.detailsComplete ? result.songs.size() : 0;
    runTagPass(result.songs, options);
    return result;
}

// One start in this process, which is new: `--start scan|second|memory TREE STORE`. Prints the
// wall and CPU time of the scan alone or of the second start, and the files opened; or the heap
// per song of the scanned library without and with its details. Nothing is freed at the end,
// as a start frees nothing.
int childStart(const char* what, const QString& tree, const QString& storeFile)
{
    // The program has its settings open before it scans (and so SQLite loaded).
    auto* store = new KeyValueStore(storeFile);
    store->textList(QStringLiteral("music.folders"));
    const quint64 opened = tagFilesOpened();
    if (std::strcmp(what, "memory") == 0) {
        const size_t heapBefore = mallinfo2().uordblks;
        auto* library = new QList<Song>(scanFolders({tree}).songs);
        const size_t heapScanned = mallinfo2().uordblks;
        *library = withDetails(*library, runTagPass(*library, {storeFile, false, 1000}));
        malloc_trim(0);
        const size_t heapAfter = mallinfo2().uordblks;
        qsizetype withAlbum = 0;
        for (const Song& song : *library)
            withAlbum += song.album() ? 1 : 0;
        std::printf("%.1f %.1f %lld %lld\n", double(heapAfter - heapBefore) / double(library->size()),
                    double(heapScanned - heapBefore) / double(library->size()),
                    static_cast<long long>(library->size()), static_cast<long long>(withAlbum));
    } else {
        auto* result = new ScanResult;
        const bool second = std::strcmp(what, "second") == 0;
        const Timed t = timed([&] { *result = second ? secondStart(tree, storeFile) : scanFolders({tree}); });
        std::printf("%f %f %llu\n", t.wallMs, t.cpuMs, static_cast<unsigned long long>(tagFilesOpened() - opened));
    }
    std::fflush(stdout);
    std::_Exit(0);
}

// What a fresh process of this program printed for one start.
QList<double> startInFreshProcess(const char* what, const QString& tree, const QString& storeFile)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--start"), QLatin1String(what), tree, storeFile});
    child.waitForFinished(-1);
    QList<double> values;
    for (const QByteArray& field : child.readAllStandardOutput().simplified().split(' '))
        values.append(field.toDouble());
    if (values.size() < 3)
        std::fprintf(stderr, "the start in a fresh process printed nothing (%s)\n", what);
    while (values.size() < 4)
        values.append(0);
    return values;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 5 && std::strcmp(argv[1], "--start") == 0)
        return childStart(argv[2], QString::fromLocal8Bit(argv[3]), QString::fromLocal8Bit(argv[4]));
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TimedApplication application(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    QTemporaryDir work;
    const QString tree = work.filePath(QStringLiteral("tree"));
    const QString storeFile = work.filePath(QStringLiteral("settings.sqlite"));
    std::printf("writing the 100,000-file tree of tagged files ...\n");
    writeTaggedTree(tree);
    auto* store = new KeyValueStore(storeFile);
    store->setBoolean(QStringLiteral("music.getDevovEzezoSongs"), false);

    QList<Song> scanned = scanFolders({tree}).songs; // warms the file system cache
    // The files TagLib reads: the same for the bare loop and the pass, which skips the others.
    QList<Song> readable;
    for (const Song& song : scanned) {
        if (tagsReadable(song.id()))
            readable.append(song);
    }
    bareTagLib(readable.first(200));

    std::vector<Timed> scans, bares, readers, passes, warms;
    quint64 warmOpened = 0;
    QList<TagBatch> batches;
    ScanResult warm;
    // The lists of the round before are freed outside the timings: a start frees none.
    for (int round = 0; round < rounds; ++round) {
        scanned.clear();
        batches.clear();
        warm = {};
        scans.push_back(timed([&] { scanned = scanFolders({tree}).songs; }));
        bares.push_back(timed([&] { bareTagLib(readable); }));
        readers.push_back(timed([&] { readerLoop(readable); }));
        emptyCache(storeFile);
        // As a first start runs it: the scan found no cache rows, so none is stale.
        passes.push_back(timed([&] { batches = runTagPass(scanned, {storeFile, false, 1000}); }));
        const quint64 opened = tagFilesOpened();
        // What a load does: the scan takes the details of unchanged files from the cache as it
        // lists them, and the pass after it finds nothing left to read.
        warms.push_back(timed([&] { warm = secondStart(tree, storeFile); }));
        warmOpened = tagFilesOpened() - opened;
    }
    // The same two starts, each in a fresh process, alternating.
    std::vector<Timed> freshScans, freshSeconds;
    quint64 freshOpened = 0;
    for (int round = 0; round < std::max(rounds, 5); ++round) {
        const QList<double> scanOnly = startInFreshProcess("scan", tree, storeFile);
        freshScans.push_back({scanOnly[0], scanOnly[1]});
        const QList<double> second = startInFreshProcess("second", tree, storeFile);
        freshSeconds.push_back({second[0], second[1]});
        freshOpened += quint64(second[2]);
    }
    const Timed scan = median(scans), bare = median(bares), reader = median(readers), pass = median(passes),
                second = median(warms);
    QFile loadavg(QStringLiteral("/proc/loadavg"));
    if (loadavg.open(QIODevice::ReadOnly))
        std::printf("load: %s", loadavg.readAll().constData());
    std::printf("songs: %lld scanned, %lld of types TagLib reads (the bare loop and the pass read these; the pass "
                "leaves the other %lld alone); rounds: %d (medians; wall / CPU)\n",
                static_cast<long long>(scanned.size()), static_cast<long long>(readable.size()),
                static_cast<long long>(scanned.size() - readable.size()), rounds);
    std::printf("scan (the list on screen):        %8.1f ms / %8.1f ms CPU\n", scan.wallMs, scan.cpuMs);
    std::printf("bare TagLib loop:                 %8.1f ms / %8.1f ms CPU\n", bare.wallMs, bare.cpuMs);
    std::printf("our reader alone, same files:     %8.1f ms / %8.1f ms CPU (TagLib on a read-only stream of ours)\n",
                reader.wallMs, reader.cpuMs);
    std::printf("tag pass, empty cache:            %8.1f ms / %8.1f ms CPU\n", pass.wallMs, pass.cpuMs);
    std::printf("  ratio pass / bare TagLib: %.2f wall, %.2f CPU; goal <= 1.2\n", pass.wallMs / bare.wallMs,
                pass.cpuMs / bare.cpuMs);
    std::printf("  ratio pass / our reader alone: %.2f CPU (what the pass adds: cache writes, new records, batches)\n",
                pass.cpuMs / reader.cpuMs);
    std::printf("second start, scan + warm cache:  %8.1f ms / %8.1f ms CPU; files opened: %llu\n", second.wallMs,
                second.cpuMs, static_cast<unsigned long long>(warmOpened));
    std::printf("  ratio second start / scan: %.2f wall, %.2f CPU (in this process, between the other measurements)\n",
                second.wallMs / scan.wallMs, second.cpuMs / scan.cpuMs);
    const Timed freshScan = median(freshScans), freshSecond = median(freshSeconds);
    std::printf("each start in a fresh process (%zu rounds): scan %.1f ms / %.1f ms CPU, second start %.1f ms / "
                "%.1f ms CPU; files opened: %llu\n",
                freshScans.size(), freshScan.wallMs, freshScan.cpuMs, freshSecond.wallMs, freshSecond.cpuMs,
                static_cast<unsigned long long>(freshOpened));
    std::printf("  ratio second start / scan: %.2f wall, %.2f CPU; goal <= 1.1\n", freshSecond.wallMs / freshScan.wallMs,
                freshSecond.cpuMs / freshScan.cpuMs);

    // Heap per song: the scanned library with its details, against nothing, in a fresh process.
    scanned.clear();
    batches.clear();
    warm = {};
    const QList<double> memory = startInFreshProcess("memory", tree, storeFile);
    std::printf("memory: %.0f heap bytes per song with details (%.0f without; %.0f songs, %.0f with an album); "
                "goal <= 400\n",
                memory[0], memory[1], memory[2], memory[3]);

    // A burst of 1,000 files into a watched folder of the loaded library.
    store->setTextList(QStringLiteral("music.folders"), {tree});
    auto* player = new MusicPlayer(*store);
    // The music page on its Songs tab: what it does on each notification is timed (its
    // listeners run between the two below, in the order they connected).
    double viewMs = 0; // the longest, in CPU time
    double viewStartMs = 0;
    QObject::connect(player, &MusicPlayer::changed, player, [&viewStartMs] { viewStartMs = threadCpuMs(); });
    MusicPage page(*player);
    QObject::connect(player, &MusicPlayer::changed, player,
                     [&] { viewMs = std::max(viewMs, threadCpuMs() - viewStartMs); });
    page.resize(1280, 720);
    page.show();
    page.setCurrentTab(MusicPage::songsTab);
    SongList* list = page.songList(MusicPage::songsTab);
    bool loaded = false;
    auto loading = [](MusicPlayer& p, bool& done) -> QCoro::Task<void> {
        co_await p.load();
        done = true;
    }(*player, loaded);
    QElapsedTimer clock;
    clock.start();
    while (!loaded || player->folderWatcher().watchedFolders() == 0 || clock.elapsed() < 3000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    while (player->follower().progress())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    // The user looks at the middle of the list, one row current.
    QListView* view = list->view();
    const qsizetype rowsBefore = list->songs().size();
    view->setCurrentIndex(view->model()->index(int(rowsBefore / 2) + 3, 0));
    view->scrollTo(view->model()->index(int(rowsBefore / 2), 0), QAbstractItemView::PositionAtTop);
    QCoreApplication::processEvents();
    const QString topBefore = list->songs().value(view->indexAt(QPoint(1, 1)).row()).id();
    const QString currentBefore = list->songs().value(view->currentIndex().row()).id();
    const qsizetype before = player->views().songs().size();
    int updates = 0;
    qsizetype lastSize = before;
    QObject::connect(player, &MusicPlayer::changed, player, [&] {
        if (player->views().songs().size() != lastSize) {
            ++updates;
            lastSize = player->views().songs().size();
        }
    });
    int resets = 0, insertions = 0;
    QObject::connect(view->model(), &QAbstractItemModel::modelReset, [&resets] { ++resets; });
    QObject::connect(view->model(), &QAbstractItemModel::rowsInserted, [&insertions] { ++insertions; });
    application.timing = true;
    viewMs = 0;
    QDir().mkpath(tree + QStringLiteral("/Burst"));
    for (int i = 0; i < 1000; ++i) {
        const QString name = tree + QStringLiteral("/Burst/Burst - Song %1.mp3").arg(i, 4, 10, QLatin1Char('0'));
        if (::link(ZEDAZ_BENCH_TAGS "/tagged.mp3", QFile::encodeName(name).constData()) != 0) {
            std::perror("link");
            return 1;
        }
        if (i % 100 == 0)
            QCoreApplication::processEvents();
    }
    clock.restart();
    while (player->views().songs().size() < before + 1000 && clock.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    const qint64 appearedMs = clock.elapsed();
    for (int i = 0; i < 40; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    application.timing = false;
    std::printf("burst of 1,000 files: %d update(s), all in the library %lld ms after the last was linked; "
                "longest UI-thread event %.1f ms CPU (%.1f ms wall), %d event(s) over 16 ms CPU; goal: one or a "
                "few updates, each < 16 ms\n",
                updates, static_cast<long long>(appearedMs), application.longestCpuMs, application.longestMs,
                application.over16Ms);
    std::printf("  of which the music page's refresh (Songs tab shown, %lld -> %lld rows): longest %.1f ms CPU\n",
                static_cast<long long>(rowsBefore), static_cast<long long>(list->songs().size()), viewMs);
    const QString topAfter = list->songs().value(view->indexAt(QPoint(1, 1)).row()).id();
    const QString currentAfter = list->songs().value(view->currentIndex().row()).id();
    std::printf("  the Songs list kept its first row on screen: %s; its current row: %s; its rows were put in "
                "%d time(s), reset %d time(s)\n",
                topAfter == topBefore ? "yes" : "no", currentAfter == currentBefore ? "yes" : "no", insertions, resets);
    return 0;
}
