// The music page over a real service and real files: the order chips, the empty texts in
// their two forms, the loading spinner, and the banners of "Add music files".
#include "page_test_support.h"

#include "empty_state.h"
#include "music_page.h"
#include "order_chips.h"
#include "queue_list.h"
#include "song_list.h"
#include "video_list.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QLineEdit>
#include <QListView>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <vector>

using namespace zedaz;
using namespace zedaz::test;

namespace {

class MusicPageTest : public PageTest {
protected:
    MusicPage* page = nullptr;

    MusicPage& open(MusicPlayer& player, int tab = MusicPage::songsTab, bool show = true)
    {
        page = new MusicPage(player, &window);
        page->resize(window.size());
        page->setCurrentTab(tab);
        if (show)
            window.show();
        return *page;
    }

    // The text the tab shows for "nothing here", or empty when it shows rows.
    QString emptyText(MusicPage::Tab tab) const
    {
        page->setCurrentTab(tab);
        if (tab == MusicPage::videosTab)
            return page->videoList()->shownEmptyText();
        EmptyState* state = page->shownEmptyState(tab);
        return state ? state->text() : QString();
    }

    void search(const QString& text) { page->searchField()->setText(text); }
};

} // namespace

TEST_F(MusicPageTest, ChipOrderAppliesAndPersistsAcrossLibraryChanges)
{
    // Sizes: the 48 kHz mono WAV is the largest, then the 44.1 kHz stereo FLAC, then the MP3s.
    addSong(QStringLiteral("tone440-2s-44k-stereo.mp3"), QStringLiteral("Band - Apple.mp3"));
    addSong(QStringLiteral("tone1000-2s-48k-mono.wav"), QStringLiteral("Band - Cherry.wav"));
    addSong(QStringLiteral("tone440-2s-44k-stereo.flac"), QStringLiteral("Band - Banana.flac"));
    MusicPlayer& player = loadedPlayer();
    open(player);
    SongList* list = page->songList(MusicPage::songsTab);
    EXPECT_EQ(titles(list->songs()), (QStringList{"Apple", "Banana", "Cherry"}));
    EXPECT_TRUE(page->orderChips()->chip(SongOrder::title)->isChecked());

    QTest::mouseClick(page->orderChips()->chip(SongOrder::size), Qt::LeftButton);
    EXPECT_EQ(page->order(), SongOrder::size);
    EXPECT_EQ(titles(list->songs()), (QStringList{"Cherry", "Banana", "Apple"}));

    // A tap on the selected chip keeps it selected.
    QTest::mouseClick(page->orderChips()->chip(SongOrder::size), Qt::LeftButton);
    EXPECT_TRUE(page->orderChips()->chip(SongOrder::size)->isChecked());
    EXPECT_FALSE(page->orderChips()->chip(SongOrder::title)->isChecked());

    // The library changes twice (a file added, a favourite set): the order stays. The
    // 44.1 kHz stereo WAV is the largest file.
    const QString added = addSong(QStringLiteral("tone440-2s-44k-stereo.wav"), QStringLiteral("Band - Date.wav"));
    FilePicker::install(std::make_unique<PagePicker>(QStringList{added}));
    ASSERT_TRUE(awaitVoid(page->add()));
    EXPECT_EQ(titles(list->songs()), (QStringList{"Date", "Cherry", "Banana", "Apple"}));
    ASSERT_TRUE(awaitVoid(player.toggleFavourite(list->songs().constFirst())));
    page->setCurrentTab(MusicPage::favouritesTab);
    page->setCurrentTab(MusicPage::songsTab);
    EXPECT_EQ(page->order(), SongOrder::size);
    EXPECT_EQ(titles(list->songs()), (QStringList{"Date", "Cherry", "Banana", "Apple"}));

    QTest::mouseClick(page->orderChips()->chip(SongOrder::title), Qt::LeftButton);
    EXPECT_EQ(titles(list->songs()), (QStringList{"Apple", "Banana", "Cherry", "Date"}));
}

