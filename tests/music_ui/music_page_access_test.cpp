// The music page when the operating system refuses to let the player look at the music folder:
// the permission state with "Allow" while nothing is listed, the permission bar above the songs
// once access was given, and "Allow" loading again from both.
//
// Root reads every folder whatever its mode, so under root the test runs itself again in a
// child process that has lost the right to bypass file permissions.
#include "page_test_support.h"

#include "empty_state.h"
#include "music_page.h"
#include "song_list.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QLabel>
#include <QProcess>
#include <QTest>

#include <cerrno>
#include <sys/stat.h>

using namespace zedaz;
using namespace zedaz::test;

namespace {

const char* const childMark = "ZEDAZ_TEST_WITHOUT_DAC";

// True when a folder with mode 000 keeps this process out.
bool permissionsApply()
{
    QTemporaryDir dir;
    const QString locked = dir.filePath(QStringLiteral("locked"));
    QDir().mkpath(locked);
    ::chmod(QFile::encodeName(locked).constData(), 0);
    struct stat st;
    const bool refused = ::stat(QFile::encodeName(locked + QStringLiteral("/x")).constData(), &st) != 0 && errno == EACCES;
    ::chmod(QFile::encodeName(locked).constData(), 0700);
    return refused;
}

// Runs the current test again in a child without the capabilities that bypass file
// permissions; false with a reason when that cannot be done here.
bool runWithoutBypass(QString& output, QString& why)
{
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(childMark), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QStringLiteral("setpriv"),
                {QStringLiteral("--inh-caps=-all"), QStringLiteral("--bounding-set=-dac_override,-dac_read_search"),
                 QCoreApplication::applicationFilePath(),
                 QStringLiteral("--gtest_filter=%1.%2").arg(QString::fromLatin1(info->test_suite_name()),
                                                           QString::fromLatin1(info->name()))});
    if (!child.waitForStarted()) {
        why = QStringLiteral("setpriv cannot be started: ") + child.errorString();
        return false;
    }
    child.waitForFinished(120000);
    output = QString::fromLocal8Bit(child.readAll());
    if (output.contains(QStringLiteral("setpriv:"))) {
        why = output;
        return false;
    }
    return child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
}

class MusicPageAccessTest : public PageTest {
protected:
    QString locked() const { return tree.filePath(QStringLiteral("locked")); }
    void setLocked(bool on) { ::chmod(QFile::encodeName(locked()).constData(), on ? 0 : 0700); }

    void TearDown() override
    {
        setLocked(false); // lets the temporary folder go
        PageTest::TearDown();
    }

    // A service whose only music folder lies inside the locked folder.
    MusicPlayer& refusedPlayer(const QString& folder)
    {
        auto* store = new KeyValueStore(storeFolder.filePath(QStringLiteral("settings.sqlite")));
        store->setBoolean(QStringLiteral("music.getDevovEzezoSongs"), false);
        store->setTextList(QStringLiteral("music.folders"), {folder});
        return *new MusicPlayer(*store);
    }

    static QAbstractButton* button(QWidget* in, const QString& text)
    {
        for (QAbstractButton* b : in->findChildren<QAbstractButton*>())
            if (b->text() == text)
                return b;
        return nullptr;
    }
};

} // namespace

TEST_F(MusicPageAccessTest, RefusedFolderOffersAllowAndAllowLoadsAgain)
{
    if (!permissionsApply()) {
        if (qEnvironmentVariableIsSet(childMark))
            GTEST_SKIP() << "file permissions cannot be made to apply to this process";
        QString output;
        QString why;
        const bool passed = runWithoutBypass(output, why);
        if (!why.isEmpty() || output.contains(QStringLiteral("[  SKIPPED ]")))
            GTEST_SKIP() << qPrintable(why.isEmpty() ? output : why);
        EXPECT_TRUE(passed) << qPrintable(output);
        return;
    }

    const QString folder = locked() + QStringLiteral("/Music");
    QDir().mkpath(folder);
    ASSERT_TRUE(QFile::copy(fixture(QStringLiteral("audio/tone440-2s-44k-stereo.mp3")),
                            folder + QStringLiteral("/Band - Apple.mp3")));
    setLocked(true);

    MusicPlayer& player = refusedPlayer(folder);
    auto* page = new MusicPage(player, &window);
    page->resize(window.size());
    page->setCurrentTab(MusicPage::songsTab);
    window.show(); // starts the first load

    ASSERT_TRUE(waitUntil([&] { return player.accessDenied() && !player.loading(); }));
    EXPECT_FALSE(player.loaded());
    EmptyState* state = page->shownEmptyState(MusicPage::songsTab);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->text(), QStringLiteral("Devov Ezezo needs your permission to play the music on this phone."));
    ASSERT_NE(state->action(), nullptr);
    EXPECT_EQ(state->action()->text(), QStringLiteral("Allow"));
    EXPECT_GE(state->action()->height(), 44);
    EXPECT_FALSE(page->allowBar()->isVisible());

    // Still refused: "Allow" loads again and the state stays.
    int loads = 0;
    QObject::connect(&player, &MusicPlayer::changed, page, [&] { loads += player.loading() ? 1 : 0; });
    QTest::mouseClick(state->action(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return loads == 1 && !player.loading(); }));
    EXPECT_EQ(page->shownEmptyState(MusicPage::songsTab), state);

    // The user gave access: the songs show, with the bar above them for the rest of the run.
    setLocked(false);
    QTest::mouseClick(state->action(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return player.loaded() && !player.loading(); }));
    EXPECT_TRUE(player.accessDenied());
    EXPECT_EQ(page->songList(MusicPage::songsTab)->songs().size(), 1);
    EXPECT_EQ(page->shownEmptyState(MusicPage::songsTab), nullptr);
    QWidget* bar = page->allowBar();
    ASSERT_TRUE(bar->isVisible());
    QStringList texts;
    for (QLabel* label : bar->findChildren<QLabel*>())
        texts.append(label->text());
    EXPECT_TRUE(texts.contains(QStringLiteral("Allow access to play the music and videos on this phone."))) << qPrintable(texts.join(u'|'));
    EXPECT_TRUE(texts.contains(QStringLiteral("lock")));

    // The bar's "Allow" loads again too and picks up a song added meanwhile.
    ASSERT_TRUE(QFile::copy(fixture(QStringLiteral("audio/tone440-2s-44k-stereo.ogg")),
                            folder + QStringLiteral("/Band - Fig.ogg")));
    QAbstractButton* allow = button(bar, QStringLiteral("Allow"));
    ASSERT_NE(allow, nullptr);
    QTest::mouseClick(allow, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return page->songList(MusicPage::songsTab)->songs().size() == 2; }));
    EXPECT_TRUE(bar->isVisible());
}
