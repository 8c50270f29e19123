#include "zedaz_slider.h"

#include "focus_ring.h"
#include "theme.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace zedaz {

namespace {

constexpr qreal inset = 12;    // room for the thumb at both ends
constexpr qreal thumbSide = 20;
constexpr qreal trackHeight = 4;

// The value bubble: a rounded label with a point towards the thumb, drawn on the window so
// it may reach over the controls above the slider.
class ValueBubble : public QWidget {
public:
    static constexpr int pointHeight = 6;

    explicit ValueBubble(QWidget* window) : QWidget(window)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }

    void setText(const QString& text)
    {
        m_text = text;
        const QFontMetrics metrics(AppTheme::font(TextStyle::labelLarge, 600));
        resize(std::max(40, metrics.horizontalAdvance(text) + 24), 32 + pointHeight);
        update();
    }
    QString text() const { return m_text; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const ColorScheme& s = AppTheme::scheme();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF body(0, 0, width(), height() - pointHeight);
        QPainterPath path;
        path.addRoundedRect(body, body.height() / 2, body.height() / 2);
        const qreal mid = width() / 2.0;
        QPainterPath point;
        point.moveTo(mid - pointHeight, body.bottom() - 1);
        point.lineTo(mid, height());
        point.lineTo(mid + pointHeight, body.bottom() - 1);
        point.closeSubpath();
        p.fillPath(path.united(point), s.inverseSurface);
        p.setFont(AppTheme::font(TextStyle::labelLarge, 600));
        p.setPen(s.onInverseSurface);
        p.drawText(body, Qt::AlignCenter, m_text);
    }

private:
    QString m_text;
};

} // namespace

ZedazSlider::ZedazSlider(QWidget* parent) : QAbstractSlider(parent)
{
    setOrientation(Qt::Horizontal);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setTracking(true);
    FocusRing::follow(this, -1);
    connect(&AppTheme::instance(), &AppTheme::changed, this, qOverload<>(&QWidget::update));
}

ZedazSlider::~ZedazSlider()
{
    delete m_bubble;
}

void ZedazSlider::setDivisions(int divisions)
{
    m_divisions = std::max(1, divisions);
    const int one = std::max(1, int(std::lround(step())));
    setSingleStep(one);
    setPageStep(one);
    update();
}

qreal ZedazSlider::step() const
{
    return double(maximum() - minimum()) / m_divisions;
}

int ZedazSlider::snapped(double value) const
{
    if (maximum() <= minimum())
        return minimum();
    const double k = std::round((value - minimum()) / step());
    const double v = minimum() + std::clamp(k, 0.0, double(m_divisions)) * step();
    return std::clamp(int(std::lround(v)), minimum(), maximum());
}

qreal ZedazSlider::thumbX(int value) const
{
    const qreal span = std::max<qreal>(0, width() - 2 * inset);
    const int range = maximum() - minimum();
    const qreal share = range > 0 ? qreal(std::clamp(value, minimum(), maximum()) - minimum()) / range : 0;
    return inset + span * share;
}

int ZedazSlider::valueAt(qreal x) const
{
    const qreal span = std::max<qreal>(1, width() - 2 * inset);
    const qreal share = std::clamp((x - inset) / span, 0.0, 1.0);
    return snapped(minimum() + share * (maximum() - minimum()));
}

void ZedazSlider::userMove(int value)
{
    value = std::clamp(value, minimum(), maximum());
    const bool differs = value != this->value();
    setSliderPosition(value);
    if (m_bubble)
        placeBubble();
    if (differs)
        emit moved(value);
}

void ZedazSlider::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    setSliderDown(true);
    if (!m_label || labelFor(value()).isEmpty()) {
        hideBubble();
    } else if (!m_bubble && window() != this) {
        m_bubble = new ValueBubble(window());
        m_bubble->show();
    }
    userMove(valueAt(event->position().x()));
    placeBubble();
    event->accept();
}

void ZedazSlider::mouseMoveEvent(QMouseEvent* event)
{
    if (!isSliderDown()) {
        event->ignore();
        return;
    }
    userMove(valueAt(event->position().x()));
    event->accept();
}

