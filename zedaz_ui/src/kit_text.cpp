/*
 * Builds labels whose font is fixed at creation and whose colour follows the theme. Each factory
 * sets the colour once through setInk() and again on every AppTheme::changed; kitMessage() gets
 * this from kitLabel().
 */
#include "kit_text.h"

#include <QPainter>

namespace zedaz {

void setInk(QWidget* widget, const QColor& color)
{
    QPalette palette = widget->palette();
    // The disabled group is left alone, so a disabled widget does not take this colour.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Active, role, color), palette.setColor(QPalette::Inactive, role, color);
    widget->setPalette(palette);
}

QLabel* kitLabel(const QString& text, TextStyle style, int weight, QColor ColorScheme::*role, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(AppTheme::font(style, weight));
    setInk(label, AppTheme::scheme().*role);
    // The label is the connection's context, so Qt drops the connection when the label is deleted
    // and the lambda never meets a dead pointer.
    QObject::connect(&AppTheme::instance(), &AppTheme::changed, label,
                     [label, role] { setInk(label, AppTheme::scheme().*role); });
    return label;
}

QLabel* kitMessage(const QString& text, QColor ColorScheme::*role, QWidget* parent)
{
    auto* label = kitLabel(QString(), TextStyle::bodyMedium, -1, role, parent);
    label->setTextFormat(Qt::RichText);
    // Escaping comes first, so that markup in the message shows as text while the line breaks put
    // in afterwards still work.
    label->setText(QStringLiteral("<div style=\"line-height:140%\">%1</div>")
                       .arg(text.toHtmlEscaped().replace(QLatin1Char('\n'), QLatin1String("<br>"))));
    // Screen readers get the plain message, not the HTML around it.
    label->setAccessibleName(text);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    return label;
}

// With no minimum width a layout can squeeze the label below its text, which is when the ellipsis
// appears.
QSize ElidedLabel::minimumSizeHint() const
{
    return {0, QLabel::minimumSizeHint().height()};
}

void ElidedLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    painter.setFont(font());
    const QRect box = contentsRect();
    painter.drawText(box, int(alignment()), fontMetrics().elidedText(text(), Qt::ElideRight, box.width()));
}

ElidedLabel* kitElidedLabel(const QString& text, TextStyle style, int weight, QColor ColorScheme::*role, QWidget* parent)
{
    auto* label = new ElidedLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(AppTheme::font(style, weight));
    label->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    // Ignored makes the layout disregard the text's width, so a long text does not widen its row.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setInk(label, AppTheme::scheme().*role);
    QObject::connect(&AppTheme::instance(), &AppTheme::changed, label,
                     [label, role] { setInk(label, AppTheme::scheme().*role); });
    return label;
}

} // namespace zedaz
