/*
 * Ties the main window and the music player to the desktop around them: shortcuts, dropped files,
 * MPRIS and later starts of the program. Files from MPRIS, from a later start and from dropped
 * playlists all meet in open, which raises the window, adds them to the library, reports failures
 * and starts playback. Controls from a later start go through control. As open is a coroutine that
 * can outlast the session, it checks its weak pointer before it touches the window again.
 */
#include "desktop_session.h"

#include "file_drop.h"
#include "keyboard_shortcuts.h"
#include "mpris.h"
#include "music_player.h"
#include "nav_stack.h"
#include "notification_bar.h"
#include "playlist_banners.h"
#include "single_instance.h"
#include "video_screen.h"
#include "zedaz_app_bar.h"
#include "zoriz_edevi_redoz_avediz_app.h"

#include <QCoro/QCoroTimer>

#include <QDebug>
#include <QFileInfo>

#include <cmath>

namespace zedaz {

// Names only the first failure with its reason and counts the others: three failures give one
// reason and "2 more files could not be opened". An empty list gives an empty text, which open
// takes as nothing to report.
QString notOpenedText(const QList<std::pair<QString, QString>>& notOpened)
{
    if (notOpened.isEmpty())
        return {};
    const auto& [path, why] = notOpened.first();
    QString text = QStringLiteral("Could not open \"%1\": %2.").arg(QFileInfo(path).fileName(), why);
    if (const qsizetype more = notOpened.size() - 1; more == 1)
        text += QStringLiteral(" 1 more file could not be opened.");
    else if (more > 1)
        text += QStringLiteral(" %1 more files could not be opened.").arg(more);
    return text;
}

// The window is the parent, so a session on the stack must be declared after the window, as in
// appMain, and is then destroyed before it.
DesktopSession::DesktopSession(ZorizEdeviRedozAvedizApp& window, MusicPlayer& music, SingleInstance* instance,
                               const QString& busAddress)
    : QObject(&window)
    , m_window(&window)
    , m_music(music)
{
    m_keys = new KeyboardShortcuts(&window, window.navigator(), music);
    m_drop = new FileDrop(&window, window.navigator(), music);

    // The hooks belong to a child object, which is deleted only after this destructor's own body
    // has run. By then the weak pointer is null and a late call does nothing.
    QPointer<DesktopSession> self(this);
    MprisService::Hooks hooks;
    hooks.raise = [self] {
        if (self)
            self->raise();
    };
    // Closes the window instead of leaving the event loop directly, so the window's own close
    // handling still applies.
    hooks.quit = [self] {
        if (self && self->m_window)
            self->m_window->close();
    };
    hooks.open = [self](const QStringList& files) {
        if (self)
            self->open(files);
    };
    m_mpris = new MprisService(music, std::move(hooks), busAddress, this);
    // The Stop key stops as the media controls do, so the desktop shows it stopped.
    m_keys->setStop([mpris = QPointer<MprisService>(m_mpris)] {
        if (mpris)
            mpris->stop();
    });

    // Without an instance no later start can reach this session; everything else works the same.
    if (instance) {
        connect(instance, &SingleInstance::opened, this, [this](const QStringList& files) { open(files); });
        connect(instance, &SingleInstance::controlled, this, &DesktopSession::control);
    }
    connect(m_drop, &FileDrop::playlistsDropped, this, [this](const QStringList& files) { open(files); });
}

DesktopSession::~DesktopSession() = default;

void DesktopSession::addMenuRows()
{
    ZedazAppBar::setAppMenuActions({{QStringLiteral("keyboard"), QStringLiteral("Keyboard shortcuts"),
                                     [](QWidget* bar) { showKeyboardShortcuts(bar); }}});
}

void DesktopSession::raise()
{
    if (!m_window)
        return;
    // show() alone would leave a minimized window minimized.
    if (m_window->isMinimized())
        m_window->showNormal();
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void DesktopSession::control(const RemoteControl& control)
{
    const QString& action = control.action;
    // Play, pause, stop and skips go through the MPRIS service, as the media controls do; seeking
    // and volume go straight to the player. A seek of 2.5 becomes 2500 ms. At volume 60, a
    // relative 5 sets 65, while a plain 40 sets 40.
    if (action == QLatin1String("play-pause"))
        m_mpris->playPause();
    else if (action == QLatin1String("play"))
        m_mpris->play();
    else if (action == QLatin1String("pause"))
        m_mpris->pause();
    else if (action == QLatin1String("stop"))
        m_mpris->stop();
    else if (action == QLatin1String("next"))
        m_mpris->next();
    else if (action == QLatin1String("previous"))
        m_mpris->previous();
    else if (action == QLatin1String("seek-by"))
        m_music.seekBy(std::chrono::milliseconds(std::llround(control.value * 1000)));
    else if (action == QLatin1String("volume"))
        m_music.setVolume(
            int(std::lround(control.relative ? m_music.outputVolume().percent() + control.value : control.value)));
}

// The list is taken by value because the coroutine goes on after its caller has returned. An empty
// list only brings the window to the front.
QCoro::Task<void> DesktopSession::open(QStringList files)
{
    raise();
    if (files.isEmpty())
        co_return;
    QPointer<DesktopSession> self(this);
    // A local pointer, so that playback can go on after an await without reaching through a
    // session that may be gone. The player itself must outlive the coroutine.
    MusicPlayer* music = &m_music;
    QCoro::Task<MusicPlayer::OpenedFiles> taking = music->openFiles(std::move(files));
    const MusicPlayer::OpenedFiles opened = co_await std::move(taking);
    QString report = notOpenedText(opened.notOpened);
    if (const QString playlists = playlistsOpenedText(opened.playlists); !playlists.isEmpty())
        report += (report.isEmpty() ? QString() : QStringLiteral(" ")) + playlists;
    // Shown before the wait for the saved queue, so a failure is reported even while the library
    // is still loading.
    if (self && self->m_window && !report.isEmpty())
        NotificationBar::show(self->m_window->navigator(), report);
    // Videos play on their own screen, as from the Videos tab; music never plays through the
    // video player.
    QList<Song> songs;
    std::optional<Song> video;
    // Songs keep their order, but only the first video is kept: two songs and two videos give both
    // songs and one video.
    for (const Song& song : opened.songs) {
        if (music->library().kindOf(song) != MusicKind::video)
            songs.append(song);
        else if (!video)
            video = song;
    }
    if (!songs.isEmpty()) {
        // The first load brings the saved queue back; the opened songs join it rather than
        // replace it. The load's end is looked for every 20 ms: awaiting a signal the service
        // sends many times in a row left queued calls to an awaiter already gone.
        while (music->loading()) {
            QCoro::Task<> waiting = QCoro::sleepFor(std::chrono::milliseconds(20));
            co_await std::move(waiting);
        }
        QCoro::Task<void> playing = music->playNow(songs);
        co_await std::move(playing);
    }
    // Comes last because opening the video pauses the music; started earlier, playNow would set
    // the songs playing over it. The session is checked again since the awaits above may have
    // outlasted it.
    if (video && self && self->m_window)
        playVideoFullScreen(self->m_window->navigator(), *music, *video); // pauses the music
}

} // namespace zedaz
