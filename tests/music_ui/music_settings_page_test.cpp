// The music settings screen on a real MusicPlayer over a real store file and real folders:
// refresh and its banners, the folder cards, the removed songs, the equaliser and amplify
// controls (what reaches the engine and how often the store is written), and fold states
// across a restart.
#include "page_test_support.h"

#include "audio_engine.h"
#include "collapsible_card.h"
#include "library/shared_list.h"
#include "loudness_card.h"
#include "music_button.h"
#include "music_settings_page.h"
#include "nav_stack.h"
#include "paced_write.h"
#include "setting_rows.h"
#include "setting_tile.h"
#include "zedaz_fold_card.h"
#include "zedaz_folds.h"
#include "zedaz_hints.h"
#include "zedaz_panel.h"
#include "zedaz_slider.h"
#include "zedaz_switch.h"

#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <algorithm>
#include <cmath>

using namespace zedaz;
using namespace zedaz::test;
using namespace std::chrono_literals;

namespace {

// Each test starts with three tagged songs loaded into a real player, a navigation stack in the
// shown window and an empty fold store of its own. A test calls openPage() first, then openCard()
// for the cards it wants to click in, because the controls of a folded card can't be clicked.
class SettingsPageTest : public PageTest {
protected:
    MusicPlayer* player = nullptr;
    NavStack* stack = nullptr;
    // Set by openPage() and valid only while the page is on the stack. After stack->pop() the page
    // is destroyed, so a test must call openPage() again before using it.
    MusicSettingsPage* page = nullptr;
    QTemporaryDir home;
    QTemporaryDir support;
    QByteArray savedHome;
    std::unique_ptr<KeyValueStore> m_folds;
    // Counts how often loading begins, not how many change signals arrive. Tests set it to 0 just
    // before the action they measure, which leaves out the load done in SetUp.
    int loads = 0;

    // The order matters: HOME is redirected and the songs are in place before the player is
    // created, so its first load sees only scratch folders. The folds get their store before any
    // page can ask for a card's state.
    void SetUp() override
    {
        PageTest::SetUp();
        // A music folder that the screen may fall back to, never the real one.
        savedHome = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(home.path()));
        ZedazFolds::reset(&folds());
        addSong(QStringLiteral("tone440-2s-44k-stereo.mp3"), QStringLiteral("Band - Alpha.mp3"));
        addSong(QStringLiteral("tone440-2s-44k-stereo.ogg"), QStringLiteral("Band - Bravo.ogg"));
        addSong(QStringLiteral("tone440-40s.mp3"), QStringLiteral("Band - Long.mp3"));
        player = &loadedPlayer();
        // The signal says only that something changed, so the lambda remembers the previous state
        // and counts the step from idle to loading. Signals with loading at false, true, true,
        // false, true add 2. With the window as context, the connection ends when the window is
        // destroyed.
        QObject::connect(player, &MusicPlayer::changed, &window, [this, wasLoading = false]() mutable {
            if (player->loading() && !wasLoading)
                ++loads;
            wasLoading = player->loading();
        });
        stack = new NavStack(nullptr, &window);
        stack->resize(window.size());
        // An empty widget lies at the bottom of the stack, so popping the settings page still
        // leaves a page beneath it.
        auto* start = new QWidget;
        stack->pushWidget(start, {QStringLiteral("music"), {}});
        window.show();
    }

    // Pending events run first, while the player and the stores still exist. The folds are then
    // reset without a store, because the fixture's store is destroyed along with the fixture right
    // after this.
    void TearDown() override
    {
        spin(50);
        ZedazFolds::reset();
        qputenv("HOME", savedHome);
        PageTest::TearDown();
    }

    // Creates the store on first use and returns the same object from then on, so a test that
    // switched the folds to another store can switch back to this one.
    KeyValueStore& folds()
    {
        if (!m_folds)
            m_folds = std::make_unique<KeyValueStore>(storeFolder.filePath(QStringLiteral("folds.sqlite")));
        return *m_folds;
    }

    // A catalog server that takes the connection and never answers: a sync against it runs
    // until the server goes away.
    void silentCatalog(QTcpServer& server)
    {
        // Listening without a port number lets the system pick a free one, so the address can only
        // be built after this line. A failed ASSERT here leaves this helper but not the test that
        // called it.
        ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
        player->setCatalog(QUrl(QStringLiteral("https://127.0.0.1:%1").arg(server.serverPort())), support.path());
        // The catalog address is set before the songs are switched on, so that whatever the switch
        // starts already goes to the local server.
        ASSERT_TRUE(awaitVoid(player->setGetDevovEzezoSongs(true)));
    }

