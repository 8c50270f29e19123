#pragma once
// The accesses the app may have to ask the user for on platforms that grant media access at
// run time, with what the permissions card shows for each, and the platform's side: what it
// reports as granted and how it asks. The desktop needs none of them asked; its platform
// reports what it can tell and never shows a prompt.

#include <QCoro/QCoroTask>
#include <QString>

#include <array>
#include <memory>

namespace zedaz {

enum class ZedazAccess { music, photos, notifications, doNotDisturb };

inline constexpr std::array<ZedazAccess, 4> allAccesses{ZedazAccess::music, ZedazAccess::photos,
                                                        ZedazAccess::notifications, ZedazAccess::doNotDisturb};

// What the card shows for an access.
struct ZedazAccessInfo {
    QString title;      // "Music and audio"
    QString withoutIt;  // what the user misses while it is not allowed
    QString icon;       // a Material Icons ligature name
    bool required;      // the app cannot do its main job without it
};

const ZedazAccessInfo& infoOf(ZedazAccess access);

enum class ZedazAccessState { allowed, denied, notAsked, unavailable };

// The platform's permission service. UI thread only.
class ZedazAccessPlatform {
public:
    virtual ~ZedazAccessPlatform() = default;
    virtual ZedazAccessState state(ZedazAccess access) const = 0;
    // Shows the platform's own request for the access; the state afterwards.
    virtual QCoro::Task<ZedazAccessState> request(ZedazAccess access) = 0;

    // The installed platform; the desktop one unless another was installed.
    static ZedazAccessPlatform& instance();
    // Replaces the platform; nullptr restores the desktop one.
    static void install(std::unique_ptr<ZedazAccessPlatform> platform);
};

// The desktop: the media folders count as allowed when the user's home can be read; the
// playback controls need no permission; silencing notifications is not offered.
class DesktopAccessPlatform final : public ZedazAccessPlatform {
public:
    ZedazAccessState state(ZedazAccess access) const override;
    QCoro::Task<ZedazAccessState> request(ZedazAccess access) override;
};

} // namespace zedaz