TEST_F(MusicPageTest, EmptyTextsInTheirTwoForms)
{
    addSong(QStringLiteral("tone440-2s-44k-stereo.mp3"), QStringLiteral("Band - Apple.mp3"));
    MusicPlayer& player = loadedPlayer();
    open(player);

    const struct {
        const char* name;
        MusicPage::Tab tab;
        QString plain;
        QString searched;
    } cases[] = {
        {"favorites", MusicPage::favouritesTab, "Tap the star on a song to make it a favorite.",
         "No favorites match \"zzz\"."},
        {"sounds", MusicPage::soundsTab,
         "Recordings, ringtones, notifications and other sounds that are not songs show here.",
         "No sounds match \"zzz\"."},
        {"videos", MusicPage::videosTab,
         QStringLiteral("The videos on this device show here. The \u2212 on one moves it to Songs or Sounds, "
                        "where its sound plays."),
         "No videos match \"zzz\"."},
        // The Songs tab has its one song while nothing is searched.
        {"songs", MusicPage::songsTab, QString(), "No songs match \"zzz\"."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        search(QString());
        EXPECT_EQ(emptyText(c.tab), c.plain);
        search(QStringLiteral("zzz"));
        EXPECT_EQ(emptyText(c.tab), c.searched);
    }

    // Only spaces filter nothing, yet count as a search for the choice of text.
    search(QStringLiteral("  "));
    EXPECT_EQ(emptyText(MusicPage::favouritesTab), QStringLiteral("No favorites match \"  \"."));
    EXPECT_EQ(page->songList(MusicPage::songsTab)->songs().size(), 1);
    search(QString());
    EXPECT_EQ(page->songList(MusicPage::songsTab)->songs().size(), 1);
}

TEST_F(MusicPageTest, NoMusicOffersToAddFilesAndTheFirstLoadShowsTheSpinner)
{
    QDir().mkpath(music());
    MusicPlayer& player = newPlayer();
    open(player, MusicPage::songsTab, false);
    ASSERT_FALSE(player.loaded());
    // Connected after the page, so it sees what the page made of each notification.
    int spinning = 0;
    QObject::connect(&player, &MusicPlayer::changed, page, [&] {
        if (player.loading()) {
            EXPECT_TRUE(page->spinner()->isVisible());
            EXPECT_EQ(page->shownEmptyState(MusicPage::songsTab), nullptr);
            ++spinning;
        }
    });

    // Shown for the first time: the page starts the first load and spins until it ends.
    window.show();
    ASSERT_TRUE(waitUntil([&] { return player.loaded() && !player.loading(); }));
    EXPECT_GE(spinning, 1);
    EXPECT_FALSE(page->spinner()->isVisible());

    EmptyState* state = page->shownEmptyState(MusicPage::songsTab);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->text(),
              QStringLiteral("No music found yet. Choose your music folders in the settings, or add music files."));
    ASSERT_NE(state->action(), nullptr);
    EXPECT_EQ(state->action()->text(), QStringLiteral("Add music files"));

    // The button adds the picked file; the list replaces the empty state.
    const QString song = addSong(QStringLiteral("tone440-2s-44k-stereo.ogg"), QStringLiteral("Band - Fig.ogg"));
    FilePicker::install(std::make_unique<PagePicker>(QStringList{song}));
    QTest::mouseClick(state->action(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return page->songList(MusicPage::songsTab)->songs().size() == 1; }, 5000));
    EXPECT_EQ(page->shownEmptyState(MusicPage::songsTab), nullptr);
    EXPECT_EQ(banner(), QStringLiteral("1 song added."));
}

