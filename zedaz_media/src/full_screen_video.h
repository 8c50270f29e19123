#pragma once
// The full-screen screen of a video: the same player as the inline control that opened it,
// as large as the window's content allows, with the scrub bar and the control row. It never
// creates, pauses or releases the player, so play state, position and volume carry over both
// ways. F11 or a double-click on the picture also asks the window manager for real full
// screen; Escape leaves it (otherwise Escape goes back, as on any pushed screen). The
// play/pause button takes the focus, with its ring, when the screen opens; Space plays and
// pauses the video wherever the focus is on the screen, unless a button there takes it.

#include <QPointer>
#include <QWidget>

#include <functional>

class QShortcut;

namespace zedaz {

class VideoControls;
class VideoPicture;
class VideoPlayer;
class VideoScrubber;
class ZedazAppBar;

class FullScreenVideo : public QWidget {
    Q_OBJECT
public:
    FullScreenVideo(VideoPlayer* player, std::function<void()> onToggle, QWidget* parent = nullptr);
    ~FullScreenVideo() override;

    VideoPicture* picture() const { return m_picture; }
    VideoScrubber* scrubber() const { return m_scrubber; }
    VideoControls* controls() const { return m_controls; }
    ZedazAppBar* appBar() const { return m_appBar; }
    // The area that holds the picture; a tap anywhere in it plays or pauses.
    QWidget* stage() const { return m_stage; }

    // The window manager's full screen, on and off.
    void toggleWindowFullScreen();
    void leaveWindowFullScreen();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void changed();
    void placePicture();
    bool eventFilter(QObject* watched, QEvent* event) override;

    QPointer<VideoPlayer> m_player;
    std::function<void()> m_onToggle;
    ZedazAppBar* m_appBar = nullptr;
    QWidget* m_stage = nullptr;
    VideoPicture* m_picture = nullptr;
    VideoScrubber* m_scrubber = nullptr;
    VideoControls* m_controls = nullptr;
    QShortcut* m_leaveFullScreen = nullptr;
    bool m_focused = false;
    // The window was put in full screen by this screen, from this state.
    bool m_madeFullScreen = false;
    Qt::WindowStates m_windowStateBefore;
};

} // namespace zedaz
