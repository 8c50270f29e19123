/*
 * Watches the player and asks the desktop over D-Bus to announce a song that starts while the
 * window is inactive. The player's signals lead to followMusic(), which decides whether a song is
 * new and worth announcing, and then to send(), either at once or after a short wait for the
 * cover. Two song ids carry the state: one stops a second announcement of the same song, the other
 * ties the wait to the song it began for. The id in the service's reply goes into the next call,
 * so one notification replaces another.
 */
#include "song_notifier.h"

#include "key_value_store.h"
#include "mpris.h"
#include "music_player.h"
#include "music_settings_page.h"
#include "setting_tile.h"
#include "stored_setting.h"
#include "zedaz_fold_card.h"
#include "zedaz_switch.h"

#include <QDebug>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#ifndef Q_OS_WIN
#include <QDBusConnection>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#endif

namespace zedaz {

namespace {

const Setting<bool> notificationsSetting{QStringLiteral("zedaz.songNotifications"), true};
const QString notificationsTitle = QStringLiteral("Song notifications");

QString cardSubtitle(bool on)
{
    return on ? QStringLiteral("Song notifications on") : QStringLiteral("Song notifications off");
}

} // namespace

SongNotifier::SongNotifier(MusicPlayer& music, KeyValueStore& store, QWidget* window, MprisService* art,
                           const QString& busAddress, QObject* parent)
    : QObject(parent), m_music(music), m_store(store), m_window(window), m_art(art), m_coverWait(new QTimer(this))
{
    m_enabled = notificationsSetting.value(store);
    m_coverWait->setSingleShot(true);
    m_coverWait->setInterval(coverWaitMs);
    connect(m_coverWait, &QTimer::timeout, this, &SongNotifier::send);
    if (m_art) {
        // A cover written during the wait ends it early. The id check ignores pictures of other
        // songs, and the timer check ignores one that comes after the wait ended, which would
        // otherwise announce the song twice.
        connect(m_art, &MprisService::artWritten, this, [this](const QString& id) {
            if (m_coverWait->isActive() && id == m_pendingFor) {
                m_coverWait->stop();
                send();
            }
        });
    }
#ifndef Q_OS_WIN
    if (busAddress.isEmpty()) {
        m_connectionName = QDBusConnection::sessionBus().name();
    } else {
        // The object's address makes the connection's name unique in the process, so two notifiers
        // alive together never share or close each other's connection.
        m_connectionName = QStringLiteral("zedaz-notify-%1").arg(quintptr(this), 0, 16);
        QDBusConnection::connectToBus(busAddress, m_connectionName);
        m_ownConnection = true;
    }
#else
    Q_UNUSED(busAddress);
#endif
    // The song that is current when the player starts was not started by a change.
    if (const std::optional<Song> song = m_music.queue().current())
        m_shownFor = song->id();
    // Either signal can be the one that makes a new song audible. Both may fire for one change, as
    // followMusic() ignores a song it has already handled.
    for (const auto changed : {&MusicPlayer::queueChanged, &MusicPlayer::playbackChanged})
        connect(&m_music, changed, this, &SongNotifier::followMusic);
}

SongNotifier::~SongNotifier()
{
#ifndef Q_OS_WIN
    // Only a connection opened by this object is closed; the session bus is shared with the rest
    // of the process.
    if (m_ownConnection)
        QDBusConnection::disconnectFromBus(m_connectionName);
#endif
}

void SongNotifier::setEnabled(bool on)
{
    // An unchanged value is neither written nor signalled again.
    if (on == m_enabled)
        return;
    m_enabled = on;
    notificationsSetting.write(m_store, on);
    emit enabledChanged(on);
}

QWidget* SongNotifier::settingsCard(MusicSettingsPage* screen)
{
    auto* body = new QWidget;
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* toggle = new ZedazSwitch;
    toggle->setAccessibleName(notificationsTitle);
    toggle->setChecked(m_enabled);
    auto* tile = new SettingTile(QString(), notificationsTitle,
                                 QStringLiteral("Show the song that starts in a desktop notification while the "
                                                "player's window is in the background."),
                                 toggle);
    tile->setObjectName(QStringLiteral("songNotifications"));
    connect(toggle, &QAbstractButton::clicked, this, &SongNotifier::setEnabled);
    // A click anywhere on the tile is passed on as a click of the switch, which flips it and so
    // reaches setEnabled() through the connection above.
    connect(tile, &QAbstractButton::clicked, toggle, &QAbstractButton::click);
    layout->addWidget(tile);
    auto* card = new ZedazFoldCard(QStringLiteral("music.settings.desktop"), QStringLiteral("notifications"),
                                   QStringLiteral("Desktop"), cardSubtitle(m_enabled), body);
    // Keeps the card right when setEnabled() is called from elsewhere. setChecked() does not emit
    // clicked, so this cannot call setEnabled() again.
    connect(this, &SongNotifier::enabledChanged, card, [toggle, card](bool on) {
        if (toggle->isChecked() != on)
            toggle->setChecked(on);
        card->setSubtitle(cardSubtitle(on));
    });
    Q_UNUSED(screen);
    return card;
}

void SongNotifier::followMusic()
{
    const std::optional<Song> song = m_music.queue().current();
    // A song chosen while paused is not marked as handled here, so it is still announced once it
    // plays. Pausing and resuming the same song announces nothing.
    if (!song || !m_music.playback().playing() || song->id() == m_shownFor)
        return;
    // Marked before the checks below: a song that started while the window was active, or with
    // notifications off, is not announced late when that changes.
    m_shownFor = song->id();
    m_coverWait->stop();
    // The user sees the song change in the window itself.
    if (!m_enabled || (m_window && m_window->isActiveWindow()))
        return;
    m_pendingFor = song->id();
    if (m_art && !m_art->artUrl(m_pendingFor).isEmpty())
        send();
    else
        m_coverWait->start();
}

void SongNotifier::send()
{
    const std::optional<Song> song = m_music.queue().current();
    // The song may have changed during the wait without a new one playing: if the queue moves from
    // A to B while paused, followMusic() returns before it stops the timer, and A is dropped here.
    if (!song || song->id() != m_pendingFor)
        return;
#ifndef Q_OS_WIN
    QDBusConnection bus(m_connectionName);
    if (!bus.isConnected()) {
        if (!std::exchange(m_unavailableLogged, true))
            qDebug().noquote() << "zedaz notify: no session bus, song notifications are off";
        return;
    }
    QVariantMap hints{{QStringLiteral("desktop-entry"), QStringLiteral("zoriz_edevi_redoz_avediz")},
                      {QStringLiteral("category"), QStringLiteral("x-gnome.music")},
                      {QStringLiteral("transient"), true}};
    // Looked up again because the wait may have run out without a cover; the notification then
    // goes out without a picture.
    if (const QString cover = m_art ? m_art->artUrl(song->id()) : QString(); !cover.isEmpty())
        hints.insert(QStringLiteral("image-path"), cover);
    // The id passed is 0 at first, which asks for a new notification. If the service answers 17,
    // the next call passes 17 and replaces that one. The closing -1 leaves the display time to the
    // service.
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    // The body may be read as markup: the artist's name is shown as it is.
    call << QStringLiteral("Zoriz Edevi Redoz Avediz") << m_lastId << QStringLiteral("zoriz_edevi_redoz_avediz")
         << m_music.library().titleOf(*song) << song->artistOrUnknown().toHtmlEscaped() << QStringList() << hints
         << qint32(-1);
    // The call is asynchronous, so a slow notification service does not block the interface.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* finished) {
        finished->deleteLater();
        const QDBusPendingReply<uint> reply = *finished;
        if (reply.isError()) {
            if (!std::exchange(m_unavailableLogged, true))
                qDebug().noquote() << "zedaz notify: the desktop's notifications cannot be reached: "
                                          + reply.error().message();
            return;
        }
        m_lastId = reply.value();
    });
#endif
}

} // namespace zedaz
