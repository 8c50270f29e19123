/*
 * Lists the desktop components as name and callable pairs, then runs the callables one by one at
 * start-up. Building the list installs nothing; the work happens when registerPlatformComponents()
 * calls each entry. Some entries check a condition rather than register something, and they report
 * failure the same way, by throwing.
 */
#include "platform_registrant.h"

#include "desktop_file_picker.h"
#include "desktop_file_share.h"
#include "key_value_store.h"
#include "media_video_player.h"

#include <QDebug>
#include <QDesktopServices>
#include <QDir>
#include <QStandardPaths>

#include <stdexcept>

namespace zedaz {

namespace {

// mkpath() also succeeds when the folder already exists, so later starts pass as the first one
// does.
void requireApplicationSupportFolder()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (folder.isEmpty())
        throw std::runtime_error("the system names no application-support folder");
    if (!QDir().mkpath(folder))
        throw std::runtime_error(("cannot create " + folder).toStdString());
}

void requirePersistentStore()
{
    if (!KeyValueStore::instance().persistent())
        throw std::runtime_error("settings are kept in memory only for this run");
}

} // namespace

QList<PlatformComponent> desktopPlatformComponents()
{
    return {
        {QStringLiteral("file and folder pickers"), [] { registerDesktopFilePicker(); }},
        {QStringLiteral("application-support folder"), [] { requireApplicationSupportFolder(); }},
        // The desktop has no share sheet: sharing copies the file or shows its folder.
        {QStringLiteral("share sheet"), [] { registerDesktopFileShare(); }},
        {QStringLiteral("key-value store"), [] { requirePersistentStore(); }},
        // Qt's QDesktopServices opens addresses on every desktop; nothing to install.
        {QStringLiteral("URL opener"), [] {}},
        {QStringLiteral("video player"), [] { registerDesktopVideoPlayer(); }},
    };
}

QStringList registerPlatformComponents(const QList<PlatformComponent>& components)
{
    QStringList registered;
    for (const PlatformComponent& component : components) {
        QString error;
        try {
            // Calling an empty std::function would throw, so a component without one skips the
            // call and still counts as installed.
            if (component.install)
                component.install();
            // Reached only when install() returned: a component that threw is missing from the
            // result.
            registered.append(component.name);
            continue;
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
        } catch (...) {
            error = QStringLiteral("unknown error");
        }
        // The two texts go in with one arg() call, so a "%1" inside the error text stays as it is.
        qDebug().noquote() << QStringLiteral("zedaz: could not register the %1: %2. The app may not work as expected "
                                             "until the %1 is removed from the build.")
                                  .arg(component.name, error);
    }
    return registered;
}

} // namespace zedaz