    // Opens the page on the stack, takes it back from the top of the stack as its real type, and
    // waits up to three seconds for ready(), so the tests don't read half-filled cards.
    void openPage()
    {
        ASSERT_NE(MusicSettingsPage::open(stack, *player), nullptr);
        page = qobject_cast<MusicSettingsPage*>(stack->top()->widget());
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(waitUntil([&] { return page->ready(); }, 3000));
    }

    // Handles both kinds of card: the cast that doesn't fit gives null and its branch is skipped.
    // The isOpen() check matters because toggle() would fold a card that is already open. The wait
    // gives the card time to unfold before a test clicks inside it.
    static void openCard(QWidget* card)
    {
        if (auto* fold = qobject_cast<ZedazFoldCard*>(card); fold && !fold->isOpen())
            fold->toggle();
        if (auto* plain = qobject_cast<CollapsibleCard*>(card); plain && !plain->isOpen())
            plain->setExpanded(true);
        spin(300);
    }

    // The action of a row is an area of the list's viewport and not a widget of its own, so the
    // click goes to the viewport at the centre of that area.
    static void clickAction(SettingRows* rows, int row)
    {
        QTest::mouseClick(rows->view()->viewport(), Qt::LeftButton, {}, rows->actionRect(row).center());
    }

    // The line under a card's title, which the tests read as the short form of the card's state.
    static QString summary(ZedazFoldCard* card) { return card->panel()->subtitle(); }

    QString musicFolder() const { return QDir::toNativeSeparators(music()); }
};

TEST_F(SettingsPageTest, refreshWithTheCatalogOffIsUpToDate)
{
    openPage();
    openCard(page->libraryCard());
    EXPECT_EQ(summary(page->libraryCard()), QStringLiteral("Devov Ezezo Songs: off"));
    QSignalSpy refreshed(page, &MusicSettingsPage::refreshed);
    // Opening the page may have caused loads of its own, so the count starts again here and covers
    // the refresh alone.
    loads = 0;
    QTest::mouseClick(page->refreshTile(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return refreshed.count() > 0; }, 10000));
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(banner(), QStringLiteral("Library is up to date."));
    EXPECT_FALSE(page->busy());
}

// The second tap must land while the first refresh is still running. The silent server makes sure
// of that, since the sync can't end before the test drops the connection.
TEST_F(SettingsPageTest, twoQuickTapsRunOneRefresh)
{
    QTcpServer silent;
    silentCatalog(silent);
    openPage();
    openCard(page->libraryCard());
    QSignalSpy refreshed(page, &MusicSettingsPage::refreshed);
    QTest::mouseClick(page->refreshTile(), Qt::LeftButton);
    EXPECT_TRUE(page->busy());
    EXPECT_NE(page->refreshSpinner(), nullptr);
    // Once the folders are read, only the sync keeps the refresh going. The second tap therefore
    // tests the wait for the sync and not the scan.
    ASSERT_TRUE(waitUntil([&] { return !player->loading(); }, 10000));
    QTest::mouseClick(page->refreshTile(), Qt::LeftButton);
    spin(300);
    EXPECT_TRUE(page->busy());
    EXPECT_EQ(refreshed.count(), 0);
    // One sync runs at a time, and the refresh waits for it: no second connection.
    int connections = 0;
    // Each connection the server accepted is counted and then aborted, which ends the sync with an
    // error. Two connections here would mean that the second tap had started a sync of its own.
    while (QTcpSocket* socket = silent.nextPendingConnection()) {
        ++connections;
        socket->abort();
    }
    // With the listener gone, a further attempt to connect is refused at once instead of hanging
    // like the first.
    silent.close();
    EXPECT_EQ(connections, 1);
    ASSERT_TRUE(waitUntil([&] { return refreshed.count() > 0; }, 10000));
    // A second refresh would report a little later than the first, so the test waits a moment
    // longer before it checks that there was exactly one signal.
    spin(200);
    EXPECT_EQ(refreshed.count(), 1);
    EXPECT_EQ(banner(), QStringLiteral("Could not reach 127.0.0.1."));
    EXPECT_EQ(page->refreshSpinner(), nullptr);
}

