/*
 * Draws a round chevron at an angle given by a turn value between 0 and 1. setOpen records the
 * goal and starts the animation, whose valueChanged writes each step into the turn and asks for a
 * repaint. Painting reads the turn alone, so isOpen already tells the new state while the arrow is
 * still moving.
 */
#include "zedaz_fold_arrow.h"

#include "theme.h"
#include "zedaz_colors.h"

#include <QPainter>

namespace zedaz {

ZedazFoldArrow::ZedazFoldArrow(bool open, qreal size, QWidget* parent)
    : QWidget(parent), m_open(open), m_size(size), m_turn(open ? 1.0 : 0.0)
{
    setFixedSize(sizeHint());
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_animation.setDuration(200);
    m_animation.setEasingCurve(QEasingCurve::InOutCubic);
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_turn = v.toReal();
        update();
    });
    connect(&AppTheme::instance(), &AppTheme::changed, this, qOverload<>(&QWidget::update));
}

void ZedazFoldArrow::setOpen(bool open)
{
    if (open == m_open)
        return;
    m_open = open;
    m_animation.stop();
    // With nobody watching, the turn jumps to its end, and the arrow appears settled when shown.
    if (!isVisible()) {
        m_turn = open ? 1.0 : 0.0;
        update();
        return;
    }
    // Starts at the present turn, so a reversal at 0.4 goes back from 0.4 without a jump.
    m_animation.setStartValue(m_turn);
    m_animation.setEndValue(open ? 1.0 : 0.0);
    m_animation.start();
}

QSize ZedazFoldArrow::sizeHint() const { return QSize(qCeil(m_size), qCeil(m_size)); }

void ZedazFoldArrow::paintEvent(QPaintEvent*)
{
    const ColorScheme& s = AppTheme::scheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The inset of 0.75 is half the pen's width, which keeps the whole ring inside the widget.
    const QRectF circle(0.75, 0.75, m_size - 1.5, m_size - 1.5);
    p.setPen(QPen(AppTheme::withAlpha(QColor::fromRgba(ZedazColors::pinkAccent), 0.6), 1.5));
    p.setBrush(s.surface);
    p.drawEllipse(circle);
    p.translate(m_size / 2, m_size / 2);
    p.rotate(180.0 * m_turn);
    const qreal glyph = 0.7 * m_size;
    AppTheme::drawIcon(p, QRectF(-glyph / 2, -glyph / 2, glyph, glyph), QStringLiteral("expand_more"),
                       s.onSurfaceVariant);
}

} // namespace zedaz
