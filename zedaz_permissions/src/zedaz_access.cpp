#include "zedaz_access.h"

#include <QDir>
#include <QFileInfo>

namespace zedaz {

namespace {

std::unique_ptr<ZedazAccessPlatform>& installed()
{
    static std::unique_ptr<ZedazAccessPlatform> platform = std::make_unique<DesktopAccessPlatform>();
    return platform;
}

} // namespace

const ZedazAccessInfo& infoOf(ZedazAccess access)
{
    static const std::array<ZedazAccessInfo, 4> infos{{
        {QStringLiteral("Music and audio"), QStringLiteral("Without it no song can be listed or played."),
         QStringLiteral("library_music"), true},
        {QStringLiteral("Videos"), QStringLiteral("Without it the Videos tab stays empty."), QStringLiteral("movie"), false},
        {QStringLiteral("Notifications"), QStringLiteral("Without it playback is controlled from the app only."),
         QStringLiteral("notifications"), false},
        {QStringLiteral("Do not disturb"), QStringLiteral("Without it notifications may sound over your music."),
         QStringLiteral("do_not_disturb_on"), false},
    }};
    return infos[size_t(access)];
}

ZedazAccessPlatform& ZedazAccessPlatform::instance()
{
    return *installed();
}

void ZedazAccessPlatform::install(std::unique_ptr<ZedazAccessPlatform> platform)
{
    installed() = platform ? std::move(platform) : std::make_unique<DesktopAccessPlatform>();
}

ZedazAccessState DesktopAccessPlatform::state(ZedazAccess access) const
{
    switch (access) {
    case ZedazAccess::music:
    case ZedazAccess::photos:
        return QFileInfo(QDir::homePath()).isReadable() ? ZedazAccessState::allowed : ZedazAccessState::denied;
    case ZedazAccess::notifications:
        return ZedazAccessState::allowed;
    case ZedazAccess::doNotDisturb:
        return ZedazAccessState::unavailable;
    }
    return ZedazAccessState::unavailable;
}

QCoro::Task<ZedazAccessState> DesktopAccessPlatform::request(ZedazAccess access)
{
    // The desktop has no prompt of its own: what it reports is the answer.
    co_return state(access);
}

} // namespace zedaz