TEST_F(SettingsPageTest, refreshAgainstACatalogServerThatIsDownNamesItsHost)
{
    // Listening and closing again yields a port number that was free a moment ago and that nobody
    // answers on, so the connection is refused.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    player->setCatalog(QUrl(QStringLiteral("https://127.0.0.1:%1").arg(port)), support.path());
    ASSERT_TRUE(awaitVoid(player->setGetDevovEzezoSongs(true)));
    openPage();
    EXPECT_EQ(summary(page->libraryCard()), QStringLiteral("Devov Ezezo Songs: on"));
    EXPECT_EQ(page->catalogTile()->subtitle(),
              QStringLiteral("Automatically downloads the free songs from 127.0.0.1."));
    EXPECT_TRUE(page->catalogSwitch()->isChecked());

    QSignalSpy refreshed(page, &MusicSettingsPage::refreshed);
    QTest::mouseClick(page->refreshTile(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return refreshed.count() > 0; }, 25000));
    EXPECT_EQ(banner(), QStringLiteral("Could not reach 127.0.0.1."));

    // The switch writes through the service.
    QTest::mouseClick(page->catalogTile(), Qt::LeftButton);
    // Read straight after the click with no wait: the service must already hold the new value when
    // the click returns.
    EXPECT_FALSE(player->catalog().enabled());
    EXPECT_EQ(summary(page->libraryCard()), QStringLiteral("Devov Ezezo Songs: off"));
}

TEST_F(SettingsPageTest, leavingDuringARefreshShowsNoBanner)
{
    QTcpServer silent;
    silentCatalog(silent);
    openPage();
    QSignalSpy destroyed(page, &QObject::destroyed);
    QTest::mouseClick(page->refreshTile(), Qt::LeftButton);
    ASSERT_TRUE(page->busy());
    // Waits until the sync has connected and the scan is over, so the page is left in the middle
    // of the sync and not before it.
    ASSERT_TRUE(waitUntil([&] { return silent.hasPendingConnections() && !player->loading(); }, 10000));
    stack->pop();
    ASSERT_TRUE(waitUntil([&] { return destroyed.count() > 0; }, 3000));
    while (QTcpSocket* socket = silent.nextPendingConnection())
        socket->abort();
    silent.close();
    // The abort above ends the sync the page was waiting for. This call returns -1, the result of
    // a failed sync, whether it joins that sync or starts a new one against the closed port.
    // Waiting for it ensures the failure has happened before the banner is checked.
    auto finished = player->syncDevovEzezoSongs();
    EXPECT_EQ(await(std::move(finished), 10000), std::optional<int>(-1));
    // Gives a late banner the chance to appear. Without this pause the check below could pass
    // merely because it came too early.
    spin(300);
    EXPECT_EQ(banner(), QString());
}

// The steps build on one another: the page starts with one music folder and no excluded ones,
// excluded folders are added and one is removed, and at the end the only music folder goes too.
TEST_F(SettingsPageTest, folderCards)
{
    openPage();
    openCard(page->foldersCard());
    openCard(page->excludedCard());
    ASSERT_EQ(player->library().folders(), QStringList{music()});
    EXPECT_EQ(summary(page->foldersCard()), QStringLiteral("1 folder"));
    EXPECT_EQ(summary(page->excludedCard()), QStringLiteral("None."));
    EXPECT_TRUE(page->excludedEmptyText()->isVisible());
    ASSERT_EQ(page->folderRows()->count(), 1);
    EXPECT_EQ(page->folderRows()->row(0).title, QStringLiteral("music"));
    EXPECT_EQ(page->folderRows()->row(0).subtitle, music());

    // A folder that is already listed changes nothing and starts no scan.
    FilePicker::install(std::make_unique<PagePicker>(QStringList{music()}));
    // This copy shares its data with the player's list. If the player replaced the list, even with
    // an equal one, sharesData() would be false, so the check is stricter than comparing the
    // contents.
    const QStringList before = player->library().folders();
    loads = 0;
    QTest::mouseClick(page->addFolderButton(), Qt::LeftButton);
    // Nothing is expected to happen, so there is no condition to wait for; a fixed pause gives an
    // unwanted scan time to start.
    spin(200);
    EXPECT_TRUE(sharesData(player->library().folders(), before));
    EXPECT_EQ(loads, 0);

    // A new excluded folder is added at the end; two of them are counted in the summary.
    const QString ringtones = tree.filePath(QStringLiteral("ringtones"));
    const QString voice = tree.filePath(QStringLiteral("voice notes"));
    // Each round installs a new picker that answers with one folder, clicks the button, and waits
    // until that folder is listed. Waiting inside the loop fixes the order that the comparison
    // below expects.
    for (const QString& folder : {ringtones, voice}) {
        FilePicker::install(std::make_unique<PagePicker>(QStringList{folder}));
        QTest::mouseClick(page->addExcludedButton(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return player->library().excluded().contains(QDir::toNativeSeparators(folder)); }, 3000));
    }
    EXPECT_EQ(player->library().excluded(), (QStringList{QDir::toNativeSeparators(ringtones), QDir::toNativeSeparators(voice)}));
    EXPECT_EQ(summary(page->excludedCard()), QStringLiteral("2 folders"));
    EXPECT_FALSE(page->excludedEmptyText()->isVisible());
    EXPECT_EQ(page->excludedRows()->row(1).title, QStringLiteral("voice notes"));
    clickAction(page->excludedRows(), 0);
    EXPECT_EQ(player->library().excluded(), QStringList{QDir::toNativeSeparators(voice)});

    // Removing the last music folder falls back to the Music folder, and the library is scanned again.
    ASSERT_FALSE(player->views().songs().isEmpty());
    loads = 0;
    clickAction(page->folderRows(), 0);
    EXPECT_TRUE(player->library().folders().isEmpty());
    EXPECT_EQ(summary(page->foldersCard()), QStringLiteral("None chosen: your Music folder."));
    EXPECT_TRUE(page->foldersEmptyText()->isVisible());
    EXPECT_EQ(page->foldersEmptyText()->text(), QStringLiteral("None chosen: your Music folder."));
    EXPECT_FALSE(page->folderRows()->isVisible());
    // The folder list changes at once but the scan takes time, so the song list may be read only
    // after loading has ended.
    ASSERT_TRUE(waitUntil([&] { return !player->loading(); }, 10000));
    EXPECT_EQ(loads, 1);
    EXPECT_TRUE(player->views().songs().isEmpty()) << "the empty Music folder of the scratch home was scanned";
}

