/*
 * Paints two magnified views of one point, plus an optional text pill, from the focus, pixmap and
 * hint that callers set. Both setters take the dirty region before and after the change and
 * repaint the union, so the old drawing is erased as the new one appears. Lens and pill positions
 * are not stored: painting and the dirty region both compute them from the focus and the widget's
 * width. Without a focus nothing is painted and the region is empty.
 */
#include "loupe_layer.h"

#include "soft_shadow.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

namespace zedaz {

namespace {

constexpr qreal rimWidth = 2;
constexpr qreal loupeShadowBlur = 8;
constexpr QPointF shadowOffset(0, 3);
constexpr QRgb pillColor = 0xE6202020;
constexpr qreal pillRadius = 16;
constexpr qreal pillPadX = 14;
constexpr qreal pillPadY = 6;

} // namespace

LoupeLayer::LoupeLayer(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("loupeLayer"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
}

QRectF LoupeLayer::sourceRect(const QPointF& focus)
{
    // The side is 230 / 1.5, about 153.3 pixels, which enlarged fills the lens's 230-pixel box
    // exactly.
    const qreal side = lensSize / scale;
    return {focus.x() - side / 2, focus.y() - side / 2, side, side};
}

namespace {

qreal lensLeft(qreal x, qreal width)
{
    // The lens stays inside a window wide enough for it, and is centred in a narrower one.
    if (width >= LoupeLayer::lensSize)
        return std::clamp(x - LoupeLayer::lensSize / 2, 0.0, width - LoupeLayer::lensSize);
    // Kept apart from the clamp because std::clamp needs a lower bound not above the upper one,
    // and at width 200 the upper would be -30. Here that width gives -15, so 15 pixels are cut off
    // on each side.
    return (width - LoupeLayer::lensSize) / 2;
}

} // namespace

QRectF LoupeLayer::upperLens(const QPointF& focus, qreal width)
{
    return {lensLeft(focus.x(), width), focus.y() - gap - lensSize, lensSize, lensSize};
}

QRectF LoupeLayer::lowerLens(const QPointF& focus, qreal width)
{
    return {lensLeft(focus.x(), width), focus.y() + gap, lensSize, lensSize};
}

QFont LoupeLayer::pillFont() const
{
    QFont f = font();
    f.setPixelSize(15);
    f.setBold(true);
    return f;
}

QRectF LoupeLayer::pillRect() const
{
    if (!m_focus || !m_hint)
        return {};
    const QFontMetricsF metrics(pillFont());
    const QSizeF size(std::ceil(metrics.horizontalAdvance(*m_hint)) + 2 * pillPadX,
                      std::ceil(metrics.height()) + 2 * pillPadY);
    const QRectF upper = upperLens(*m_focus, width());
    // The pill sits on the upper lens only when that lens's top is inside the window, so when the
    // focus is at least 300 pixels down (70 + 230). At y = 250 the upper top is -50, and the pill
    // moves to the lower lens at 320.
    const qreal lensTop = upper.top() >= 0 ? upper.top() : lowerLens(*m_focus, width()).top();
    return {(width() - size.width()) / 2, lensTop + lensSize - 32 - 10, size.width(), size.height()};
}

QRegion LoupeLayer::dirtyRegion() const
{
    if (!m_focus)
        return {};
    // Room for the shadow around a lens, 16 + 3 + 2 = 21 pixels on each side. It has to grow with
    // the blur and offset, or edges of the old shadow stay on screen.
    const qreal margin = loupeShadowBlur * 2 + shadowOffset.y() + 2;
    QRegion region;
    region += upperLens(*m_focus, width()).adjusted(-margin, -margin, margin, margin).toAlignedRect();
    region += lowerLens(*m_focus, width()).adjusted(-margin, -margin, margin, margin).toAlignedRect();
    if (m_hint)
        region += pillRect().adjusted(-1, -1, 1, 1).toAlignedRect();
    return region;
}

void LoupeLayer::setFocus(std::optional<QPointF> focus, const QPixmap& picture, const QRectF& pictureRect)
{
    const QRegion before = dirtyRegion();
    m_focus = focus;
    m_picture = focus ? picture : QPixmap();
    m_pictureRect = pictureRect;
    update(before + dirtyRegion());
}

void LoupeLayer::setHint(std::optional<QString> hint)
{
    if (hint == m_hint)
        return;
    const QRegion before = dirtyRegion();
    m_hint = std::move(hint);
    update(before + dirtyRegion());
}

void LoupeLayer::paintEvent(QPaintEvent*)
{
    if (!m_focus)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Both lenses are always drawn, also where one lies outside the window.
    paintLens(painter, upperLens(*m_focus, width()));
    paintLens(painter, lowerLens(*m_focus, width()));
    if (m_hint)
        paintPill(painter);
}

void LoupeLayer::paintLens(QPainter& painter, const QRectF& lens) const
{
    paintSoftShadow(painter, lens, lensSize / 2, QColor(0, 0, 0, 102), loupeShadowBlur, shadowOffset);
    QPainterPath circle;
    circle.addEllipse(lens);
    painter.save();
    painter.setClipPath(circle);
    painter.fillRect(lens, palette().color(QPalette::Window));
    // The finger's point sits at the lens's centre, everything around it 1.5 times as large.
    painter.translate(lens.center());
    painter.scale(scale, scale);
    painter.translate(-*m_focus);
    if (!m_picture.isNull())
        painter.drawPixmap(m_pictureRect, m_picture, QRectF(QPointF(), m_picture.deviceIndependentSize()));
    // The tint uses the lens rectangle in widget coordinates, so the magnifying transform must go
    // first; the circular clip holds until restore().
    painter.resetTransform();
    painter.fillRect(lens, QColor(0, 0, 0, 18));
    painter.restore();
    painter.setPen(QPen(QColor::fromRgba(ringColor), rimWidth));
    painter.setBrush(Qt::NoBrush);
    // Inset by half the pen's width, so the rim's outer edge meets the lens's edge.
    painter.drawEllipse(lens.adjusted(rimWidth / 2, rimWidth / 2, -rimWidth / 2, -rimWidth / 2));
}

void LoupeLayer::paintPill(QPainter& painter) const
{
    const QRectF pill = pillRect();
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(pillColor));
    painter.drawRoundedRect(pill, pillRadius, pillRadius);
    painter.setFont(pillFont());
    painter.setPen(Qt::white);
    painter.drawText(pill, Qt::AlignCenter, *m_hint);
}

} // namespace zedaz
