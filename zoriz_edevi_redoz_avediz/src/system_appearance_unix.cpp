// The system's light or dark setting on Linux and other Unix desktops: the desktop settings
// portal's "color-scheme", read at start and followed through its SettingChanged signal.
#include "system_appearance.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDebug>

namespace zedaz {

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString portalSettings = QStringLiteral("org.freedesktop.portal.Settings");
const QString appearanceGroup = QStringLiteral("org.freedesktop.appearance");
const QString colorSchemeKey = QStringLiteral("color-scheme");

// The portal wraps the value in one or two variants, depending on its version.
QVariant unwrap(QVariant value)
{
    while (value.canConvert<QDBusVariant>() && value.metaType() == QMetaType::fromType<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value;
}

} // namespace

// Hears the portal's SettingChanged signal; QtDBus delivers it to a slot only.
class PortalListener : public QObject {
    Q_OBJECT
public:
    explicit PortalListener(SystemAppearance* appearance)
        : QObject(appearance)
        , m_appearance(appearance)
    {
    }

public slots:
    void settingChanged(const QString& group, const QString& key, const QDBusVariant& value)
    {
        if (group != appearanceGroup || key != colorSchemeKey)
            return;
        bool ok = false;
        const uint scheme = unwrap(value.variant()).toUInt(&ok);
        m_appearance->update(ok ? SystemAppearance::fromPortalValue(scheme) : std::nullopt);
    }

private:
    SystemAppearance* m_appearance;
};

void SystemAppearance::listen()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        bus.connect(portalService, portalPath, portalSettings, QStringLiteral("SettingChanged"),
                    new PortalListener(this), SLOT(settingChanged(QString, QString, QDBusVariant)));
    }
}

std::optional<bool> SystemAppearance::read() const
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return std::nullopt;
    QDBusMessage call = QDBusMessage::createMethodCall(portalService, portalPath, portalSettings, QStringLiteral("Read"));
    call << appearanceGroup << colorSchemeKey;
    const QDBusMessage reply = bus.call(call, QDBus::Block, 500);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        qDebug().noquote() << "zedaz: system colour scheme unknown:" << reply.errorMessage();
        return std::nullopt;
    }
    bool ok = false;
    const uint value = unwrap(reply.arguments().constFirst()).toUInt(&ok);
    return ok ? fromPortalValue(value) : std::nullopt;
}

} // namespace zedaz

#include "system_appearance_unix.moc"