TEST_F(SettingsPageTest, theFoldersRemoveButtonsTakePartInTheHints)
{
    // Set before the page opens, so that the excluded list has two rows and the loop below checks
    // more than the first one.
    ASSERT_TRUE(awaitVoid(player->setExcluded({tree.filePath(QStringLiteral("ringtones")),
                                               tree.filePath(QStringLiteral("voice notes"))})));
    openPage();
    openCard(page->foldersCard());
    openCard(page->excludedCard());
    for (SettingRows* rows : {page->folderRows(), page->excludedRows()}) {
        SCOPED_TRACE(rows->objectName().toStdString());
        // The rows may lie below the visible part of the page, and the hints are compared by their
        // place in the window, so the list is scrolled into view first.
        page->scrollArea()->ensureWidgetVisible(rows, 0, 0);
        spin(50);
        const QList<Hint> hints = ZedazHints::find(page);
        for (int row = 0; row < rows->count(); ++row) {
            // actionRect() counts from the viewport's corner, while a hint's target counts from
            // the window's. With the viewport at (20, 300) in the window, an action at (500, 10)
            // is expected at (520, 310).
            const QRect button = rows->actionRect(row).translated(rows->view()->viewport()->mapTo(&window, QPoint()));
            // Both the text and the exact rectangle must match. A hint with the right text on
            // another row doesn't count, so every row needs its own.
            const bool found = std::any_of(hints.cbegin(), hints.cend(), [&](const Hint& hint) {
                return hint.message == QStringLiteral("Remove") && hint.target == QRectF(button);
            });
            EXPECT_TRUE(found) << "row " << row;
        }
    }
    // Removed songs are put back with a text button, which says what it does and has no tooltip.
    EXPECT_TRUE(page->restoreRows()->paintedControls().isEmpty());
}

TEST_F(SettingsPageTest, restoreOneAndAll)
{
    // The order in this list is only the order of removal. All three songs have the artist Band,
    // so the subtitle check below holds whichever song comes first in the card.
    const QList<Song> songs = player->views().arranged(player->views().musicSongs(), SongOrder::title, QString());
    ASSERT_EQ(songs.size(), 3);
    openPage();
    openCard(page->restoreCard());
    EXPECT_TRUE(page->restoreText()->isVisible());
    EXPECT_EQ(page->restoreText()->text(),
              QStringLiteral("Songs you remove with the \u2212 on a song wait here, and can be put back."));
    for (const Song& song : songs)
        ASSERT_TRUE(awaitVoid(player->removeFromLibrary(song)));
    EXPECT_FALSE(page->restoreText()->isVisible());
    ASSERT_EQ(page->restoreRows()->count(), 3);
    EXPECT_EQ(page->restoreRows()->row(0).subtitle, QStringLiteral("Band"));
    EXPECT_TRUE(player->views().songs().isEmpty());

    // The title is kept because the row disappears once its song is restored, and row 0 is then
    // another song.
    const QString first = page->restoreRows()->row(0).title;
    clickAction(page->restoreRows(), 0);
    ASSERT_TRUE(waitUntil([&] { return player->views().songs().size() == 1; }, 3000));
    EXPECT_EQ(player->views().songs().first().title(), first);
    EXPECT_EQ(page->restoreRows()->count(), 2);

    QTest::mouseClick(page->restoreAllButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return player->views().hiddenSongs().isEmpty(); }, 3000));
    EXPECT_EQ(player->views().songs().size(), 3);
    EXPECT_TRUE(page->restoreText()->isVisible());
    EXPECT_FALSE(page->restoreAllButton()->isVisible());
}

