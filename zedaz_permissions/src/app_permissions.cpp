#include "app_permissions.h"

#include "music_settings_page.h"

namespace zedaz {

ZedazPermissionsCard::Options appPermissions()
{
    ZedazPermissionsCard::Options options;
    options.id = QStringLiteral("mediaplayer.settings.permissions");
    options.padding = QMargins();
    options.permissions = {
        {ZedazAccess::music, QStringLiteral("Your songs and recordings, to play them.")},
        {ZedazAccess::photos, QStringLiteral("Your videos, to play them.")},
        {ZedazAccess::notifications, QStringLiteral("Play, pause and skip from the notification while music plays.")},
        {ZedazAccess::doNotDisturb, QStringLiteral("Silence all notifications when playing, when you choose it.")},
    };
    options.hideWhenAllowed = false;
    return options;
}

void installAppPermissionsCard()
{
    MusicSettingsPage::setPermissionsCard([](MusicSettingsPage*) { return new ZedazPermissionsCard(appPermissions()); });
}

} // namespace zedaz
