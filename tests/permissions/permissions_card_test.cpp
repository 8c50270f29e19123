// The permissions card: the app's one card with its four entries in order, the states a
// platform reports (the desktop's, and a platform that asks), the "Allow" request, the
// re-read when the app comes back to the foreground, and the settings screen's hook.
#include "app_permissions.h"
#include "key_value_store.h"
#include "music_player.h"
#include "music_settings_page.h"
#include "test_support.h"
#include "zedaz_fold_card.h"
#include "zedaz_folds.h"
#include "zedaz_panel.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QLabel>
#include <QMap>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace zedaz;
using namespace zedaz::test;

namespace {

// A platform whose user answers each request with a given state.
class AskingPlatform final : public ZedazAccessPlatform {
public:
    QMap<ZedazAccess, ZedazAccessState> states;
    QMap<ZedazAccess, ZedazAccessState> answers;
    QList<ZedazAccess> asked;

    ZedazAccessState state(ZedazAccess access) const override
    {
        return states.value(access, ZedazAccessState::notAsked);
    }
    QCoro::Task<ZedazAccessState> request(ZedazAccess access) override
    {
        asked.append(access);
        states[access] = answers.value(access, ZedazAccessState::denied);
        co_return states[access];
    }
};

class PermissionsCard : public ::testing::Test {
protected:
    QTemporaryDir dir;
    std::unique_ptr<KeyValueStore> store;

    void SetUp() override
    {
        store = std::make_unique<KeyValueStore>(dir.filePath(QStringLiteral("settings.sqlite")));
        ZedazFolds::reset(store.get());
    }
    void TearDown() override
    {
        ZedazAccessPlatform::install(nullptr);
        MusicSettingsPage::setPermissionsCard({});
        ZedazFolds::reset();
    }
};

TEST_F(PermissionsCard, theAppsCard)
{
    const ZedazPermissionsCard::Options options = appPermissions();
    EXPECT_EQ(options.id, QStringLiteral("mediaplayer.settings.permissions"));
    EXPECT_EQ(options.padding, QMargins());
    const QList<ZedazPermission> expected = {
        {ZedazAccess::music, QStringLiteral("Your songs and recordings, to play them.")},
        {ZedazAccess::photos, QStringLiteral("Your videos, to play them.")},
        {ZedazAccess::notifications, QStringLiteral("Play, pause and skip from the notification while music plays.")},
        {ZedazAccess::doNotDisturb, QStringLiteral("Silence all notifications when playing, when you choose it.")},
    };
    EXPECT_EQ(options.permissions, expected);

    // On the desktop nothing needs asking.
    ZedazPermissionsCard card(options);
    EXPECT_EQ(card.stateOf(ZedazAccess::music), ZedazAccessState::allowed);
    EXPECT_EQ(card.stateOf(ZedazAccess::doNotDisturb), ZedazAccessState::unavailable);
    EXPECT_EQ(card.stateText(ZedazAccess::doNotDisturb), QStringLiteral("Not offered here"));
    EXPECT_EQ(card.foldCard()->panel()->subtitle(), QStringLiteral("All allowed"));
    EXPECT_FALSE(card.foldCard()->panel()->alert());
    EXPECT_EQ(card.foldCard()->id(), options.id);
}

TEST_F(PermissionsCard, statesRequestsAndTheForeground)
{
    auto owned = std::make_unique<AskingPlatform>();
    AskingPlatform& platform = *owned;
    platform.states = {{ZedazAccess::music, ZedazAccessState::denied},
                       {ZedazAccess::photos, ZedazAccessState::allowed},
                       {ZedazAccess::notifications, ZedazAccessState::notAsked},
                       {ZedazAccess::doNotDisturb, ZedazAccessState::unavailable}};
    platform.answers = {{ZedazAccess::music, ZedazAccessState::allowed}};
    ZedazAccessPlatform::install(std::move(owned));

    QWidget window;
    window.resize(480, 800);
    auto* card = new ZedazPermissionsCard(appPermissions(), &window);
    card->resize(window.size());
    window.show();
    if (!card->foldCard()->isOpen())
        card->foldCard()->toggle();
    EXPECT_TRUE(card->foldCard()->panel()->alert()) << "music is required";
    EXPECT_TRUE(card->foldCard()->panel()->subtitle().startsWith(QStringLiteral("Music and audio is not allowed.")));
    EXPECT_EQ(card->stateText(ZedazAccess::music), QStringLiteral("Not allowed"));
    ASSERT_NE(card->allowButton(ZedazAccess::music), nullptr);
    EXPECT_TRUE(card->allowButton(ZedazAccess::music)->isVisibleTo(card));
    EXPECT_FALSE(card->allowButton(ZedazAccess::photos)->isVisibleTo(card));
    EXPECT_FALSE(card->allowButton(ZedazAccess::doNotDisturb)->isVisibleTo(card));

    card->allowButton(ZedazAccess::music)->click();
    ASSERT_TRUE(waitUntil([&] { return card->stateOf(ZedazAccess::music) == ZedazAccessState::allowed; }, 2000));
    EXPECT_EQ(platform.asked, QList<ZedazAccess>{ZedazAccess::music});
    EXPECT_FALSE(card->foldCard()->panel()->alert());
    EXPECT_EQ(card->foldCard()->panel()->subtitle(), QStringLiteral("2 of 3 allowed"));

    // Allowed in the system's settings while the app was in the background.
    platform.states[ZedazAccess::notifications] = ZedazAccessState::allowed;
    emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    ASSERT_TRUE(waitUntil([&] { return card->stateOf(ZedazAccess::notifications) == ZedazAccessState::allowed; }, 2000));
    EXPECT_EQ(card->foldCard()->panel()->subtitle(), QStringLiteral("All allowed"));
}

TEST_F(PermissionsCard, theSettingsScreenShowsTheInstalledCardFirst)
{
    KeyValueStore musicStore(dir.filePath(QStringLiteral("music.sqlite")));
    musicStore.setBoolean(QStringLiteral("music.getDevovEzezoSongs"), false);
    MusicPlayer& music = *new MusicPlayer(musicStore);
    {
        MusicSettingsPage page(music);
        EXPECT_EQ(page.permissionsCardShown(), nullptr) << "nothing is installed on the desktop";
    }
    installAppPermissionsCard();
    MusicSettingsPage page(music);
    auto* card = qobject_cast<ZedazPermissionsCard*>(page.permissionsCardShown());
    ASSERT_NE(card, nullptr);
    page.resize(480, 900);
    page.show();
    spin(50);
    EXPECT_LT(card->mapTo(&page, QPoint()).y(), page.libraryCard()->mapTo(&page, QPoint()).y());
}

} // namespace
