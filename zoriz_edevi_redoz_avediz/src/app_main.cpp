#include "app_main.h"

#include "app_permissions.h"
#include "clean_exit.h"
#include "command_line.h"
#include "desktop_session.h"
#include "key_value_store.h"
#include "music_player.h"
#include "music_settings_page.h"
#include "nav_stack.h"
#include "platform_registrant.h"
#include "player_lock.h"
#include "single_instance.h"
#include "song_notifier.h"
#include "store_banner.h"
#include "timing_trace.h"
#include "window_placement.h"
#include "windows_host.h"
#include "zoriz_edevi_redoz_avediz_app.h"

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QPointer>

#include <cstdio>

namespace zedaz {

namespace {

constexpr const char* programFileName = "zoriz_edevi_redoz_avediz";

void fail(const QString& reason)
{
    std::fprintf(stderr, "%s: %s\n", qPrintable(QString::fromLatin1(programFileName)), qPrintable(reason));
}

// A control for the running player (--pause, --volume 40, ...): handed over, never a start of
// its own; no display is needed.
int runControl(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    CommandLine line;
    if (!line.parse(commandLineArguments(argc, argv), QProcessEnvironment::systemEnvironment(), QDir::currentPath())) {
        fail(line.error() + QStringLiteral(" (try --help)"));
        return 2;
    }
    SingleInstance instance;
    switch (instance.control(*line.control())) {
    case SingleInstance::Reach::taken:
        return 0;
    case SingleInstance::Reach::noPlayer:
        fail(QStringLiteral("no player is running"));
        return 1;
    case SingleInstance::Reach::noAnswer:
        fail(QStringLiteral("the running player does not answer"));
        return 1;
    }
    return 1;
}

// Whether media access goes through run-time permissions that the user must allow (the
// permissions card of the settings screen). Never on the desktop.
bool mediaNeedsRuntimePermissions()
{
    return false;
}

} // namespace

int appMain(const QStringList& files, SingleInstance* instance)
{
    // The permissions card hook stays empty where the answer is no.
    if (mediaNeedsRuntimePermissions())
        installAppPermissionsCard();
    CleanExit cleanExit;
    TimingTrace::installWhenAsked();
    DesktopSession::addMenuRows();
    ZorizEdeviRedozAvedizApp root;
    WindowPlacement placement(KeyValueStore::instance());
    placement.restore(root);
    root.showWhenReady();
    showStoreNotices(root.navigator());
    DesktopSession desktop(root, MusicPlayer::instance(), instance);
    SongNotifier notifier(MusicPlayer::instance(), KeyValueStore::instance(), &root, desktop.mpris());
    MusicSettingsPage::setDesktopCard([notifying = QPointer<SongNotifier>(&notifier)](MusicSettingsPage* screen) {
        return notifying ? notifying->settingsCard(screen) : nullptr;
    });
    desktop.open(files);
    const int code = QApplication::exec();
    cleanExit.finish([&] { placement.save(root); });
    return code;
}

int runApp(int argc, char** argv)
{
    // --help and --version need no display.
    if (const std::optional<QString> answer = earlyAnswer(commandLineArguments(argc, argv))) {
        std::fputs(answer->toLocal8Bit().constData(), stdout);
        return 0;
    }
    if (CommandLine::asksForControl(commandLineArguments(argc, argv)))
        return runControl(argc, argv);
    windows_host::attachConsole();
    windows_host::initializeCom();
    int code = 0;
    {
        // The components talk to the system through the application object, so it comes first.
        QApplication application(argc, argv);
        QApplication::setApplicationName(QStringLiteral("zoriz_edevi_redoz_avediz"));
        QApplication::setOrganizationName(QStringLiteral("zoriz_edevi_redoz_avediz"));
        QApplication::setApplicationDisplayName(QStringLiteral("Zoriz Edevi Redoz Avediz"));
        QApplication::setApplicationVersion(programVersion());
        QApplication::setDesktopFileName(QStringLiteral("zoriz_edevi_redoz_avediz"));
        // The toolkit took its own options; the rest are the player's.
        CommandLine line;
        SingleInstance instance;
        // Held for the whole run: a second player never opens the store while this one runs,
        // even when this one hangs.
        PlayerLock lock;
        PlayerLock::Start start;
        if (!line.parse(QApplication::arguments(), QProcessEnvironment::systemEnvironment(), QDir::currentPath())) {
            std::fprintf(stderr, "%s: %s\nTry --help.\n", qPrintable(QApplication::applicationName()), qPrintable(line.error()));
            code = 2;
        } else if (start = lock.start(instance, line.files()); start.outcome == PlayerLock::Start::Outcome::handedOver) {
            code = 0; // the running player took the files and comes to the front
        } else if (start.outcome == PlayerLock::Start::Outcome::failed) {
            fail(start.why);
            code = 1;
        } else {
            for (const QString& warning : line.warnings())
                qDebug().noquote() << QStringLiteral("zedaz: ") + warning;
            instance.listen();
            registerPlatformComponents(desktopPlatformComponents());
            if (const std::optional<QUrl> catalog = line.catalog())
                MusicPlayer::instance().setCatalog(*catalog);
            code = appMain(line.files(), &instance);
        }
    }
    windows_host::uninitializeCom();
    return code;
}

} // namespace zedaz
