// zedaz_appearance_portal dark|light [seconds]
//
// Stands in for the desktop portal's Settings interface on the session bus and answers the
// colour-scheme question with the scheme given (dark = 1, light = 2). Without a running
// desktop (Xvfb), the player follows it like a real desktop's setting. Typing "dark" or
// "light" on standard input changes the scheme and sends SettingChanged, as the desktop does
// when the user switches. With a number of seconds it quits after that time.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QSocketNotifier>
#include <QTextStream>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

namespace {

const QString appearanceGroup = QStringLiteral("org.freedesktop.appearance");
const QString colorSchemeKey = QStringLiteral("color-scheme");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");

class Settings : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    explicit Settings(uint scheme) : m_scheme(scheme) {}

    void setScheme(uint scheme)
    {
        m_scheme = scheme;
        QDBusMessage changed = QDBusMessage::createSignal(portalPath, settingsInterface, QStringLiteral("SettingChanged"));
        changed << appearanceGroup << colorSchemeKey << QVariant::fromValue(QDBusVariant(QVariant::fromValue(m_scheme)));
        QDBusConnection::sessionBus().send(changed);
    }

public slots:
    QDBusVariant Read(const QString& group, const QString& key, const QDBusMessage& call)
    {
        if (group != appearanceGroup || key != colorSchemeKey) {
            call.setDelayedReply(true);
            QDBusConnection::sessionBus().send(call.createErrorReply(
                QStringLiteral("org.freedesktop.portal.Error.NotFound"), QStringLiteral("Requested setting not found")));
            return {};
        }
        // The portal's first version wraps the value in a second variant; readers unwrap both.
        return QDBusVariant(QVariant::fromValue(QDBusVariant(QVariant::fromValue(m_scheme))));
    }

private:
    uint m_scheme;
};

uint schemeNamed(const QString& name)
{
    return name == QStringLiteral("dark") ? 1 : name == QStringLiteral("light") ? 2 : 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const uint scheme = schemeNamed(args.value(1));
    if (scheme == 0) {
        std::fprintf(stderr, "usage: zedaz_appearance_portal dark|light [seconds]\n");
        return 2;
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        std::fprintf(stderr, "no session bus: %s\n", qPrintable(bus.lastError().message()));
        return 1;
    }
    Settings settings(scheme);
    if (!bus.registerObject(portalPath, &settings, QDBusConnection::ExportAllSlots)
        || !bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop"))) {
        std::fprintf(stderr, "cannot serve the portal: %s\n", qPrintable(bus.lastError().message()));
        return 1;
    }
    std::printf("serving color-scheme %s\n", qPrintable(args.value(1)));
    std::fflush(stdout);

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QTextStream in(stdin);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        const QString line = in.readLine().trimmed();
        if (in.atEnd() && line.isEmpty()) {
            input.setEnabled(false);
            return;
        }
        if (const uint next = schemeNamed(line))
            settings.setScheme(next);
    });
    if (args.size() > 2)
        QTimer::singleShot(args.value(2).toInt() * 1000, &app, &QCoreApplication::quit);
    return app.exec();
}

#include "main.moc"
