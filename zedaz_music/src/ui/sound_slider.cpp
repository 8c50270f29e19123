/*
 * Paints a slider by hand and turns mouse positions into values. thumbCentre() and valueAt() are
 * inverse mappings over the same track(), so the thumb lands where the pointer is. Mouse events
 * only set the slider position; QAbstractSlider then reports the change to sliderChange(), which
 * repaints and moves the drag label. That label is a separate widget on the window, made at the
 * first drag that needs it and hidden at release.
 */
#include "sound_slider.h"

#include "focus_ring.h"
#include "music_colors.h"
#include "theme.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>

#include <cmath>

namespace zedaz {

namespace {

// The floating drag label: white text on deep purple, above the thumb.
class DragBubble : public QWidget {
public:
    explicit DragBubble(QWidget* parent) : QWidget(parent)
    {
        // The label floats over other widgets of the window, so the mouse must pass through it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        m_font = AppTheme::font(TextStyle::labelLarge, 700);
    }

    QString text() const { return m_text; }
    void setText(const QString& text)
    {
        m_text = text;
        const QFontMetrics metrics(m_font);
        // Leaves 12 pixels at each side and 6 above and below: text 30 pixels wide gives a bubble
        // 54 wide.
        resize(metrics.horizontalAdvance(text) + 24, metrics.height() + 12);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box(rect());
        QPainterPath pill;
        pill.addRoundedRect(box, box.height() / 2, box.height() / 2);
        painter.fillPath(pill, QColor(MusicColors::deepPurple));
        painter.setFont(m_font);
        painter.setPen(Qt::white);
        painter.drawText(box, Qt::AlignCenter, m_text);
    }

private:
    QFont m_font;
    QString m_text;
};

} // namespace

SoundSlider::SoundSlider(Qt::Orientation orientation, qreal trackPx, QWidget* parent)
    : QAbstractSlider(parent), m_trackPx(trackPx)
{
    setOrientation(orientation);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    // With tracking on, value() follows the thumb during a drag. Painting and the drag label both
    // read value(), so without it they would stand still until release.
    setTracking(true);
    FocusRing::follow(this, -1);
    if (orientation == Qt::Horizontal)
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    else
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
}

SoundSlider::~SoundSlider()
{
    // The bubble is a child of the window, not of the slider, so it would outlive the slider. If
    // the window has deleted it already, the QPointer is null and this does nothing.
    delete m_bubble;
}

QSize SoundSlider::sizeHint() const
{
    const int across = int(2 * thumbRadius + 12);
    return orientation() == Qt::Horizontal ? QSize(200, across) : QSize(across, 120);
}

QSize SoundSlider::minimumSizeHint() const
{
    const int across = int(2 * thumbRadius + 12);
    return orientation() == Qt::Horizontal ? QSize(60, across) : QSize(across, 48);
}

QRectF SoundSlider::track() const
{
    // The track is inset by the thumb's radius at both ends, so the thumb stays inside the widget
    // at either limit. A width of 200 gives a track from 9 to 191; a widget narrower than the
    // thumb gives length 0, not a negative one.
    if (orientation() == Qt::Horizontal)
        return QRectF(thumbRadius, (height() - m_trackPx) / 2.0, qMax(0.0, width() - 2 * thumbRadius), m_trackPx);
    return QRectF((width() - m_trackPx) / 2.0, thumbRadius, m_trackPx, qMax(0.0, height() - 2 * thumbRadius));
}

QPointF SoundSlider::thumbCentre(int value) const
{
    const QRectF t = track();
    const int span = maximum() - minimum();
    // From -12 to 12, the value 6 lies at 18 / 24 = 0.75 of the track. An empty range puts the
    // thumb at the low end instead of dividing by zero.
    const qreal fraction = span > 0 ? qreal(qBound(minimum(), value, maximum()) - minimum()) / span : 0.0;
    if (orientation() == Qt::Horizontal)
        return {t.left() + t.width() * fraction, t.center().y()};
    // Upright: the high end is at the top.
    return {t.center().x(), t.bottom() - t.height() * fraction};
}

int SoundSlider::valueAt(const QPointF& point) const
{
    const QRectF t = track();
    const qreal length = orientation() == Qt::Horizontal ? t.width() : t.height();
    if (length <= 0)
        return minimum();
    const qreal fraction = orientation() == Qt::Horizontal ? (point.x() - t.left()) / length
                                                           : (t.bottom() - point.y()) / length;
    // Points beyond the ends are clamped, so a drag may leave the widget. On a track from 9 to 191
    // with range 0 to 100, x = 100 gives 91 / 182 = 0.5 and so 50.
    return minimum() + int(std::lround(qBound(0.0, fraction, 1.0) * (maximum() - minimum())));
}

QString SoundSlider::shownDragLabel() const
{
    // The cast holds because only placeBubble() sets m_bubble, and it makes a DragBubble.
    return m_bubble && m_bubble->isVisible() ? static_cast<DragBubble*>(m_bubble.data())->text() : QString();
}

void SoundSlider::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(0.5);
    const QRectF t = track();
    const QPointF thumb = thumbCentre(value());
    const qreal round = m_trackPx / 2;
    QPainterPath rest;
    rest.addRoundedRect(t, round, round);
    painter.fillPath(rest, AppTheme::withAlpha(Qt::white, 0.24));
    // The filled part runs from the low end to the thumb's centre: from the left edge, or up from
    // the bottom when upright.
    const QRectF active = orientation() == Qt::Horizontal
                              ? QRectF(t.left(), t.top(), thumb.x() - t.left(), t.height())
                              : QRectF(t.left(), thumb.y(), t.width(), t.bottom() - thumb.y());
    QPainterPath filled;
    filled.addRoundedRect(active, round, round);
    painter.fillPath(filled, QColor(MusicColors::orange));
    painter.setPen(Qt::NoPen);
    if (hasFocus() || isSliderDown()) {
        // The halo's radius is 14, which fits the 15 pixels at each side of the centre that
        // sizeHint() gives across the track.
        painter.setBrush(AppTheme::withAlpha(Qt::white, 0.2));
        painter.drawEllipse(thumb, thumbRadius + 5, thumbRadius + 5);
    }
    painter.setBrush(QColor(0, 0, 0, 50));
    painter.drawEllipse(thumb + QPointF(0, 1), thumbRadius, thumbRadius);
    painter.setBrush(Qt::white);
    painter.drawEllipse(thumb, thumbRadius, thumbRadius);
}

