#pragma once
// One entry of the permissions card: an access and why the app needs it, in the user's terms.

#include "zedaz_access.h"

#include <QString>

namespace zedaz {

struct ZedazPermission {
    ZedazAccess access;
    QString reason;

    bool operator==(const ZedazPermission&) const = default;
};

} // namespace zedaz
