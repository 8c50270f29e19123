/*
 * Turns mouse positions into millisecond positions on a track and paints the result. The mouse
 * handlers convert x with valueAt() and feed dragStart(), dragUpdate() and dragEnd(), which must
 * come in that order because an update or end without a start is ignored. While m_drag holds a
 * value it overrides the player's own position in what is painted. Changes reported by the player
 * arrive in refresh(), which repaints and switches the timer of the endless bar.
 */
#include "video_scrubber.h"

#include "video_clock.h"
#include "video_player.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include <cmath>

namespace zedaz {

namespace {

// The padding equals the halo radius, so the halo still fits inside the widget when the thumb
// stands at either end of the track.
constexpr qreal sidePadding = 16;
constexpr qreal trackHeight = 4;
constexpr qreal thumbRadius = 8;
constexpr qreal haloRadius = 16;
const QColor red(0xFFF44336);

QColor white(qreal alpha)
{
    QColor c(Qt::white);
    c.setAlphaF(alpha);
    return c;
}

} // namespace

VideoScrubber::VideoScrubber(VideoPlayer* player, QWidget* parent)
    : QWidget(parent), m_player(player), m_running(new QTimer(this))
{
    setObjectName(QStringLiteral("videoScrubber"));
    setFixedHeight(stripHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_running->setInterval(30);
    connect(m_running, &QTimer::timeout, this, [this] {
        // One step of 0.02 every 30 ms makes 50 steps, or 1.5 s, for one run across the track.
        m_phase = std::fmod(m_phase + 0.02, 1.0);
        update();
    });
    if (player)
        connect(player, &VideoPlayer::changed, this, &VideoScrubber::refresh);
    refresh();
}

bool VideoScrubber::endless() const
{
    return m_player && m_player->value().initialized && !playerLength(m_player->value());
}

// Takes the larger of length and position, so a position of 60200 in a video of 60000 still lies
// on the track. It never returns less than 1, which lets paintEvent() divide by it.
double VideoScrubber::maximum() const
{
    if (!m_player)
        return 1;
    const VideoValue& v = m_player->value();
    const double length = double(std::chrono::duration_cast<std::chrono::milliseconds>(v.duration).count());
    const double position = double(std::chrono::duration_cast<std::chrono::milliseconds>(v.position).count());
    const double most = std::max(length, position);
    return most > 0 ? most : 1;
}

bool VideoScrubber::draggable() const
{
    if (!m_player || endless())
        return false;
    const VideoValue& v = m_player->value();
    return std::max(v.duration, v.position) >= std::chrono::milliseconds(1);
}

double VideoScrubber::shownValue() const
{
    double value = m_drag.value_or(
        m_player ? double(std::chrono::duration_cast<std::chrono::milliseconds>(m_player->value().position).count()) : 0.0);
    return std::clamp(value, 0.0, maximum());
}

void VideoScrubber::dragStart(double value)
{
    if (!draggable())
        return;
    m_drag = value;
    update();
}

void VideoScrubber::dragUpdate(double value)
{
    if (!m_drag)
        return;
    m_drag = value;
    update();
    const auto now = m_clock();
    // The comparison is strict and m_lastSeek outlives a drag: after a seek at 0 ms, updates at
    // 100 and 150 ms only move the thumb, and one at 160 ms seeks again.
    if (!m_lastSeek || now - *m_lastSeek > seekInterval)
        seek(value);
}

void VideoScrubber::dragEnd(double value)
{
    if (!m_drag)
        return;
    // Seeks whatever the time since the last one, so the final position is not lost to the
    // spacing. The drag is cleared afterwards, which keeps the thumb at the dragged value during
    // the call.
    seek(value);
    m_drag.reset();
    update();
}

void VideoScrubber::seek(double value)
{
    const qint64 ms = std::llround(value);
    m_lastSeek = m_clock();
    if (m_player) {
        // Not awaited: the player reports where it went through its value.
        m_player->seekTo(std::chrono::milliseconds(ms));
    }
    Q_EMIT seeked(ms);
}

void VideoScrubber::refresh()
{
    // endless() is false without a player, so the pointer is only followed when it is set.
    const bool run = endless() && m_player->value().playing;
    // Starting a QTimer that already runs restarts its interval, so frequent player changes could
    // keep putting off the next tick.
    if (run != m_running->isActive()) {
        if (run)
            m_running->start();
        else
            m_running->stop();
    }
    update();
}

QRectF VideoScrubber::track() const
{
    return QRectF(sidePadding, (height() - trackHeight) / 2, std::max<qreal>(0, width() - 2 * sidePadding), trackHeight);
}

double VideoScrubber::valueAt(qreal x) const
{
    // With a width of 360 the track starts at 16 and is 328 wide, so x = 180 gives half of the
    // maximum. Positions beyond the ends are clamped.
    const QRectF t = track();
    if (t.width() <= 0)
        return 0;
    return std::clamp((x - t.left()) / t.width(), 0.0, 1.0) * maximum();
}

void VideoScrubber::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !draggable())
        return QWidget::mousePressEvent(event);
    dragStart(valueAt(event->position().x()));
}

void VideoScrubber::mouseMoveEvent(QMouseEvent* event)
{
    if (m_drag)
        dragUpdate(valueAt(event->position().x()));
}

void VideoScrubber::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && m_drag)
        dragEnd(valueAt(event->position().x()));
}

void VideoScrubber::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF t = track();
    painter.setPen(Qt::NoPen);
    if (endless()) {
        painter.fillRect(t, white(0.24));
        if (m_running->isActive()) {
            // A third of the track that runs across it again and again.
            const qreal span = t.width() / 3;
            // Phase 0 puts the piece just left of the track and phase 1 would put it just past the
            // right end. On a track from 16 to 316 the left edge runs from -84 towards 316, and
            // the intersection cuts off what sticks out.
            const qreal left = t.left() - span + m_phase * (t.width() + span);
            painter.fillRect(QRectF(left, t.top(), span, t.height()).intersected(t), red);
        }
        return;
    }
    const qreal fraction = shownValue() / maximum();
    const qreal x = t.left() + fraction * t.width();
    painter.setBrush(white(0.24));
    painter.drawRoundedRect(t, trackHeight / 2, trackHeight / 2);
    painter.setBrush(red);
    painter.drawRoundedRect(QRectF(t.left(), t.top(), x - t.left(), t.height()), trackHeight / 2, trackHeight / 2);
    const QPointF centre(x, t.center().y());
    if (m_drag) {
        painter.setBrush(white(0.2));
        painter.drawEllipse(centre, haloRadius, haloRadius);
    }
    painter.setBrush(Qt::white);
    painter.drawEllipse(centre, thumbRadius, thumbRadius);
}

} // namespace zedaz