void SoundSlider::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !isEnabled()) {
        event->ignore();
        return;
    }
    event->accept();
    // The slider must be down before it moves, since sliderChange() and placeBubble() show the
    // label only in that state.
    setSliderDown(true);
    setSliderPosition(valueAt(event->position()));
    // A press on the current value changes nothing and so never reaches sliderChange(); this call
    // shows the label then too.
    placeBubble();
    update();
}

void SoundSlider::mouseMoveEvent(QMouseEvent* event)
{
    if (!isSliderDown()) {
        event->ignore();
        return;
    }
    setSliderPosition(valueAt(event->position()));
}

void SoundSlider::mouseReleaseEvent(QMouseEvent* event)
{
    if (!isSliderDown() || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // The last position is taken while the slider is still down; the label is hidden only after
    // that.
    setSliderPosition(valueAt(event->position()));
    setSliderDown(false);
    if (m_bubble)
        m_bubble->hide();
    update();
}

void SoundSlider::wheelEvent(QWheelEvent* event)
{
    if (!hasFocus()) {
        // An ignored wheel event goes on to the parent, so a scroll area around the slider can use
        // it.
        event->ignore();
        return;
    }
    QAbstractSlider::wheelEvent(event);
}

void SoundSlider::sliderChange(SliderChange change)
{
    QAbstractSlider::sliderChange(change);
    if (isSliderDown())
        placeBubble();
    update();
}

void SoundSlider::placeBubble()
{
    if (!m_dragLabel || !isSliderDown() || !window())
        return;
    // The window as parent lets the label reach beyond the slider's own edges. It is made once and
    // reused by later drags.
    if (!m_bubble)
        m_bubble = new DragBubble(window());
    auto* bubble = static_cast<DragBubble*>(m_bubble.data());
    bubble->setText(m_dragLabel(value()));
    const QPointF thumb = thumbCentre(value());
    // The label's bottom centre goes 8 pixels above the thumb's top edge. With the thumb's centre
    // at y = 15 that is 15 - 9 - 8 = -2, just above the slider.
    const QPoint at = mapTo(window(), QPointF(thumb.x(), thumb.y() - thumbRadius - 8).toPoint());
    bubble->move(at.x() - bubble->width() / 2, at.y() - bubble->height());
    bubble->raise();
    bubble->show();
}

} // namespace zedaz
