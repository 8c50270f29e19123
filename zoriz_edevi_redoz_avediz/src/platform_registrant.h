#pragma once
// Start-up registration of the desktop implementations of the platform components, in a
// fixed order. Each registration runs in its own guard: a failure is logged with the
// component's name and start-up goes on with the next one.

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace zedaz {

struct PlatformComponent {
    QString name;
    // Installs the component; throws on failure.
    std::function<void()> install;
};

// The desktop components: the file and folder pickers, the application-support folder,
// the share sheet, the key-value store, the URL opener and the video player.
QList<PlatformComponent> desktopPlatformComponents();

// Installs each component in order; the names of those that were installed.
QStringList registerPlatformComponents(const QList<PlatformComponent>& components);

} // namespace zedaz
