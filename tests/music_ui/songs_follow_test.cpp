// The Songs tab while the library follows its folder, on a real service, real files and the
// real folder watcher: files copied in and deleted change the rows in place (rows put in and
// taken out, never a reset), the rows stay those of a full arrange, and the list keeps the
// rows on screen and its current row. At a first start the rows take their details while the
// shared workers are all busy.
#include "page_test_support.h"

#include "details/folder_watcher.h"
#include "music_page.h"
#include "song_list.h"
#include "song_list_model.h"

#include <QAbstractItemModel>
#include <QLineEdit>
#include <QListView>
#include <QPersistentModelIndex>
#include <QScrollBar>
#include <QSemaphore>
#include <QSignalSpy>
#include <QThreadPool>

#include <utility>
#include <vector>

// Readable failures for texts.
void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

using namespace zedaz;
using namespace zedaz::test;

namespace {

class SongsFollow : public PageTest {
protected:
    QString copyBlank(const QString& name)
    {
        QDir().mkpath(music());
        const QString path = QDir(music()).filePath(name);
        QFile::remove(path);
        EXPECT_TRUE(QFile::copy(fixture(QStringLiteral("tags/blank.mp3")), path)) << qPrintable(path);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        return path;
    }

    static QString nameAt(SongList* list, int row)
    {
        return QFileInfo(list->songs().value(row).id()).fileName();
    }
};

} // namespace

