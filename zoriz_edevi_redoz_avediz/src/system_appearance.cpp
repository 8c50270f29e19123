#include "system_appearance.h"

#include <QCoreApplication>
#include <QDebug>
#include <QEvent>

#ifdef Q_OS_WIN
#include <QSettings>
#else
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#endif

namespace zedaz {

namespace {

#ifndef Q_OS_WIN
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
#endif

} // namespace

#ifndef Q_OS_WIN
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
#endif

SystemAppearance::SystemAppearance(QObject* parent)
    : QObject(parent)
{
    m_dark = read();
#ifndef Q_OS_WIN
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        bus.connect(portalService, portalPath, portalSettings, QStringLiteral("SettingChanged"),
                    new PortalListener(this), SLOT(settingChanged(QString, QString, QDBusVariant)));
    }
#endif
    // Windows (and desktops without the portal) report a change of theme as a Qt event.
    qApp->installEventFilter(this);
}

std::optional<bool> SystemAppearance::fromPortalValue(uint value)
{
    if (value == 1)
        return true;
    if (value == 2)
        return false;
    return std::nullopt;
}

std::optional<bool> SystemAppearance::read() const
{
#ifdef Q_OS_WIN
    const QSettings personalize(
        QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize"),
        QSettings::NativeFormat);
    const QVariant value = personalize.value(QStringLiteral("AppsUseLightTheme"));
    if (!value.isValid())
        return std::nullopt;
    return value.toInt() == 0;
#else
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
#endif
}

bool SystemAppearance::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ThemeChange && watched == qApp)
        update(read());
    return false;
}

void SystemAppearance::update(std::optional<bool> dark)
{
    const bool before = this->dark();
    m_dark = dark;
    if (this->dark() != before)
        emit changed(this->dark());
}

} // namespace zedaz

#ifndef Q_OS_WIN
#include "system_appearance.moc"
#endif