void ZedazSlider::mouseReleaseEvent(QMouseEvent* event)
{
    if (!isSliderDown() || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    setSliderDown(false);
    hideBubble();
    event->accept();
    emit released();
}

void ZedazSlider::keyPressEvent(QKeyEvent* event)
{
    const int one = std::max(1, int(std::lround(step())));
    int target = value();
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Down:
        target = snapped(value() - one);
        break;
    case Qt::Key_Right:
    case Qt::Key_Up:
        target = snapped(value() + one);
        break;
    case Qt::Key_PageDown:
        target = snapped(value() - one * std::max(1, m_divisions / 10));
        break;
    case Qt::Key_PageUp:
        target = snapped(value() + one * std::max(1, m_divisions / 10));
        break;
    case Qt::Key_Home:
        target = minimum();
        break;
    case Qt::Key_End:
        target = maximum();
        break;
    default:
        QAbstractSlider::keyPressEvent(event);
        return;
    }
    event->accept();
    userMove(target);
}

void ZedazSlider::wheelEvent(QWheelEvent* event)
{
    // One division per notch; a page that scrolls under the pointer keeps scrolling when the
    // slider is not focused.
    if (!hasFocus()) {
        event->ignore();
        return;
    }
    const int notches = event->angleDelta().y() / 120;
    if (notches == 0) {
        event->accept();
        return;
    }
    const int one = std::max(1, int(std::lround(step())));
    userMove(snapped(value() + notches * one));
    event->accept();
}

void ZedazSlider::sliderChange(SliderChange change)
{
    QAbstractSlider::sliderChange(change);
    update();
}

void ZedazSlider::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange && !isEnabled() && isSliderDown()) {
        setSliderDown(false);
        hideBubble();
    }
    QAbstractSlider::changeEvent(event);
}

void ZedazSlider::hideEvent(QHideEvent* event)
{
    hideBubble();
    QAbstractSlider::hideEvent(event);
}

void ZedazSlider::placeBubble()
{
    auto* bubble = static_cast<ValueBubble*>(m_bubble.data());
    if (!bubble)
        return;
    bubble->setText(labelFor(value()));
    const QPoint thumb = mapTo(window(), QPoint(qRound(thumbX(value())), height() / 2));
    bubble->move(thumb.x() - bubble->width() / 2, thumb.y() - int(thumbSide / 2) - 4 - bubble->height());
    bubble->raise();
}

void ZedazSlider::hideBubble()
{
    // The bubble is a child of the window: when the window hides its children, this runs
    // inside its walk over them, so the bubble is hidden now and deleted once that is over.
    if (QWidget* bubble = m_bubble) {
        m_bubble = nullptr;
        bubble->hide();
        bubble->deleteLater();
    }
}

void ZedazSlider::paintEvent(QPaintEvent*)
{
    const ColorScheme& s = AppTheme::scheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool enabled = isEnabled();
    const qreal cy = height() / 2.0;
    const qreal left = inset;
    const qreal right = std::max(left, width() - inset);
    const qreal x = thumbX(value());
    const QColor active = enabled ? s.primary : AppTheme::withAlpha(s.onSurface, 0.38);
    const QColor inactive = enabled ? s.secondaryContainer : AppTheme::withAlpha(s.onSurface, 0.12);

    p.setPen(Qt::NoPen);
    p.setBrush(inactive);
    p.drawRoundedRect(QRectF(left, cy - trackHeight / 2, right - left, trackHeight), 2, 2);
    p.setBrush(active);
    p.drawRoundedRect(QRectF(left, cy - trackHeight / 2, x - left, trackHeight), 2, 2);

    // Tick dots at the divisions, while they stay apart.
    const qreal spacing = (right - left) / m_divisions;
    if (m_divisions > 1 && spacing >= 6) {
        for (int k = 0; k <= m_divisions; ++k) {
            const qreal tx = left + k * spacing;
            const bool onActive = tx <= x;
            p.setBrush(onActive ? AppTheme::withAlpha(enabled ? s.onPrimary : s.onSurface, enabled ? 0.38 : 0.38)
                                : AppTheme::withAlpha(enabled ? s.onSecondaryContainer : s.onSurface, 0.38));
            p.drawEllipse(QPointF(tx, cy), 1, 1);
        }
    }

    if (enabled && (hasFocus() || underMouse() || isSliderDown())) {
        p.setBrush(AppTheme::withAlpha(s.primary, isSliderDown() ? 0.12 : 0.08));
        p.drawEllipse(QPointF(x, cy), 20, 20);
    }
    p.setBrush(enabled ? s.primary : AppTheme::blend(AppTheme::withAlpha(s.onSurface, 0.38), s.surface));
    p.drawEllipse(QPointF(x, cy), thumbSide / 2, thumbSide / 2);
}

} // namespace zedaz