TEST_F(MusicPageTest, AddingFilesReportsHowManyWereAdded)
{
    QDir().mkpath(music());
    MusicPlayer& player = loadedPlayer();
    open(player);

    const QString a = addSong(QStringLiteral("tone440-2s-44k-stereo.mp3"), QStringLiteral("a.mp3"));
    const QString b = addSong(QStringLiteral("tone440-2s-44k-stereo.ogg"), QStringLiteral("b.ogg"));
    const QString c = addSong(QStringLiteral("tone440-2s-44k-stereo.wav"), QStringLiteral("c.wav"));
    const struct {
        QStringList picked;
        QString banner;
    } cases[] = {
        {{}, QString()},
        {{a}, QStringLiteral("1 song added.")},
        {{a, b, c}, QStringLiteral("3 songs added.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.picked.size());
        NotificationBar::show(&window, QStringLiteral("-"));
        FilePicker::install(std::make_unique<PagePicker>(c.picked));
        ASSERT_TRUE(awaitVoid(page->add()));
        EXPECT_EQ(banner(), c.banner.isEmpty() ? QStringLiteral("-") : c.banner);
    }
}

TEST_F(MusicPageTest, PlayingOnWakesNoList)
{
    addSong(QStringLiteral("tone440-40s.mp3"), QStringLiteral("Band - Long.mp3"));
    addSong(QStringLiteral("tone440-2s-44k-stereo.mp3"), QStringLiteral("Band - Short.mp3"));
    MusicPlayer& player = loadedPlayer();
    open(player);
    ASSERT_TRUE(awaitVoid(player.toggleFavourite(player.views().musicSongs().at(0))));
    QList<Song> longSong;
    for (const Song& song : player.views().musicSongs())
        if (song.title() == QStringLiteral("Long"))
            longSong.append(song);
    ASSERT_EQ(longSong.size(), 1);
    ASSERT_TRUE(awaitVoid(player.playQueue(longSong)));
    ASSERT_TRUE(waitUntil([&] { return player.playback().playing() && player.playback().position().count() > 0; }, 5000));
    // Every tab has been shown, so none waits to be brought up to date.
    for (int tab = 0; tab < MusicPage::tabCount; ++tab)
        page->setCurrentTab(tab);
    page->setCurrentTab(MusicPage::songsTab);
    spin(50);

    // Whatever a list or the page does for a change, it does on one of these.
    std::vector<std::unique_ptr<QSignalSpy>> wakes;
    for (auto signal : {&MusicPlayer::libraryChanged, &MusicPlayer::queueChanged, &MusicPlayer::playbackChanged,
                        &MusicPlayer::loadChanged, &MusicPlayer::soundChanged, &MusicPlayer::catalogChanged,
                        &MusicPlayer::changed})
        wakes.push_back(std::make_unique<QSignalSpy>(&player, signal));
    std::vector<std::unique_ptr<QSignalSpy>> rowChanges;
    const QList<QAbstractItemModel*> models = {
        page->songList(MusicPage::songsTab)->view()->model(), page->songList(MusicPage::favouritesTab)->view()->model(),
        page->songList(MusicPage::soundsTab)->view()->model(), page->queue()->view()->model(),
        page->videoList()->view()->model()};
    for (QAbstractItemModel* model : models) {
        rowChanges.push_back(std::make_unique<QSignalSpy>(model, &QAbstractItemModel::dataChanged));
        rowChanges.push_back(std::make_unique<QSignalSpy>(model, &QAbstractItemModel::modelReset));
        rowChanges.push_back(std::make_unique<QSignalSpy>(model, &QAbstractItemModel::layoutChanged));
        rowChanges.push_back(std::make_unique<QSignalSpy>(model, &QAbstractItemModel::rowsInserted));
        rowChanges.push_back(std::make_unique<QSignalSpy>(model, &QAbstractItemModel::rowsRemoved));
    }

    QSignalSpy ticks(&player, &MusicPlayer::positionChanged);
    ASSERT_TRUE(waitUntil([&] { return ticks.count() >= 3; }, 5000)) << "the position is polled";
    ASSERT_TRUE(player.playback().playing());
    for (const auto& spy : wakes)
        EXPECT_EQ(spy->count(), 0) << spy->signal().constData();
    for (const auto& spy : rowChanges)
        EXPECT_EQ(spy->count(), 0) << spy->signal().constData();
}