TEST_F(SettingsPageTest, equalizerPresetsAndBands)
{
    openPage();
    openCard(page->equalizerCard());
    EXPECT_EQ(summary(page->equalizerCard()), QStringLiteral("Off"));
    EXPECT_TRUE(page->equalizerSwitch()->isEnabled());
    EXPECT_FALSE(page->presetChips()->isVisible());
    QTest::mouseClick(page->equalizerSwitch(), Qt::LeftButton);
    ASSERT_TRUE(player->sound().eqOn());
    EXPECT_EQ(summary(page->equalizerCard()), QStringLiteral("On"));
    ASSERT_TRUE(page->presetChips()->isVisible());

    QStringList labels;
    for (ZedazSlider* slider : page->bandSliders())
        labels << slider->accessibleName();
    EXPECT_EQ(labels, (QStringList{"63 Hz", "160 Hz", "400 Hz", "1 kHz", "2.5 kHz", "6.3 kHz", "12 kHz", "16 kHz"}));
    // The arrow keys move a band by 100, which is one decibel, so 24 divisions cover a span of 24
    // dB.
    EXPECT_EQ(page->bandSliders().first()->divisions(), 24);

    QStringList chips;
    QPushButton* rock = nullptr;
    QPushButton* flat = nullptr;
    // One pass collects the labels in order and remembers the two chips that are clicked later.
    // Both pointers are checked before use, so a renamed chip fails the test instead of crashing
    // it.
    for (QPushButton* chip : page->presetChips()->findChildren<QPushButton*>()) {
        chips << chip->text();
        if (chip->text() == QStringLiteral("Rock"))
            rock = chip;
        if (chip->text() == QStringLiteral("Flat"))
            flat = chip;
    }
    EXPECT_EQ(chips, (QStringList{"Bass boost", "Treble boost", "Vocal", "Rock", "Pop", "Classical", "Loudness", "Flat"}));
    ASSERT_TRUE(rock && flat);
    QTest::mouseClick(rock, Qt::LeftButton);
    // One level per band from 63 Hz upwards, in hundredths of a decibel: 450 means 4.5 dB.
    const QList<int> rockLevels{450, 300, -100, -200, 0, 250, 400, 450};
    ASSERT_TRUE(waitUntil([&] { return player->sound().eqLevels() == rockLevels; }, 3000));
    QList<int> shown;
    // Reads the sliders back to show that they follow the player. Levels such as 450 and 250 lie
    // between two divisions and must not be rounded to one when a preset sets them.
    for (ZedazSlider* slider : page->bandSliders())
        shown << slider->value();
    EXPECT_EQ(shown, rockLevels);
    // The label shows whole decibels with halves rounded away from zero: 450 is 4.5 dB and becomes
    // 5.
    EXPECT_EQ(page->bandValues().first()->text(), QStringLiteral("5 dB"));
    EXPECT_EQ(page->bandValues()[3]->text(), QStringLiteral("-2 dB"));
    EXPECT_TRUE(page->equalizerSwitch()->isChecked());
    EXPECT_TRUE(player->sound().eqOn());

    QTest::mouseClick(flat, Qt::LeftButton);
    EXPECT_EQ(player->sound().eqLevels(), QList<int>(8, 0));
}

