#include "kit_text.h"

namespace zedaz {

void setInk(QWidget* widget, const QColor& color)
{
    QPalette palette = widget->palette();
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
    QObject::connect(&AppTheme::instance(), &AppTheme::changed, label,
                     [label, role] { setInk(label, AppTheme::scheme().*role); });
    return label;
}

QLabel* kitMessage(const QString& text, QColor ColorScheme::*role, QWidget* parent)
{
    auto* label = kitLabel(QString(), TextStyle::bodyMedium, -1, role, parent);
    label->setTextFormat(Qt::RichText);
    label->setText(QStringLiteral("<div style=\"line-height:140%\">%1</div>")
                       .arg(text.toHtmlEscaped().replace(QLatin1Char('\n'), QLatin1String("<br>"))));
    label->setAccessibleName(text);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    return label;
}

} // namespace zedaz