TEST_F(SongsFollow, CopiedAndDeletedFilesMoveTheRowsInPlaceAndTheListKeepsItsPlace)
{
    for (int i = 0; i < 60; ++i)
        copyBlank(QStringLiteral("Band - Song %1.mp3").arg(i * 10, 3, 10, QLatin1Char('0')));
    MusicPlayer& player = loadedPlayer();
    player.folderWatcher().setTiming({100, 400, 300});
    ASSERT_TRUE(waitUntil([&] { return player.folderWatcher().watchedFolders() > 0; }));

    auto* page = new MusicPage(player, &window);
    page->resize(window.size());
    page->setCurrentTab(MusicPage::songsTab);
    window.show();
    SongList* list = page->songList(MusicPage::songsTab);
    QListView* view = list->view();
    ASSERT_EQ(list->songs().size(), 60);

    // The user looks at the middle of the list, half a row into it, one row current.
    view->setCurrentIndex(view->model()->index(30, 0));
    view->verticalScrollBar()->setValue(view->visualRect(view->model()->index(25, 0)).top()
                                        + view->verticalScrollBar()->value() + 30);
    QCoreApplication::processEvents();
    const QModelIndex topIndex = view->indexAt(QPoint(4, 4));
    ASSERT_TRUE(topIndex.isValid());
    const QString top = nameAt(list, topIndex.row());
    const int topY = view->visualRect(topIndex).top();
    const QString current = nameAt(list, view->currentIndex().row());
    EXPECT_EQ(current, QStringLiteral("Band - Song 300.mp3"));

    QSignalSpy resets(view->model(), &QAbstractItemModel::modelReset);
    QSignalSpy inserted(view->model(), &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(view->model(), &QAbstractItemModel::rowsRemoved);
    const auto expectInPlace = [&](qsizetype rows) {
        ASSERT_TRUE(waitUntil([&] { return list->songs().size() == rows; }, 5000));
        EXPECT_EQ(resets.size(), 0);
        // The rows a full arrange gives, record for record.
        const QList<Song> full = player.views().arranged(player.views().musicSongs(), SongOrder::title, QString());
        ASSERT_EQ(list->songs().size(), full.size());
        for (qsizetype i = 0; i < full.size(); ++i)
            EXPECT_TRUE(list->songs()[i].isSameObject(full[i])) << i;
        // The same song sits at the same height at the top, and the same row is current.
        const QModelIndex nowTop = view->indexAt(QPoint(4, 4));
        EXPECT_EQ(nameAt(list, nowTop.row()), top);
        EXPECT_EQ(view->visualRect(nowTop).top(), topY);
        EXPECT_EQ(nameAt(list, view->currentIndex().row()), current);
    };

    // Files above the rows on screen, among them and below them.
    for (const char* name : {"Band - Song 005.mp3", "Band - Song 015.mp3", "Band - Song 255.mp3",
                             "Band - Song 305.mp3", "Band - Song 999.mp3", "Aardvark - First.mp3"})
        copyBlank(QString::fromUtf8(name));
    expectInPlace(66);
    EXPECT_GT(inserted.size(), 0);

    // Files deleted above and below; two rewritten, the current one among them (new records in
    // their places).
    ASSERT_TRUE(QFile::remove(QDir(music()).filePath(QStringLiteral("Band - Song 010.mp3"))));
    ASSERT_TRUE(QFile::remove(QDir(music()).filePath(QStringLiteral("Band - Song 500.mp3"))));
    for (const char* name : {"Band - Song 020.mp3", "Band - Song 300.mp3"}) {
        QFile file(QDir(music()).filePath(QString::fromUtf8(name)));
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write(QByteArray(4096, '\0'));
    }
    expectInPlace(64);
    EXPECT_GT(removed.size(), 0);

    // With a search shown, the rows it finds follow as well.
    page->searchField()->setText(QStringLiteral("song 3"));
    resets.clear();
    const qsizetype found = list->songs().size();
    copyBlank(QStringLiteral("Band - Song 333.mp3"));
    copyBlank(QStringLiteral("Other - Tune.mp3"));
    ASSERT_TRUE(waitUntil([&] { return list->songs().size() == found + 1; }, 5000));
    spin(300);
    EXPECT_EQ(resets.size(), 0);
    const QList<Song> full = player.views().arranged(player.views().musicSongs(), SongOrder::title, QStringLiteral("song 3"));
    ASSERT_EQ(list->songs().size(), full.size());
    for (qsizetype i = 0; i < full.size(); ++i)
        EXPECT_TRUE(list->songs()[i].isSameObject(full[i])) << i;
}

// The rows model alone, under a plain view: its row-level notifications carry the view's
// current row and every row a view holds on to (the rows on screen) to where their songs went.
TEST_F(SongsFollow, TheRowsModelMovesTheRowsAViewHoldsWithTheirSongs)
{
    for (int i = 0; i < 40; ++i)
        copyBlank(QStringLiteral("Band - Song %1.mp3").arg(i * 10, 3, 10, QLatin1Char('0')));
    MusicPlayer& player = loadedPlayer();
    player.folderWatcher().setTiming({100, 400, 300});
    ASSERT_TRUE(waitUntil([&] { return player.folderWatcher().watchedFolders() > 0; }));

    SongListModel model(player);
    const QString query = QStringLiteral("band");
    model.arrange(player.views().musicSongs(), SongOrder::title, query);
    QObject::connect(&player, &MusicPlayer::libraryChanged, &model,
                     [&] { model.arrange(player.views().musicSongs(), SongOrder::title, query); });
    QListView view(&window);
    view.setModel(&model);
    view.setCurrentIndex(model.index(20));
    ASSERT_EQ(model.rowCount(), 40);
    const auto idAt = [&](const QModelIndex& index) { return model.songAt(index.row()).id(); };
    std::vector<std::pair<QPersistentModelIndex, QString>> held;
    for (const int row : {0, 10, 19, 20, 21, 39})
        held.emplace_back(QPersistentModelIndex(model.index(row)), idAt(model.index(row)));
    const QString current = idAt(view.currentIndex());

    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    // Put in above, among and below the held rows; one held row (not the current one) goes.
    for (const char* name : {"Band - Song 005.mp3", "Band - Song 195.mp3", "Band - Song 999.mp3", "Other - Tune.mp3"})
        copyBlank(QString::fromUtf8(name));
    ASSERT_TRUE(QFile::remove(QDir(music()).filePath(QStringLiteral("Band - Song 100.mp3"))));
    ASSERT_TRUE(waitUntil([&] { return model.rowCount() == 42; }, 5000));
    spin(300);

    EXPECT_EQ(resets.size(), 0);
    EXPECT_GT(inserted.size(), 0);
    EXPECT_GT(removed.size(), 0);
    EXPECT_EQ(idAt(view.currentIndex()), current);
    for (const auto& [index, id] : held) {
        SCOPED_TRACE(id.toStdString());
        if (id.endsWith(QStringLiteral("Song 100.mp3"))) {
            EXPECT_FALSE(index.isValid()) << "its row went";
            continue;
        }
        ASSERT_TRUE(index.isValid());
        EXPECT_EQ(idAt(index), id);
    }
    // The rows a full arrange gives.
    const QList<Song> full = player.views().arranged(player.views().musicSongs(), SongOrder::title, query);
    ASSERT_EQ(model.songs().size(), full.size());
    for (qsizetype i = 0; i < full.size(); ++i)
        EXPECT_TRUE(model.songs()[i].isSameObject(full[i])) << i;
}

// A first start while every worker of the shared pool is busy (cover reads, a digest): the
// scan, the details and the folder walk do not wait for them, and the rows show the tags'
// titles. The window stays hidden: the toolkit paints with the shared pool's help.
TEST_F(SongsFollow, RowsTakeTheirDetailsWhileTheSharedWorkersAreBusy)
{
    for (int i = 0; i < 12; ++i) {
        QDir().mkpath(music());
        const QString path = QDir(music()).filePath(QStringLiteral("file %1.mp3").arg(i, 2, 10, QLatin1Char('0')));
        ASSERT_TRUE(QFile::copy(fixture(QStringLiteral("tags/tagged.mp3")), path));
    }
    QSemaphore gate;
    QThreadPool* shared = QThreadPool::globalInstance();
    const int busy = shared->maxThreadCount();
    for (int i = 0; i < busy; ++i)
        shared->start([&gate] { gate.acquire(); });
    struct Release {
        QSemaphore& gate;
        int count;
        ~Release()
        {
            gate.release(count);
            QThreadPool::globalInstance()->waitForDone(10000);
        }
    } release{gate, busy};

    MusicPlayer& player = newPlayer();
    auto* page = new MusicPage(player, &window);
    page->resize(window.size());
    page->setCurrentTab(MusicPage::songsTab);
    player.loadFirst();
    SongList* list = page->songList(MusicPage::songsTab);
    const auto titled = [&] {
        const QList<Song>& rows = list->songs();
        return rows.size() == 12 && std::all_of(rows.cbegin(), rows.cend(), [](const Song& song) {
                   return song.title() == QStringLiteral("T\u00ebst S\u00f3ng");
               });
    };
    EXPECT_TRUE(waitUntil(titled, 10000)) << list->songs().size() << " rows, the first titled "
                                          << qPrintable(list->songs().value(0).title());
    EXPECT_TRUE(waitUntil([&] { return player.folderWatcher().watchedFolders() > 0; }, 5000));
}