// The bubble with the value exists only while the slider is held, so press and release are sent
// separately and it is checked between them.
TEST_F(SettingsPageTest, amplifyThirdStep)
{
    openPage();
    openCard(page->amplifyCard());
    EXPECT_EQ(summary(page->amplifyCard()), QStringLiteral("Off"));
    EXPECT_EQ(page->amplifyText()->text(), QStringLiteral("Off: songs play at their own volume."));
    ZedazSlider* slider = page->amplifySlider();
    // thumbX() gives the position of the thumb for a value, so the test can press exactly on 300
    // (3 dB) without knowing the slider's width or margins.
    const QPoint third(qRound(slider->thumbX(300)), slider->height() / 2);
    QTest::mousePress(slider, Qt::LeftButton, {}, third);
    ASSERT_NE(slider->bubble(), nullptr);
    EXPECT_EQ(slider->labelFor(slider->value()), QStringLiteral("+3 dB"));
    QTest::mouseRelease(slider, Qt::LeftButton, {}, third);
    EXPECT_EQ(slider->bubble(), nullptr);
    EXPECT_EQ(player->sound().amplifyMb(), 300);
    EXPECT_EQ(page->amplifyText()->text(), QStringLiteral("Every song 3.0 dB louder."));
    EXPECT_EQ(summary(page->amplifyCard()), QStringLiteral("+3.0 dB"));
}

// The gain the engine's equaliser band runs at.
double bandGain(int band)
{
    // A linear factor, not decibels: a flat band gives 1.0, and 12 dB gives about 3.98.
    return audio::Engine::instance().equalizer().bandGain(band);
}

TEST_F(SettingsPageTest, aDraggedSliderIsHeardAtOnceAndStoredAFewTimesASecond)
{
    const QList<Song> songs = player->views().arranged(player->views().musicSongs(), SongOrder::title, QString());
    // The equaliser is switched on with all bands flat before playing starts, so the drag begins
    // at 0 and any later gain comes from the slider.
    ASSERT_TRUE(awaitVoid(player->setEqualizer(QList<int>(8, 0), true)));
    ASSERT_TRUE(awaitVoid(player->playQueue({songs[2]}), 20000)); // the 40-second song, on the engine
    ASSERT_TRUE(player->playback().playing());
    openPage();
    openCard(page->equalizerCard());
    // A second store object on the settings file sees only what was really written. Asking the
    // player would show the live value too and hide a missing write.
    KeyValueStore store(storeFolder.filePath(QStringLiteral("settings.sqlite")));
    auto storedFirstBand = [&] { return store.textList(QStringLiteral("music.eqLevels")).valueOr({}).value(0); };

    ZedazSlider* slider = page->bandSliders().first();
    // The press lands on the thumb where it already stands, at 0, so grabbing it doesn't change
    // the level.
    QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(qRound(slider->thumbX(0)), slider->height() / 2));
    // A drag across the range, one step every 16 ms: each step reaches the engine at once.
    int steps = 0;
    for (int level = 100; level <= 1200; level += 100, ++steps) {
        QTest::mouseMove(slider, QPoint(qRound(slider->thumbX(level)), slider->height() / 2));
        EXPECT_EQ(player->sound().eqLevels().value(0), level);
        // The level is in hundredths of a decibel and a gain factor is 10^(dB/20), hence the
        // division by 2000. Level 600 is 6 dB and gives 10^0.3, about 1.995.
        EXPECT_NEAR(bandGain(0), std::pow(10.0, level / 2000.0), 1e-3) << level;
        spin(16);
    }
    // Twelve steps of 16 ms take about 192 ms. A write per step would make 12, so a limit of 3
    // shows that the writes are spaced out.
    EXPECT_LE(page->equalizerWrites().storedWrites(), 3) << "about 200 ms of dragging";
    QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(qRound(slider->thumbX(1200)), slider->height() / 2));
    // Read without waiting, because the release itself must store the value. It may add one write
    // to those made during the drag, hence the limit of 4 below.
    EXPECT_EQ(storedFirstBand(), QStringLiteral("1200")) << "the last value is stored when the drag ends";
    EXPECT_LE(page->equalizerWrites().storedWrites(), 4);
    EXPECT_GE(steps, 11);

    // Keys move the thumb without holding it: the last value is stored once the interval has passed.
    slider->setFocus();
    // Each key press moves one step of 100: 1200 becomes 1100 and then 1000. The player has the
    // value at once, while the store gets it later.
    QTest::keyClick(slider, Qt::Key_Left);
    QTest::keyClick(slider, Qt::Key_Left);
    EXPECT_EQ(player->sound().eqLevels().value(0), 1000);
    EXPECT_TRUE(waitUntil([&] { return storedFirstBand() == QStringLiteral("1000"); }, 2000));
    ASSERT_TRUE(awaitVoid(player->stop()));
}

