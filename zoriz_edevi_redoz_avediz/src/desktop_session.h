#pragma once
// The player's place on the desktop while its window lives: the files it is asked to open
// (on its command line, by a later start, or through the media controls), the media controls
// on the session bus, files dropped on the window, the window's keyboard and the "Keyboard
// shortcuts" row of every "More" menu.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <utility>

#include <QCoro/QCoroTask>

namespace zedaz {

struct RemoteControl;
class FileDrop;
class KeyboardShortcuts;
class MprisService;
class MusicPlayer;
class SingleInstance;
class ZorizEdeviRedozAvedizApp;

// The banner for files that could not be opened: 'Could not open "x.mp3": no such file.', and
// how many more there were; empty when there were none.
QString notOpenedText(const QList<std::pair<QString, QString>>& notOpened);

class DesktopSession : public QObject {
    Q_OBJECT
public:
    // `instance`, when given, listens already; its later starts open files here. `busAddress`
    // chooses the bus of the media controls (empty: the session bus).
    DesktopSession(ZorizEdeviRedozAvedizApp& window, MusicPlayer& music, SingleInstance* instance = nullptr,
                   const QString& busAddress = QString());
    ~DesktopSession() override;

    // Adds "Keyboard shortcuts" to the "More" menu of every bar made from now on; before the
    // root is built, so the home screen has it too.
    static void addMenuRows();

    // Brings the window to the front, takes the files in and plays the first of them. Files
    // the library holds already play from there; the saved queue comes back first. Playlist
    // files give their songs in their order. The first video among the files opens on its own
    // screen (the music pauses). A banner says what could not be opened and what of the
    // playlists was not found.
    QCoro::Task<void> open(QStringList files);
    void raise();
    // Carries out a control that a later start handed over (--pause, --volume 40, ...), as the
    // media controls would.
    void control(const RemoteControl& control);

    MprisService* mpris() const { return m_mpris; }
    FileDrop* fileDrop() const { return m_drop; }
    KeyboardShortcuts* keys() const { return m_keys; }

private:
    QPointer<ZorizEdeviRedozAvedizApp> m_window;
    MusicPlayer& m_music;
    MprisService* m_mpris = nullptr;
    FileDrop* m_drop = nullptr;
    KeyboardShortcuts* m_keys = nullptr;
};

} // namespace zedaz
