/*
 * Sizes and paints a text button by hand, from its kind, its optional icon and its state.
 * sizeHint() and paintEvent() share labelFont() and the two icon constants, so the room reserved
 * matches what is drawn; a change to one must be made in the other. Painting goes from back to
 * front: the kind's background or outline, the hover, focus or press tint, then icon and text in
 * one ink.
 */
#include "music_button.h"

#include "music_colors.h"
#include "theme.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace zedaz {

namespace {

constexpr int buttonIconPx = 18;
constexpr int iconGap = 8;

} // namespace

MusicButton::MusicButton(Kind kind, const QString& icon, const QString& text, QWidget* parent)
    : HoverButton(parent), m_kind(kind), m_icon(icon)
{
    setText(text);
    setAccessibleName(text);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void MusicButton::setMinimumHeightHint(int pixels)
{
    m_minHeight = pixels;
    // The size policy is fixed, so the new height takes effect only once the layout is told to ask
    // sizeHint() again.
    updateGeometry();
}

void MusicButton::setInk(const QColor& ink)
{
    m_ink = ink;
    update();
}

QFont MusicButton::labelFont() const
{
    return AppTheme::font(TextStyle::labelLarge, m_kind == Kind::tonal ? 700 : 600);
}

QSize MusicButton::sizeHint() const
{
    const QFontMetrics metrics(labelFont());
    const int padding = m_kind == Kind::text || m_kind == Kind::tonal ? 12 : 24;
    // With an icon, a filled button whose text is 50 pixels wide comes to 50 + 48 + 26 = 124. The
    // height is the larger of the minimum and the text height plus 16: a 20-pixel font gives 36
    // and so stays at 40, a 30-pixel font gives 46.
    int width = metrics.horizontalAdvance(text()) + 2 * padding;
    if (!m_icon.isEmpty())
        width += buttonIconPx + iconGap;
    return {width, qMax(m_minHeight, metrics.height() + 16)};
}

void MusicButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ColorScheme scheme = MusicColors::scheme();
    const QColor orange(MusicColors::orange);
    // The inset of 1 pixel keeps the antialiased outline inside the widget. At a height of 40 the
    // box is 38 high and the radius 19, which makes the ends half circles.
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    const qreal radius = box.height() / 2;
    QPainterPath stadium;
    stadium.addRoundedRect(box, radius, radius);

    QColor ink = orange;
    switch (m_kind) {
    case Kind::filled:
        painter.fillPath(stadium, isEnabled() ? orange : AppTheme::withAlpha(scheme.onSurface, 0.12));
        ink = isEnabled() ? QColor(Qt::white) : AppTheme::withAlpha(scheme.onSurface, 0.38);
        break;
    case Kind::outlined:
        painter.setPen(QPen(isEnabled() ? scheme.outline : AppTheme::withAlpha(scheme.onSurface, 0.12), 1));
        painter.drawPath(stadium);
        break;
    case Kind::text:
        break;
    case Kind::tonal:
        painter.fillPath(stadium, isEnabled() ? scheme.secondaryContainer : AppTheme::withAlpha(scheme.onSurface, 0.12));
        ink = !isEnabled() ? AppTheme::withAlpha(scheme.onSurface, 0.38)
              : scheme.dark ? QColor(Qt::white)
                            : scheme.onSecondaryContainer;
        break;
    }
    // Comes after the switch so that a colour from setInk() replaces the kind's own; a disabled
    // button ignores it and keeps the faded ink.
    if (isEnabled() && m_ink.isValid())
        ink = m_ink;
    if (!isEnabled() && m_kind != Kind::filled)
        ink = AppTheme::withAlpha(scheme.onSurface, 0.38);
    // Painted in the final ink and before the label, so the tint matches the text and does not
    // cover it.
    if (isEnabled() && (hovered() || isDown() || hasFocus()))
        painter.fillPath(stadium, AppTheme::withAlpha(ink, isDown() ? 0.12 : 0.08));

    const QFont font = labelFont();
    const QFontMetrics metrics(font);
    const int textWidth = metrics.horizontalAdvance(text());
    const int content = textWidth + (m_icon.isEmpty() ? 0 : buttonIconPx + iconGap);
    // Icon, gap and text are centred as one group; dividing by 2.0 keeps the half pixel when the
    // spare width is odd.
    qreal x = (width() - content) / 2.0;
    if (!m_icon.isEmpty()) {
        AppTheme::drawIcon(painter, QRectF(x, (height() - buttonIconPx) / 2.0, buttonIconPx, buttonIconPx), m_icon, ink);
        x += buttonIconPx + iconGap;
    }
    painter.setFont(font);
    painter.setPen(ink);
    painter.drawText(QRectF(x, 0, textWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

} // namespace zedaz