TEST_F(SettingsPageTest, loudnessCardAfterTheAmplifyCard)
{
    openPage();
    LoudnessCard* loudness = page->loudnessCard();
    ASSERT_NE(loudness, nullptr);
    QLayout* list = page->scrollArea()->widget()->layout();
    // The amplify card's fold card sits in the card's own widget.
    EXPECT_EQ(list->indexOf(loudness), list->indexOf(page->amplifyCard()->parentWidget()) + 1);
    EXPECT_EQ(MusicSettingsPage::foldIds().last(), QStringLiteral("music.settings.loudness"));
    openCard(loudness->card());
    EXPECT_EQ(loudness->card()->panel()->title(), QStringLiteral("Loudness"));
    EXPECT_EQ(summary(loudness->card()), QStringLiteral("Off"));
    EXPECT_EQ(loudness->onTile()->title(), QStringLiteral("Even out loudness"));
    EXPECT_FALSE(loudness->onSwitch()->isChecked());
    EXPECT_FALSE(loudness->controls()->isVisible());

    // On: the songs are measured, and the card counts them while it goes on.
    QStringList progress;
    // The progress text is gone again when the measuring ends, so its lines are collected as they
    // appear. The connection is made before the click so that the first line isn't missed.
    QObject::connect(player, &MusicPlayer::changed, loudness, [&] {
        if (loudness->progressText()->isVisible())
            progress.append(loudness->progressText()->text());
    });
    QTest::mouseClick(loudness->onTile(), Qt::LeftButton);
    EXPECT_TRUE(player->levelling().on());
    EXPECT_TRUE(loudness->controls()->isVisible());
    EXPECT_EQ(summary(loudness->card()), QStringLiteral("Per song, \u221218 LUFS"));
    EXPECT_TRUE(loudness->perSongChip()->isChecked());
    EXPECT_FALSE(loudness->perAlbumChip()->isChecked());
    EXPECT_EQ(loudness->albumNote()->text(), QStringLiteral("Per album keeps the differences between an album's songs"));
    // Both conditions are needed: every song has its measurement, and the player no longer reports
    // any progress. Only then must the progress line disappear from the card.
    ASSERT_TRUE(waitUntil([&] {
        const QList<Song> songs = player->views().songs();
        return std::all_of(songs.cbegin(), songs.cend(), [](const Song& s) { return !needsLoudness(s); })
            && !player->levelling().progress();
    }, 120000)); // the measuring thread yields to everything else, the other tests too
        ASSERT_FALSE(progress.isEmpty());
    for (const QString& line : progress)
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^Measured: [0-3] of 3 songs$")).match(line).hasMatch())
            << line.toStdString();
    spin(50);
    EXPECT_FALSE(loudness->progressText()->isVisible());

    QTest::mouseClick(loudness->perAlbumChip(), Qt::LeftButton);
    EXPECT_TRUE(player->levelling().perAlbum());
    EXPECT_TRUE(loudness->perAlbumChip()->isChecked());
    EXPECT_FALSE(loudness->perSongChip()->isChecked());
    QTest::mouseClick(loudness->perAlbumChip(), Qt::LeftButton);
    EXPECT_TRUE(loudness->perAlbumChip()->isChecked()) << "a second press keeps the choice";

    ZedazSlider* target = loudness->targetSlider();
    EXPECT_EQ(target->minimum(), -23);
    EXPECT_EQ(target->maximum(), -14);
    EXPECT_EQ(target->value(), -18);
    // The loudest target is the right end of the range from -23 to -14, and thumbX() works with
    // negative values as well.
    const QPoint loudest(qRound(target->thumbX(-14)), target->height() / 2);
    QTest::mousePress(target, Qt::LeftButton, {}, loudest);
    EXPECT_EQ(target->labelFor(target->value()), QStringLiteral("\u221214 LUFS"));
    QTest::mouseRelease(target, Qt::LeftButton, {}, loudest);
    EXPECT_EQ(player->levelling().target(), -14);
    EXPECT_EQ(loudness->targetValue()->text(), QStringLiteral("\u221214 LUFS"));
    EXPECT_EQ(summary(loudness->card()), QStringLiteral("Per album, \u221214 LUFS"));

    KeyValueStore store(storeFolder.filePath(QStringLiteral("settings.sqlite")));
    // The fallback values, false and 0, differ from the expected ones, so a setting that was never
    // written fails the check instead of passing by default.
    EXPECT_TRUE(store.boolean(QStringLiteral("music.levelOn")).valueOr(false));
    EXPECT_TRUE(store.boolean(QStringLiteral("music.levelPerAlbum")).valueOr(false));
    EXPECT_EQ(store.integer(QStringLiteral("music.levelTarget")).valueOr(0), -14);

    QTest::mouseClick(loudness->onSwitch(), Qt::LeftButton);
    EXPECT_FALSE(player->levelling().on());
    EXPECT_FALSE(loudness->controls()->isVisible());
    EXPECT_EQ(summary(loudness->card()), QStringLiteral("Off"));
}

