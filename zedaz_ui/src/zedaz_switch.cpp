/*
 * Paints an on/off switch and slides its thumb between the two ends. The checked state lives in
 * QAbstractButton; m_position only trails it for display. Both ways of changing the state lead to
 * slideTo(), whose animation writes m_position and asks for a repaint.
 */
#include "zedaz_switch.h"

#include "focus_ring.h"
#include "theme.h"

#include <QPainter>

namespace zedaz {

ZedazSwitch::ZedazSwitch(QWidget* parent) : QAbstractButton(parent)
{
    setCheckable(true);
    setAttribute(Qt::WA_Hover);
    setFixedSize(sizeHint());
    // The track fills the box: the ring goes around it, on the parent.
    FocusRing::follow(this, -1, 4);
    m_slide.setDuration(200);
    m_slide.setEasingCurve(QEasingCurve::InOutCubic);
    connect(&m_slide, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_position = v.toReal();
        update();
    });
    connect(&AppTheme::instance(), &AppTheme::changed, this, qOverload<>(&QWidget::update));
}

void ZedazSwitch::checkStateSet()
{
    // Set from code: no slide unless shown.
    slideTo(isChecked());
}

void ZedazSwitch::nextCheckState()
{
    // The base call flips the state, so it must come before isChecked() is read.
    QAbstractButton::nextCheckState();
    slideTo(isChecked());
}

void ZedazSwitch::slideTo(bool on)
{
    m_slide.stop();
    if (!isVisible()) {
        m_position = on ? 1.0 : 0.0;
        update();
        return;
    }
    // Starting from the current position lets a flip in mid-slide turn back without a jump.
    m_slide.setStartValue(m_position);
    m_slide.setEndValue(on ? 1.0 : 0.0);
    m_slide.start();
}

void ZedazSwitch::paintEvent(QPaintEvent*)
{
    const ColorScheme& s = AppTheme::scheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool on = isChecked();
    const bool enabled = isEnabled();
    const QRectF track(1, 1, 50, 30);
    const auto fade = [enabled](QColor c, qreal disabledAlpha) {
        return enabled ? c : AppTheme::withAlpha(c, disabledAlpha);
    };
    if (on) {
        p.setPen(Qt::NoPen);
        p.setBrush(fade(s.primary, 0.12));
    } else {
        p.setPen(QPen(fade(s.outline, 0.12), 2));
        p.setBrush(fade(s.surfaceContainerHighest, 0.12));
    }
    p.drawRoundedRect(track, 15, 15);

    // The thumb grows and travels together: 16 wide at x = 16 when off, 20 at 26 halfway, 24 at 36
    // when on. Pressing adds 4 at any point.
    const qreal thumb = 16 + 8 * m_position + (isDown() ? 4 : 0);
    const qreal cx = 16 + 20 * m_position;
    const QRectF knob(cx - thumb / 2, 16 - thumb / 2, thumb, thumb);
    // The hover disc is painted before the knob so that it shows only around it.
    if (enabled && underMouse()) {
        p.setPen(Qt::NoPen);
        p.setBrush(AppTheme::withAlpha(on ? s.primary : s.onSurface, 0.08));
        p.drawEllipse(QPointF(cx, 16), 20, 20);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(on ? (enabled ? s.onPrimary : s.surface) : fade(s.outline, 0.38));
    p.drawEllipse(knob);
    if (on)
        AppTheme::drawIcon(p, QRectF(cx - 8, 8, 16, 16), QStringLiteral("check"),
                           enabled ? s.onPrimaryContainer : AppTheme::withAlpha(s.onSurface, 0.38));
}

} // namespace zedaz
