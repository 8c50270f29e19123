#pragma once
// The app's one permissions card and its installation on the music settings screen, for the
// platforms that grant media access at run time.

#include "zedaz_permissions_card.h"

namespace zedaz {

// The card's fields: id "mediaplayer.settings.permissions", no padding, four entries.
ZedazPermissionsCard::Options appPermissions();

// Makes the settings screen show the app's card above its other cards.
void installAppPermissionsCard();

} // namespace zedaz