// Three cards are opened and three stay shut, so the second run shows that each state is kept for
// its own card and that the closed ones don't open by themselves.
TEST_F(SettingsPageTest, foldStatesSurviveARestart)
{
    openPage();
    openCard(page->libraryCard());
    openCard(page->restoreCard());
    openCard(page->amplifyCard());
    stack->pop();
    spin(50);

    // The next run of the program over the same store.
    ZedazFolds::reset();
    // A new object on the same file has nothing in memory from the first run, so the open cards
    // can only come from what was written to disk.
    KeyValueStore again(storeFolder.filePath(QStringLiteral("folds.sqlite")));
    ZedazFolds::reset(&again);
    openPage();
    EXPECT_TRUE(page->libraryCard()->isOpen());
    EXPECT_TRUE(page->restoreCard()->isOpen());
    EXPECT_FALSE(page->foldersCard()->isOpen());
    EXPECT_FALSE(page->excludedCard()->isOpen());
    EXPECT_FALSE(page->equalizerCard()->isOpen());
    EXPECT_TRUE(page->amplifyCard()->isOpen());
    stack->pop();
    spin(50);
    // The local store is destroyed when this test body ends, before TearDown() runs, so the folds
    // are given back the fixture's store here.
    ZedazFolds::reset(&folds());
}

TEST(SettingsPageTexts, frequencyLabelsAndDecibels)
{
    // The unit changes at 1000: 999 stays in Hz. From there one decimal is shown, and only if it
    // isn't zero: 2500 gives 2.5 kHz, 12000 gives 12 kHz, and 1050 is rounded up to 1.1 kHz.
    const std::pair<int, const char*> bands[] = {{63, "63 Hz"},     {999, "999 Hz"},   {1000, "1 kHz"},  {2500, "2.5 kHz"},
                                                 {6300, "6.3 kHz"}, {12000, "12 kHz"}, {16000, "16 kHz"}, {1050, "1.1 kHz"}};
    for (const auto& [hertz, label] : bands)
        EXPECT_EQ(MusicSettingsPage::frequencyLabel(hertz), QString::fromLatin1(label)) << hertz;
    struct Case { int mb, decimals; const char* text; };
    // The value is divided by 100 and halves are rounded away from zero: -150 is -1.5 and gives
    // -2. What rounds to zero has no minus sign: -40 without decimals gives 0, and -4 with one
    // decimal gives 0.0.
    for (const Case c : {Case{300, 1, "3.0"}, Case{-150, 0, "-2"}, Case{450, 0, "5"}, Case{-40, 0, "0"},
                         Case{-4, 1, "0.0"}, Case{1250, 1, "12.5"}, Case{0, 0, "0"}})
        EXPECT_EQ(MusicSettingsPage::decibels(c.mb, c.decimals), QString::fromLatin1(c.text)) << c.mb;
}

TEST(PacedWrite, storesAtMostOncePerIntervalAndAlwaysTheLastValue)
{
    // One entry per call, with the value and whether that call was to store it. It is declared
    // outside the inner block because the destructor of PacedWrite still adds to it.
    QList<std::pair<int, bool>> applied;
    int value = 0;
    {
        PacedWrite paced(100ms);
        auto change = [&](int v) {
            value = v;
            // The value is captured by copy because the same function may be called twice: first
            // live, then later to store. That is how 3 appears as {3, false} and again as {3,
            // true}.
            paced.change([&applied, v](bool stored) { applied.append({v, stored}); });
        };
        change(1); // stored at once
        change(2); // live
        change(3); // live
        EXPECT_EQ(applied, (QList<std::pair<int, bool>>{{1, true}, {2, false}, {3, false}}));
        EXPECT_TRUE(paced.waiting());
        EXPECT_TRUE(waitUntil([&] { return !paced.waiting(); }, 2000));
        EXPECT_EQ(applied.last(), (std::pair<int, bool>{3, true}));
        change(4); // live again: the last store is recent
        EXPECT_EQ(applied.last(), (std::pair<int, bool>{4, false}));
        // Only 1 and 3 were stored. The 2 was overtaken by 3 within the same interval and was
        // never written.
        EXPECT_EQ(paced.storedWrites(), 2);
    } // leaving stores what waits
    EXPECT_EQ(applied.last(), (std::pair<int, bool>{4, true}));
    EXPECT_EQ(value, 4);
}

} // namespace
