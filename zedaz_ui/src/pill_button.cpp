#include "pill_button.h"

#include <QFocusEvent>
#include <QPainter>
#include <QPainterPath>

namespace zedaz {

namespace {

PillButton::Look defaultLook(PillButton::Kind kind)
{
    PillButton::Look look;
    look.padding = kind == PillButton::Kind::text ? 12 : 24;
    return look;
}

} // namespace

PillButton::PillButton(const QString& text, Kind kind, QWidget* parent)
    : HoverButton(parent)
    , m_kind(kind)
    , m_look(defaultLook(kind))
{
    setText(text);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    connect(&AppTheme::instance(), &AppTheme::changed, this, qOverload<>(&QWidget::update));
}

void PillButton::setLook(const Look& look)
{
    m_look = look;
    updateGeometry();
    update();
}

void PillButton::setRoles(std::optional<Role> background, std::optional<Role> foreground)
{
    m_background = background;
    m_foreground = foreground;
    update();
}

void PillButton::setForeground(const std::optional<QColor>& color)
{
    m_literalForeground = color;
    update();
}

QFont PillButton::labelFont() const
{
    return AppTheme::font(TextStyle::labelLarge, m_look.weight);
}

QSize PillButton::sizeHint() const
{
    const QFontMetrics metrics(labelFont());
    return {metrics.horizontalAdvance(text()) + 2 * m_look.padding, qMax(m_look.minHeight, metrics.height() + 16)};
}

QSize PillButton::minimumSizeHint() const
{
    return {2 * m_look.padding, sizeHint().height()};
}

void PillButton::paintEvent(QPaintEvent*)
{
    const ColorScheme& s = AppTheme::scheme();
    QColor background = Qt::transparent;
    QColor foreground = s.primary;
    switch (m_kind) {
    case Kind::text:
        break;
    case Kind::filled:
        background = s.primary;
        foreground = s.onPrimary;
        break;
    case Kind::outlined:
        break;
    case Kind::raised:
        background = s.surfaceContainerLow;
        break;
    }
    if (m_look.background)
        background = s.*(*m_look.background);
    if (m_look.foreground)
        foreground = s.*(*m_look.foreground);
    if (m_background)
        background = s.*(*m_background);
    if (m_foreground)
        foreground = s.*(*m_foreground);
    if (m_literalForeground)
        foreground = *m_literalForeground;

    if (!isEnabled()) {
        if (background.alpha() > 0) {
            background = s.onSurface;
            background.setAlphaF(0.12);
        }
        foreground = s.onSurface;
        foreground.setAlphaF(0.38);
    }

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = box.height() / 2;
    QPainterPath shape;
    shape.addRoundedRect(box, radius, radius);
    painter.fillPath(shape, background);
    if (isEnabled() && (hovered() || isDown() || keyboardFocus())) {
        QColor layer = foreground;
        layer.setAlphaF(isDown() ? 0.12 : keyboardFocus() ? 0.10 : 0.08);
        painter.fillPath(shape, layer);
    }
    if (m_kind == Kind::outlined) {
        painter.setPen(QPen(isEnabled() ? s.outline : foreground, 1));
        painter.drawPath(shape);
    }
    painter.setPen(foreground);
    painter.setFont(labelFont());
    const QRect textBox = rect().adjusted(m_look.padding, 0, -m_look.padding, 0);
    painter.drawText(textBox, Qt::AlignCenter,
                     painter.fontMetrics().elidedText(text(), Qt::ElideRight, textBox.width()));
}

} // namespace zedaz
