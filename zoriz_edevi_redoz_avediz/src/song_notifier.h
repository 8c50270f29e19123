#pragma once
// Song-change notifications through the desktop's notification service
// (org.freedesktop.Notifications): when another song starts playing while the window is not
// the active one, a notification shows its title, its artist and its cover, replacing the one
// shown for the song before. The user switches them off and on in the music settings (a
// desktop card); the choice is stored. Without a notification service nothing is shown, which
// is logged once.

#include <QObject>
#include <QPointer>
#include <QString>

class QTimer;
class QWidget;

namespace zedaz {

class KeyValueStore;
class MprisService;
class MusicPlayer;
class MusicSettingsPage;

class SongNotifier : public QObject {
    Q_OBJECT
public:
    // The cover comes from the media controls' picture (`art`, may be null); it is waited for
    // up to coverWaitMs. `busAddress` as for the media controls (empty: the session bus).
    SongNotifier(MusicPlayer& music, KeyValueStore& store, QWidget* window, MprisService* art,
                 const QString& busAddress = QString(), QObject* parent = nullptr);
    ~SongNotifier() override;

    static constexpr int coverWaitMs = 400;

    bool enabled() const { return m_enabled; }
    // Stored at once.
    void setEnabled(bool on);

    // The desktop card of the music settings screen, with the switch.
    QWidget* settingsCard(MusicSettingsPage* screen);

    // The id the service gave the last notification; 0 before the first.
    uint lastId() const { return m_lastId; }

signals:
    void enabledChanged(bool on);

private:
    void followMusic();
    void send();

    MusicPlayer& m_music;
    KeyValueStore& m_store;
    QPointer<QWidget> m_window;
    QPointer<MprisService> m_art;
    QString m_connectionName;
    bool m_ownConnection = false;
    bool m_enabled = true;
    bool m_unavailableLogged = false;
    QString m_shownFor;   // the song whose notification was last asked for
    QString m_pendingFor; // the song whose notification waits for its cover
    QTimer* m_coverWait = nullptr;
    uint m_lastId = 0;
};

} // namespace zedaz
