/*
 * Draws icon glyphs filled with a gradient, either alone or inside a ringed, glowing circle. Both
 * widgets fix their size from the icon size at construction, so later setters need only a repaint.
 * They share paintGlyph(), which builds the coloured glyph in an image of its own before drawing
 * it on the widget.
 */
#include "neon_icon.h"

#include "soft_shadow.h"
#include "theme.h"
#include "zedaz_colors.h"

#include <QImage>
#include <QPainter>

namespace zedaz {

NeonIcon::NeonIcon(const QString& icon, qreal size, QWidget* parent) : QWidget(parent), m_icon(icon), m_size(size)
{
    setFixedSize(sizeHint());
    setAttribute(Qt::WA_TranslucentBackground);
}

void NeonIcon::setIcon(const QString& icon)
{
    m_icon = icon;
    update();
}

QSize NeonIcon::sizeHint() const { return QSize(qCeil(m_size), qCeil(m_size)); }

void NeonIcon::paintGlyph(QPainter& painter, const QRectF& box, const QString& icon)
{
    // The glyph in white is the mask; the gradient painted source-in shows only through it.
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // Sized in physical pixels to stay sharp: a 19-pixel box at a ratio of 2 gives a 38 by 38
    // image. The separate image also confines the source-in step to the glyph, leaving what is
    // already on the target untouched.
    QImage glyph((box.size() * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    glyph.setDevicePixelRatio(dpr);
    glyph.fill(Qt::transparent);
    {
        QPainter p(&glyph);
        p.setRenderHint(QPainter::TextAntialiasing);
        const QRectF local(QPointF(0, 0), box.size());
        AppTheme::drawIcon(p, local, icon, Qt::white);
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(local, ZedazColors::soft(1.0));
    }
    painter.drawImage(box.topLeft(), glyph);
}

void NeonIcon::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paintGlyph(p, QRectF(0, 0, m_size, m_size), m_icon);
}

ZedazBadge::ZedazBadge(const QString& icon, qreal size, QWidget* parent)
    : QWidget(parent), m_icon(icon), m_size(size)
{
    setFixedSize(sizeHint());
    setAttribute(Qt::WA_TranslucentBackground);
    // The inner disc and the alert dot take scheme colours, so a theme change needs a repaint.
    connect(&AppTheme::instance(), &AppTheme::changed, this, qOverload<>(&QWidget::update));
}

void ZedazBadge::setIcon(const QString& icon)
{
    m_icon = icon;
    update();
}

void ZedazBadge::setAlert(bool alert)
{
    if (m_alert == alert)
        return;
    m_alert = alert;
    update();
}

QSize ZedazBadge::sizeHint() const
{
    // Room for the glow on both sides: a 38-pixel circle gives a 58-pixel widget.
    const int side = qCeil(m_size) + 2 * glowRoom;
    return QSize(side, side);
}

void ZedazBadge::paintEvent(QPaintEvent*)
{
    const ColorScheme& s = AppTheme::scheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF circle(glowRoom, glowRoom, m_size, m_size);
    paintSoftShadow(p, circle, m_size / 2, AppTheme::withAlpha(QColor::fromRgba(ZedazColors::pinkAccent), 0.22), 10);
    p.setPen(Qt::NoPen);
    p.setBrush(ZedazColors::soft(0.85));
    p.drawEllipse(circle);
    p.setBrush(s.surfaceContainerLowest);
    // Covers all but the outer 1.4 pixels of the gradient disc, which leaves the ring.
    p.drawEllipse(circle.adjusted(1.4, 1.4, -1.4, -1.4));
    const qreal glyph = 19;
    NeonIcon::paintGlyph(p, QRectF(circle.center() - QPointF(glyph / 2, glyph / 2), QSizeF(glyph, glyph)), m_icon);
    if (m_alert) {
        p.setBrush(s.error);
        // Reaches one pixel past the circle's top and right bounds, into the glow's room. For a
        // 38-pixel circle, spanning 10 to 48, the dot covers 37 to 49 across and 9 to 21 down.
        p.drawEllipse(QRectF(circle.right() - 12 + 1, circle.top() - 1, 12, 12));
    }
}

} // namespace zedaz
