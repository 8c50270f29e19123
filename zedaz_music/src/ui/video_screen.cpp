#include "video_screen.h"

#include "inline_video.h"
#include "music_player.h"
#include "nav_stack.h"
#include "notification_bar.h"
#include "theme.h"
#include "zedaz_app_bar.h"

#include <QCoro/QCoroSignal>
#include <QPointer>
#include <QEvent>
#include <QKeyEvent>
#include <QVBoxLayout>

namespace zedaz {

namespace {

// Centres the player at the body's full width, or narrower where the window is too low for
// the whole player at that width (a landscape window and a landscape video).
class VideoBody : public QWidget {
public:
    explicit VideoBody(QWidget* parent) : QWidget(parent) { setObjectName(QStringLiteral("videoBody")); }

    void setVideo(InlineVideo* video)
    {
        m_video = video;
        place();
    }

protected:
    void resizeEvent(QResizeEvent*) override { place(); }
    bool event(QEvent* event) override
    {
        // The player asks for another height once its picture's shape is known.
        if (event->type() == QEvent::LayoutRequest)
            place();
        return QWidget::event(event);
    }

private:
    void place()
    {
        if (!m_video)
            return;
        int w = width();
        while (w > 160 && m_video->heightForWidth(w) > height())
            w -= 8;
        const int h = std::min(height(), m_video->heightForWidth(w));
        m_video->setGeometry((width() - w) / 2, (height() - h) / 2, w, h);
    }

    QPointer<InlineVideo> m_video;
};

// Space that no control of the screen takes starts the video, then plays and pauses it: on
// this screen the video is what plays, not the music paused for it. The screen opens with the
// focus on itself, not on a button nobody sees it on (Back would take the Space).
class SpaceForTheVideo : public QObject {
public:
    SpaceForTheVideo(InlineVideo* video, QWidget* screen) : QObject(screen), m_video(video), m_screen(screen)
    {
        screen->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Show && !m_shown) {
            m_shown = true;
            m_screen->setFocus(Qt::OtherFocusReason);
        }
        if (event->type() != QEvent::KeyPress || !m_video)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Space || (key->modifiers() & ~Qt::KeypadModifier))
            return false;
        if (m_video->controller())
            m_video->toggle();
        else
            m_video->start();
        return true;
    }

private:
    QPointer<InlineVideo> m_video;
    QWidget* m_screen;
    bool m_shown = false;
};

QWidget* buildScreen(const QString& title, const QString& address)
{
    auto* screen = new QWidget;
    screen->setObjectName(QStringLiteral("videoScreen"));
    screen->setAutoFillBackground(true);
    QPalette black = screen->palette();
    black.setColor(QPalette::Window, Qt::black);
    black.setColor(QPalette::WindowText, Qt::white);
    screen->setPalette(black);

    auto* column = new QVBoxLayout(screen);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    ZedazAppBarOptions options;
    options.title = title;
    options.showNav = true;
    options.hints = true;
    options.backgroundColor = QColor(Qt::black);
    options.foregroundColor = QColor(Qt::white);
    column->addWidget(new ZedazAppBar(options, screen));

    auto* body = new VideoBody(screen);
    auto* video = new InlineVideo([address]() -> QCoro::Task<std::optional<QString>> { co_return address; }, title,
                                  body);
    // The label sits on black here, and so does an error.
    video->setErrorColor(AppTheme::dark().error);
    body->setVideo(video);
    column->addWidget(body, 1);
    new SpaceForTheVideo(video, screen);
    return screen;
}

} // namespace

std::optional<QString> videoAddress(const Song& video)
{
    if (const auto path = video.path(); path && !path->isEmpty())
        return path;
    if (const auto uri = video.uri(); uri && uri->startsWith(QLatin1String("content:")))
        return uri;
    return std::nullopt;
}

QCoro::Task<void> playVideoFullScreen(QWidget* context, MusicPlayer& music, Song video)
{
    const std::optional<QString> address = videoAddress(video);
    if (!address) {
        NotificationBar::show(context, QStringLiteral("This video cannot be played here."));
        co_return;
    }
    QPointer<QWidget> self(context);
    if (music.playback().playing()) {
        // The music pauses first and stays paused when the video closes.
        auto pause = music.toggle();
        co_await std::move(pause);
    }
    if (!self)
        co_return;
    NavStack* stack = NavStack::of(self);
    if (!stack)
        co_return;
    const QString title = music.library().titleOf(video);
    NavRoute* route = stack->push([title, address] { return buildScreen(title, *address); },
                                  {QStringLiteral("video"), title});
    if (!route)
        co_return;
    auto closed = qCoro(route, &NavRoute::popped);
    co_await std::move(closed);
}

} // namespace zedaz
