#include "seek_bar.h"

#include "clock_text.h"
#include "focus_ring.h"
#include "music_player.h"
#include "theme.h"

#include <QHBoxLayout>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace zedaz {

namespace {

constexpr qreal thumbRadius = 9;
constexpr qreal trackHeight = 4;

QLabel* clockLabel(QWidget* parent, Qt::Alignment alignment)
{
    auto* label = new QLabel(QStringLiteral("0:00"), parent);
    label->setFont(AppTheme::font(TextStyle::labelSmall, 600));
    label->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    label->setAlignment(alignment | Qt::AlignVCenter);
    // Wide enough for "000:00", so the slider keeps its length while the text changes.
    label->setFixedWidth(label->fontMetrics().horizontalAdvance(QStringLiteral("000:00")));
    return label;
}

void setTextIfChanged(QLabel* label, const QString& text)
{
    if (label->text() != text)
        label->setText(text);
}

} // namespace

Seek::Seek(MusicPlayer& music, QWidget* parent)
    : QWidget(parent), m_music(music)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(8);
    m_position = clockLabel(this, Qt::AlignLeft);
    m_slider = new SeekSlider(this);
    m_length = clockLabel(this, Qt::AlignRight);
    row->addWidget(m_position);
    row->addWidget(m_slider, 1);
    row->addWidget(m_length);
    refresh();
    for (const auto changed : {&MusicPlayer::queueChanged, &MusicPlayer::playbackChanged})
        connect(&m_music, changed, this, &Seek::refresh);
    connect(&m_music, &MusicPlayer::positionChanged, this, &Seek::refresh);
    connect(m_slider, &SeekSlider::moved, this, &Seek::seekTo);
}

void Seek::refresh()
{
    const qint64 length = m_music.playback().duration().count();
    const qint64 position = m_music.playback().position().count();
    setTextIfChanged(m_position, clockText(position));
    setTextIfChanged(m_length, clockText(length));
    if (length > 0) {
        m_slider->setEnabled(true);
        m_slider->setRange(int(qMin<qint64>(length, std::numeric_limits<int>::max())));
        // A drag in progress owns the thumb; the service's position catches up with it.
        if (!m_slider->isDragging())
            m_slider->setValue(int(qBound<qint64>(0, position, length)));
    } else {
        m_slider->setRange(1);
        m_slider->setValue(0);
        m_slider->setEnabled(false);
    }
}

void Seek::seekTo(int ms)
{
    m_music.seek(std::chrono::milliseconds(ms));
}

SeekSlider::SeekSlider(QWidget* parent)
    : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(28);
    setAccessibleName(QStringLiteral("Position"));
}

void SeekSlider::setRange(int maximum)
{
    maximum = qMax(1, maximum);
    if (maximum == m_maximum)
        return;
    m_maximum = maximum;
    m_value = qBound(0, m_value, m_maximum);
    update();
}

void SeekSlider::setValue(int value)
{
    value = qBound(0, value, m_maximum);
    if (value == m_value)
        return;
    // Only the part between the old and the new thumb changes.
    const qreal from = thumbX(m_value);
    const qreal to = thumbX(value);
    m_value = value;
    const qreal left = qMin(from, to) - thumbRadius - 2;
    const qreal right = qMax(from, to) + thumbRadius + 2;
    update(QRectF(left, 0, right - left, height()).toAlignedRect());
}

QRectF SeekSlider::track() const
{
    return QRectF(thumbRadius, (height() - trackHeight) / 2.0, qMax(0.0, width() - 2 * thumbRadius), trackHeight);
}

qreal SeekSlider::thumbX(int value) const
{
    const QRectF t = track();
    return t.left() + t.width() * (qreal(value) / m_maximum);
}

int SeekSlider::valueAt(qreal x) const
{
    const QRectF t = track();
    if (t.width() <= 0)
        return 0;
    const qreal fraction = qBound(0.0, (x - t.left()) / t.width(), 1.0);
    return int(std::lround(fraction * m_maximum));
}

void SeekSlider::moveTo(int value)
{
    value = qBound(0, value, m_maximum);
    if (value == m_value)
        return;
    setValue(value);
    emit moved(value);
}

void SeekSlider::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(0.5);
    const QRectF t = track();
    const qreal x = isEnabled() ? thumbX(m_value) : t.left();
    QPainterPath rest;
    rest.addRoundedRect(t, trackHeight / 2, trackHeight / 2);
    painter.fillPath(rest, AppTheme::withAlpha(Qt::white, 0.3));
    QPainterPath played;
    played.addRoundedRect(QRectF(t.left(), t.top(), x - t.left(), t.height()), trackHeight / 2, trackHeight / 2);
    painter.fillPath(played, Qt::white);
    if (hasFocus() || m_dragging) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(AppTheme::withAlpha(Qt::white, 0.2));
        painter.drawEllipse(QPointF(x, t.center().y()), thumbRadius + 4, thumbRadius + 4);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawEllipse(QPointF(x, t.center().y()), thumbRadius, thumbRadius);
    if (hasFocus() && m_keyboardFocus) {
        const qreal ring = qMin<qreal>(thumbRadius + 5, height() / 2.0);
        FocusRing::paint(painter, QRectF(x - ring, t.center().y() - ring, 2 * ring, 2 * ring), ring);
    }
}

void SeekSlider::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    m_keyboardFocus = FocusRing::shows(event->reason());
    update();
}

void SeekSlider::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    update();
}

void SeekSlider::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !isEnabled()) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_dragging = true;
    moveTo(valueAt(event->position().x()));
    update();
}

void SeekSlider::mouseMoveEvent(QMouseEvent* event)
{
    if (m_dragging)
        moveTo(valueAt(event->position().x()));
}

void SeekSlider::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_dragging || event->button() != Qt::LeftButton)
        return;
    moveTo(valueAt(event->position().x()));
    m_dragging = false;
    update();
}

void SeekSlider::keyPressEvent(QKeyEvent* event)
{
    const int step = 5000;
    switch (event->key()) {
    case Qt::Key_Left: moveTo(m_value - step); break;
    case Qt::Key_Right: moveTo(m_value + step); break;
    case Qt::Key_Home: moveTo(0); break;
    case Qt::Key_End: moveTo(m_maximum); break;
    default: QWidget::keyPressEvent(event); return;
    }
}

void SeekSlider::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange) {
        m_dragging = false;
        update();
    }
    QWidget::changeEvent(event);
}

} // namespace zedaz
