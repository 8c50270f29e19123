/*
 * Paints a preset button as a pill and sizes it to its label. One font from pillFont() serves both
 * sizeHint() and paintEvent(), so the width measured is the width the text takes.
 */
#include "sound_pill.h"

#include "theme.h"

#include <QPainter>
#include <QPainterPath>

namespace zedaz {

namespace {

constexpr int pillPadding = 12;

QFont pillFont()
{
    QFont font = AppTheme::font(TextStyle::labelMedium, 600);
    font.setPixelSize(12);
    return font;
}

} // namespace

SoundPill::SoundPill(const QString& label, QWidget* parent)
    : HoverButton(parent)
{
    setText(label);
    setAccessibleName(label);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize SoundPill::sizeHint() const
{
    // A label 50 pixels wide gives a pill of 50 + 2 * 12 = 74 pixels.
    return {QFontMetrics(pillFont()).horizontalAdvance(text()) + 2 * pillPadding, height};
}

void SoundPill::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    QPainterPath pill;
    pill.addRoundedRect(box, box.height() / 2, box.height() / 2);
    qreal fill = 0.2;
    // Pressed is tested first, because a button held by the mouse is usually hovered as well.
    if (isDown())
        fill = 0.34;
    else if (hovered() || keyboardFocus())
        fill = 0.28;
    painter.fillPath(pill, AppTheme::withAlpha(Qt::white, fill));
    painter.setFont(pillFont());
    painter.setPen(Qt::white);
    painter.drawText(box, Qt::AlignCenter, text());
}

} // namespace zedaz
