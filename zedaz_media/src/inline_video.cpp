/*
 * Runs one video from a start panel to a playing control. A tap calls start(), which awaits the
 * address, creates and initialises the player, builds the visible parts and goes on to play().
 * From then on the player's signal drives changed(), which settles a finished video and calls
 * rebuild() to bring the widgets in line with the state. Whether m_controller is set decides
 * between the two looks, in measuring, placing and painting alike. The coroutines can outlast the
 * widget, so start() checks a QPointer after its waits for the address and the player.
 */
#include "inline_video.h"

#include "full_screen_video.h"
#include "nav_stack.h"
#include "one_playing.h"
#include "theme.h"
#include "video_clock.h"
#include "video_controls.h"
#include "video_picture.h"
#include "video_player.h"
#include "video_scrubber.h"

#include <QCoro/QCoroSignal>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

namespace zedaz {

namespace {

using namespace std::chrono_literals;

// Used at both ends of a replay: settleAtEnd() parks a finished video this far before its end, and
// play() rewinds from that point onwards. A 10 s video rests at 9.9 s, and playing from 9.9 s
// starts at 0. The two uses have to keep the same value.
constexpr auto endMargin = 100ms;
constexpr int symbolSize = 56;
const QColor panelColor(0x10, 0x10, 0x10); // nearly black, opaque

class TapLayer : public QWidget {
public:
    TapLayer(std::function<void()> onTap, QWidget* parent) : QWidget(parent), m_onTap(std::move(onTap))
    {
        setObjectName(QStringLiteral("videoTapLayer"));
        // Without a background of its own, the layer leaves the picture below it visible.
        setAttribute(Qt::WA_NoSystemBackground);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    // Accepting the press keeps it from travelling on to the parent widget.
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // The tap counts on release and only inside the layer, so dragging off it cancels.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onTap)
            m_onTap();
    }

private:
    std::function<void()> m_onTap;
};

// The pause action an inline player leaves in the one-playing slot. A free coroutine, so
// that what it uses lives in its own frame.
QCoro::Task<void> pauseIfPlaying(QPointer<VideoPlayer> player)
{
    if (player && player->value().playing) {
        auto pause = player->pause();
        co_await std::move(pause);
    }
}

void releasePlayer(std::unique_ptr<VideoPlayer> player)
{
    // Released from the event loop: the player may be in the middle of reporting something.
    if (player) {
        // Cuts every connection from the player's signals, so no slot hears from it between now
        // and its deletion.
        player->disconnect();
        player.release()->deleteLater();
    }
}

} // namespace

QWidget* tapLayer(std::function<void()> onTap, QWidget* parent)
{
    return new TapLayer(std::move(onTap), parent);
}

InlineVideo::InlineVideo(Source source, const QString& label, QWidget* parent)
    : QWidget(parent), m_source(std::move(source)), m_label(label)
{
    setObjectName(QStringLiteral("inlineVideo"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setCursor(Qt::PointingHandCursor);
    m_caption = new QLabel(this);
    m_caption->setObjectName(QStringLiteral("videoCaption"));
    m_caption->setWordWrap(true);
    m_caption->setFont(AppTheme::font(TextStyle::labelSmall));
    m_caption->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_spin = new QTimer(this);
    m_spin->setInterval(16);
    // Each tick adds 8 degrees, so 45 ticks of 16 ms make a full turn in about 0.72 s. Only the
    // panel is repainted, not the caption.
    connect(m_spin, &QTimer::timeout, this, [this] {
        m_spinAngle = (m_spinAngle + 8) % 360;
        update(panelRect());
    });
    // The error colour is read from the theme inside rebuild(), so a theme change needs a new
    // pass.
    connect(&AppTheme::instance(), &AppTheme::changed, this, &InlineVideo::rebuild);
    rebuild();
}

// The slot is given up first, because owners are compared by address and a later widget at the
// same address would pass for this one. The player is deleted from the event loop, after the child
// widgets that were built on it.
InlineVideo::~InlineVideo()
{
    OnePlaying::release(this);
    releasePlayer(std::move(m_controller));
}

double InlineVideo::ratio() const
{
    const double r = m_controller ? m_controller->value().aspectRatio : 0.0;
    return r > 0 ? r : 16.0 / 9.0;
}

// The start panel is 16:9 whatever the video's shape, which is not known yet. A width of 360 gives
// 202.5, rounded to 203.
QRect InlineVideo::panelRect() const
{
    return QRect(0, 0, width(), qRound(width() * 9.0 / 16.0));
}

// Has to add up the same pieces that arrange() stacks, or the parts would not fit the height the
// layout gives.
int InlineVideo::heightForWidth(int w) const
{
    if (m_controller)
        return qRound(w / ratio()) + VideoScrubber::stripHeight + m_controls->heightForWidth(w);
    int h = qRound(w * 9.0 / 16.0);
    if (!m_caption->text().isEmpty())
        h += labelGap + m_caption->heightForWidth(w);
    return h;
}

QSize InlineVideo::sizeHint() const
{
    // Before the first layout the width can be 0, so a width of 360 stands in for it.
    const int w = width() > 0 ? width() : 360;
    return {w, heightForWidth(w)};
}

QCoro::Task<void> InlineVideo::start()
{
    // Taps during loading or after success do nothing. After a failure both conditions are false
    // again, so another tap retries with the old error cleared.
    if (m_starting || m_controller)
        co_return;
    m_starting = true;
    m_error.reset();
    rebuild();
    QPointer<InlineVideo> self(this);

    std::optional<QString> address;
    if (m_source) {
        auto source = m_source();
        address = co_await std::move(source);
    }
    if (!self)
        co_return;
    // No address is not an error: the panel returns to its start button with the label under it.
    if (!address) {
        m_starting = false;
        rebuild();
        co_return;
    }

    std::unique_ptr<VideoPlayer> player = VideoPlayer::create(VideoSource::fromAddress(*address));
    // This result stands when create() gives no player; otherwise initialize() replaces it.
    VideoPlayer::Result result{false, QStringLiteral("there is no video player on this device")};
    if (player) {
        auto initialize = player->initialize();
        result = co_await std::move(initialize);
    }
    // The widget went away during the wait. The player still belongs to this coroutine and not to
    // m_controller, so it has to be released here.
    if (!self) {
        releasePlayer(std::move(player));
        co_return;
    }
    if (!result.ok) {
        releasePlayer(std::move(player));
        m_starting = false;
        m_error = QStringLiteral("Could not play it: ") + result.error;
        rebuild();
        co_return;
    }
    connect(player.get(), &VideoPlayer::changed, this, &InlineVideo::changed);
    m_controller = std::move(player);
    m_starting = false;
    // Comes before rebuild(), which uses m_picture and m_controls as soon as m_controller is set.
    buildPlayerParts();
    rebuild();
    auto started = play();
    co_await std::move(started);
}

QCoro::Task<void> InlineVideo::play()
{
    if (!m_controller)
        co_return;
    QPointer<VideoPlayer> player = m_controller.get();
    const VideoValue value = player->value();
    // A video that finished, or is about to, starts again from its beginning. (Only with a
    // known length: a stream of unknown length would otherwise start over on every resume.)
    if (playerLength(value) && value.position >= value.duration - endMargin) {
        auto rewind = player->seekTo(0us);
        co_await std::move(rewind);
        if (!player)
            co_return;
    }
    // Lets settleAtEnd() act again when this run reaches the end.
    m_settled = false;
    // The slot is taken before playback is requested, so the pause of another video is started
    // first. The action holds only a QPointer and does nothing once the player is gone.
    OnePlaying::take(this, [player] { return pauseIfPlaying(player); });
    auto playing = player->play();
    co_await std::move(playing);
}

// Goes by the state the player reports, not by a flag kept here, so the inline and the full-screen
// buttons agree.
QCoro::Task<void> InlineVideo::toggle()
{
    if (!m_controller)
        co_return;
    if (m_controller->value().playing) {
        auto pause = m_controller->pause();
        co_await std::move(pause);
        co_return;
    }
    auto started = play();
    co_await std::move(started);
}

QCoro::Task<void> InlineVideo::seekBy(double seconds)
{
    if (!m_controller || !m_controller->value().initialized)
        co_return;
    auto seek = seekWithin(*m_controller, seconds);
    co_await std::move(seek);
}

QCoro::Task<void> InlineVideo::fullScreen()
{
    if (!m_controller)
        co_return;
    NavStack* stack = NavStack::of(this);
    if (!stack)
        co_return;
    QPointer<InlineVideo> self(this);
    // The screen only borrows the player; m_controller stays the owner. Its play/pause comes back
    // through toggle(), so the rewind at the end and the one-playing slot apply there as well.
    auto* screen = new FullScreenVideo(m_controller.get(), [self] {
        if (self)
            self->toggle();
    });
    NavRoute* route = stack->pushWidget(screen, {QStringLiteral("video"), {}});
    if (!route)
        co_return;
    // Suspends until the route is popped, which is what makes the returned task finish with the
    // screen.
    auto closed = qCoro(route, &NavRoute::popped);
    co_await std::move(closed);
}

void InlineVideo::changed()
{
    if (!m_controller)
        return;
    settleAtEnd(m_controller->value());
    rebuild();
}

void InlineVideo::settleAtEnd(const VideoValue& value)
{
    // m_settled is raised before pause() and seekTo() are called, so changes they cause do not
    // settle the video a second time.
    if (m_settled || !m_controller || !value.initialized)
        return;
    // Requiring more than endMargin keeps the seek target above 0 and leaves out lengths that are
    // zero or not known.
    if (value.duration > endMargin && !value.playing && value.position >= value.duration) {
        // A finished video rests paused on a frame just before its end; the next play starts
        // it from the beginning.
        m_settled = true;
        m_controller->pause();
        m_controller->seekTo(value.duration - endMargin);
    }
}

void InlineVideo::buildPlayerParts()
{
    VideoPlayer* player = m_controller.get();
    m_picture = new VideoPicture(player, this);
    m_picture->setTopRadius(radius);
    QPointer<InlineVideo> self(this);
    // Created after the picture, and so stacked above it, which lets it receive the clicks.
    m_tapLayer = tapLayer([self] {
        if (self)
            self->toggle();
    }, this);
    m_scrubber = new VideoScrubber(player, this);
    VideoControls::Actions actions;
    actions.onToggle = [self] {
        if (self)
            self->toggle();
    };
    actions.onMute = [self] {
        if (self && self->m_controller)
            self->m_controller->setVolume(self->m_controller->value().volume == 0 ? 1.0 : 0.0);
    };
    actions.onBack = [self] {
        if (self)
            self->seekBy(-5);
    };
    actions.onForward = [self] {
        if (self)
            self->seekBy(5);
    };
    actions.onFullScreen = [self] {
        if (self)
            self->fullScreen();
    };
    m_controls = new VideoControls(actions, this);
    m_caption->hide();
    // From here on the hand cursor belongs to the tap layer only, not to the whole control.
    setCursor(Qt::ArrowCursor);
    // Children added to a widget that is already visible stay hidden until they are shown
    // explicitly.
    for (QWidget* part : {static_cast<QWidget*>(m_picture), m_tapLayer, static_cast<QWidget*>(m_scrubber),
                          static_cast<QWidget*>(m_controls)})
        part->show();
}

void InlineVideo::rebuild()
{
    if (m_controller) {
        const VideoValue& v = m_controller->value();
        m_picture->setPlaySymbol(!v.playing);
        m_controls->setState(v.playing, v.volume == 0, videoTimes(v));
    } else {
        // An error takes the place of the label until the next start() clears it.
        const QString text = m_error.value_or(m_label);
        QPalette palette = m_caption->palette();
        palette.setColor(QPalette::WindowText,
                         m_error ? errorColor() : this->palette().color(QPalette::WindowText));
        m_caption->setPalette(palette);
        m_caption->setText(text);
        m_caption->setVisible(!text.isEmpty());
        if (m_starting)
            m_spin->start();
        else
            m_spin->stop();
    }
    // The height changes with the start (the player's parts replace the panel), the text under
    // the panel and the picture's shape; whoever places this control is told.
    const int wanted = heightForWidth(width());
    // rebuild() runs on every player change, so the layout is told only when the height really
    // differs. The initial -1 makes the first pass count as a change.
    if (wanted != m_wantedHeight) {
        m_wantedHeight = wanted;
        updateGeometry();
    }
    arrange();
    update();
}

QColor InlineVideo::errorColor() const
{
    return m_errorColor.value_or(AppTheme::scheme().error);
}

void InlineVideo::setErrorColor(const QColor& color)
{
    m_errorColor = color;
    rebuild();
}

void InlineVideo::arrange()
{
    const int w = width();
    if (m_controller) {
        const int pictureHeight = qRound(w / ratio());
        m_picture->setGeometry(0, 0, w, pictureHeight);
        m_tapLayer->setGeometry(0, 0, w, pictureHeight);
        m_scrubber->setGeometry(0, pictureHeight, w, VideoScrubber::stripHeight);
        m_controls->setGeometry(0, pictureHeight + VideoScrubber::stripHeight, w, m_controls->heightForWidth(w));
        return;
    }
    const QRect panel = panelRect();
    // QRect::bottom() is the last row inside the panel, hence the 1. At width 360 the panel is 203
    // high, bottom() is 202 and the caption starts at 207.
    m_caption->setGeometry(0, panel.bottom() + 1 + labelGap, w, m_caption->heightForWidth(w));
}

void InlineVideo::resizeEvent(QResizeEvent*)
{
    arrange();
}

void InlineVideo::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    if (m_controller) {
        painter.setBrush(Qt::black);
        // Uses the height of the parts and not height(), so extra space from the layout is not
        // painted black.
        painter.drawRoundedRect(QRectF(0, 0, width(), heightForWidth(width())), radius, radius);
        return;
    }
    const QRectF panel = panelRect();
    painter.setBrush(panelColor);
    painter.drawRoundedRect(panel, radius, radius);
    const QRectF symbol(panel.center() - QPointF(symbolSize / 2.0, symbolSize / 2.0), QSizeF(symbolSize, symbolSize));
    if (m_starting) {
        QPen pen(Qt::white, 4);
        pen.setCapStyle(Qt::RoundCap);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        // Insetting the 56 px square by 12 on each side leaves a ring 32 px across.
        const QRectF ring = symbol.adjusted(12, 12, -12, -12);
        // Qt counts arc angles in sixteenths of a degree, counter-clockwise. The negative start
        // makes the ring turn clockwise, and the 270 degree span leaves a quarter open.
        painter.drawArc(ring, -m_spinAngle * 16, 270 * 16);
    } else {
        AppTheme::drawIcon(painter, symbol, QStringLiteral("play_circle"), Qt::white);
    }
}

void InlineVideo::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_controller && event->button() == Qt::LeftButton && panelRect().contains(event->position().toPoint())) {
        // QCoro runs the coroutine at once up to its first wait, and it carries on although the
        // returned task is dropped.
        start();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

} // namespace zedaz
