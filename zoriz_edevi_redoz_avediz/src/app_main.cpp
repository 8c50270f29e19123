#include "app_main.h"

#include "app_permissions.h"
#include "clean_exit.h"
#include "command_line.h"
#include "music_player.h"
#include "nav_stack.h"
#include "platform_registrant.h"
#include "store_banner.h"
#include "windows_host.h"
#include "zoriz_edevi_redoz_avediz_app.h"

#include <QApplication>
#include <QDebug>

#include <cstdio>

namespace zedaz {

namespace {

// Whether media access goes through run-time permissions that the user must allow (the
// permissions card of the settings screen). Never on the desktop.
bool mediaNeedsRuntimePermissions()
{
    return false;
}

} // namespace

int appMain()
{
    // The permissions card hook stays empty where the answer is no.
    if (mediaNeedsRuntimePermissions())
        installAppPermissionsCard();
    CleanExit cleanExit;
    ZorizEdeviRedozAvedizApp root;
    root.showWhenReady();
    showStoreNotices(root.navigator());
    const int code = QApplication::exec();
    cleanExit.finish();
    return code;
}

int runApp(int argc, char** argv)
{
    windows_host::attachConsole();
    windows_host::initializeCom();
    int code = 0;
    {
        // The components talk to the system through the application object, so it comes first.
        QApplication application(argc, argv);
        QApplication::setApplicationName(QStringLiteral("zoriz_edevi_redoz_avediz"));
        QApplication::setOrganizationName(QStringLiteral("zoriz_edevi_redoz_avediz"));
        QApplication::setApplicationDisplayName(QStringLiteral("Zoriz Edevi Redoz Avediz"));
        CommandLine options;
        if (!options.parse(QApplication::arguments(), QProcessEnvironment::systemEnvironment())) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(QApplication::applicationName()), qPrintable(options.error()));
            code = 2;
        } else {
            for (const QString& warning : options.warnings())
                qDebug().noquote() << QStringLiteral("zedaz: ") + warning;
            registerPlatformComponents(desktopPlatformComponents());
            if (const std::optional<QUrl> catalog = options.catalog())
                MusicPlayer::instance().setCatalog(*catalog);
            code = appMain();
        }
    }
    windows_host::uninitializeCom();
    return code;
}

} // namespace zedaz
