/*
 * Shows a borrowed player large, inside the window that holds this widget. Player changes arrive
 * at changed(), which refreshes the control row and refits the picture; input goes the other way,
 * with play/pause handed to the m_onToggle callback while mute and seeking act on the player
 * directly. The stage is a plain widget whose events are caught by eventFilter(), so clicks and
 * resizes of the picture area are handled here. Window full screen is tracked separately:
 * m_madeFullScreen and m_windowStateBefore are set on entering and used up on leaving, so only a
 * state this screen created is undone.
 */
#include "full_screen_video.h"

#include "icon_button.h"
#include "inline_video.h"
#include "video_clock.h"
#include "video_controls.h"
#include "video_picture.h"
#include "video_player.h"
#include "video_scrubber.h"
#include "zedaz_app_bar.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QShortcut>
#include <QVBoxLayout>

namespace zedaz {

FullScreenVideo::FullScreenVideo(VideoPlayer* player, std::function<void()> onToggle, QWidget* parent)
    : QWidget(parent), m_player(player), m_onToggle(std::move(onToggle))
{
    setObjectName(QStringLiteral("fullScreenVideo"));
    setAutoFillBackground(true);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    black.setColor(QPalette::WindowText, Qt::white);
    setPalette(black);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    ZedazAppBarOptions options;
    options.title = QStringLiteral("Video");
    options.showNav = true;
    options.hints = false;
    options.backgroundColor = QColor(Qt::black);
    options.foregroundColor = QColor(Qt::white);
    m_appBar = new ZedazAppBar(options, this);
    column->addWidget(m_appBar);

    m_stage = new QWidget(this);
    m_stage->setObjectName(QStringLiteral("videoStage"));
    m_stage->installEventFilter(this);
    m_picture = new VideoPicture(player, m_stage);
    // Lets clicks on the picture fall through to the stage, where eventFilter() turns them into
    // play/pause or full screen.
    m_picture->setAttribute(Qt::WA_TransparentForMouseEvents);
    column->addWidget(m_stage, 1);

    m_scrubber = new VideoScrubber(player, this);
    column->addWidget(m_scrubber);

    QPointer<FullScreenVideo> self(this);
    VideoControls::Actions actions;
    actions.onToggle = [self] {
        if (self && self->m_onToggle)
            self->m_onToggle();
    };
    // Muted means a volume of exactly 0: a click at any other level sets 0, and a click at 0 sets
    // 1.0.
    actions.onMute = [self] {
        if (self && self->m_player)
            self->m_player->setVolume(self->m_player->value().volume == 0 ? 1.0 : 0.0);
    };
    actions.onBack = [self] {
        if (self && self->m_player)
            seekWithin(*self->m_player, -5);
    };
    actions.onForward = [self] {
        if (self && self->m_player)
            seekWithin(*self->m_player, 5);
    };
    // onFullScreen stays unset, and VideoControls leaves out the full-screen button when that
    // callback is empty.
    m_controls = new VideoControls(actions, this);
    column->addWidget(m_controls);

    auto* f11 = new QShortcut(QKeySequence(Qt::Key_F11), this);
    connect(f11, &QShortcut::activated, this, &FullScreenVideo::toggleWindowFullScreen);
    // Only while this screen made the window full screen: otherwise Escape goes back.
    m_leaveFullScreen = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // An enabled shortcut would swallow Escape before the screens below could use it, so it is
    // switched on only in toggleWindowFullScreen().
    m_leaveFullScreen->setEnabled(false);
    connect(m_leaveFullScreen, &QShortcut::activated, this, &FullScreenVideo::leaveWindowFullScreen);

    if (player)
        connect(player, &VideoPlayer::changed, this, &FullScreenVideo::changed);
    // Fills in the state the player already has, since its signal reports later changes only. This
    // has to come after the controls, stage and picture exist.
    changed();
}

// The child shortcut that leaveWindowFullScreen() disables still exists here, because children are
// deleted later, in the QWidget destructor.
FullScreenVideo::~FullScreenVideo()
{
    leaveWindowFullScreen();
}

void FullScreenVideo::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Only the first show moves the focus; when the screen is shown again, the focus stays where
    // the user left it.
    if (m_focused)
        return;
    m_focused = true;
    // The screen opens on its main control, with the ring: a focus nobody sees would take
    // the next Space for whatever button held it.
    if (IconButton* play = m_controls->button(VideoControls::Button::playPause))
        play->setFocus(Qt::ShortcutFocusReason);
}

void FullScreenVideo::keyPressEvent(QKeyEvent* event)
{
    // Space that no control on the screen took: the video's, never the music's.
    if (event->key() == Qt::Key_Space && !(event->modifiers() & ~Qt::KeypadModifier)) {
        if (m_onToggle)
            m_onToggle();
        return;
    }
    QWidget::keyPressEvent(event);
}

void FullScreenVideo::changed()
{
    if (!m_player)
        return;
    const VideoValue& v = m_player->value();
    m_controls->setState(v.playing, v.volume == 0, videoTimes(v));
    placePicture();
}

// Fits the picture into the stage by width first, then by height if that came out too tall. With a
// 1000 by 400 stage and a 16:9 video, the full width would need a height of 562, so the size
// becomes 711 by 400, centred. A ratio of 0 or below counts as not known and gives 16:9.
void FullScreenVideo::placePicture()
{
    const double ratio = m_player && m_player->value().aspectRatio > 0 ? m_player->value().aspectRatio : 16.0 / 9.0;
    const QRect area = m_stage->rect();
    QSize size(area.width(), int(area.width() / ratio));
    if (size.height() > area.height())
        size = QSize(int(area.height() * ratio), area.height());
    const QRect place(area.center() - QPoint(size.width() / 2, size.height() / 2), size);
    if (m_picture->geometry() != place)
        m_picture->setGeometry(place);
}

bool FullScreenVideo::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_stage) {
        switch (event->type()) {
        case QEvent::Resize:
            placePicture();
            break;
        // A release outside the stage cancels the click. Qt sends a release both before and after
        // a double-click event, so a double-click also runs m_onToggle twice.
        case QEvent::MouseButtonRelease:
            if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && m_stage->rect().contains(
                    static_cast<QMouseEvent*>(event)->position().toPoint()) && m_onToggle)
                m_onToggle();
            return true;
        case QEvent::MouseButtonDblClick:
            toggleWindowFullScreen();
            return true;
        case QEvent::Paint:
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void FullScreenVideo::toggleWindowFullScreen()
{
    QWidget* w = window();
    // When this widget is itself the top-level window there is no surrounding window to change.
    if (!w || w == this)
        return;
    // If something else put the window in full screen, m_madeFullScreen is false and
    // leaveWindowFullScreen() changes nothing.
    if (w->isFullScreen()) {
        leaveWindowFullScreen();
        return;
    }
    // Remembered before the change, so that a maximised window comes back maximised.
    m_windowStateBefore = w->windowState();
    m_madeFullScreen = true;
    m_leaveFullScreen->setEnabled(true);
    w->setWindowState(w->windowState() | Qt::WindowFullScreen);
}

void FullScreenVideo::leaveWindowFullScreen()
{
    QWidget* w = window();
    if (!m_madeFullScreen || !w || w == this)
        return;
    m_madeFullScreen = false;
    m_leaveFullScreen->setEnabled(false);
    // The window may have left full screen by other means; its present state is then kept instead
    // of being overwritten with the old one.
    if (w->isFullScreen())
        w->setWindowState(m_windowStateBefore & ~Qt::WindowFullScreen);
}

} // namespace zedaz
