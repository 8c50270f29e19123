/*
 * Paints a card in three layers, shadow, rim and face, and lays an optional child over the face.
 * Colours are read from the theme at each paint, so a theme change needs only a repaint.
 */
#include "zedaz_bevel.h"

#include "soft_shadow.h"
#include "theme.h"
#include "zedaz_colors.h"

#include <QPainter>
#include <QVBoxLayout>

namespace zedaz {

ZedazBevel::ZedazBevel(QWidget* child, qreal radius, QWidget* parent) : QWidget(parent), m_child(child), m_radius(radius)
{
    setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QVBoxLayout(this);
    // The extra pixel on each side keeps the child off the rim, giving margins of 7, 3, 7 and 11.
    layout->setContentsMargins(shadowRoom + QMargins(1, 1, 1, 1));
    layout->setSpacing(0);
    if (child)
        layout->addWidget(child);
    connect(&AppTheme::instance(), &AppTheme::changed, this, qOverload<>(&QWidget::update));
}

QRectF ZedazBevel::cardRect() const
{
    return QRectF(rect()).marginsRemoved(QMarginsF(shadowRoom));
}

void ZedazBevel::paintEvent(QPaintEvent*)
{
    const ColorScheme& s = AppTheme::scheme();
    const bool dark = s.dark;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF card = cardRect();
    paintSoftShadow(p, card, m_radius, AppTheme::withAlpha(Qt::black, dark ? 0.5 : 0.12), 10, QPointF(0, 4));

    p.setPen(Qt::NoPen);
    p.setBrush(ZedazColors::soft(0.24));
    p.drawRoundedRect(card, m_radius, m_radius);

    const QColor base = s.surfaceContainerLow;
    // One pixel smaller on each side than the gradient below, which stays visible as the rim.
    const QRectF face = card.adjusted(1, 1, -1, -1);
    QLinearGradient light(face.topLeft(), face.bottomLeft());
    light.setColorAt(0.0, AppTheme::blend(AppTheme::withAlpha(Qt::white, dark ? 0.06 : 0.75), base));
    light.setColorAt(0.35, base);
    light.setColorAt(1.0, AppTheme::blend(AppTheme::withAlpha(Qt::black, dark ? 0.12 : 0.03), base));
    p.setBrush(light);
    // The radius shrinks with the inset, so the rim keeps an even width round the corners.
    p.drawRoundedRect(face, m_radius - 1, m_radius - 1);
}

} // namespace zedaz
