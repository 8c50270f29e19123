#include "setting_card_parts.h"

#include "zedaz_fold_card.h"
#include "zedaz_panel.h"

#include <QVBoxLayout>
#include <QWidget>

#include <cmath>

namespace zedaz {

QWidget* settingColumn(QWidget* parent, int spacing, QVBoxLayout** layout)
{
    auto* w = new QWidget(parent);
    auto* l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(spacing);
    *layout = l;
    return w;
}

void holdSettingCard(QWidget* owner, QWidget* card)
{
    auto* outer = new QVBoxLayout(owner);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(card);
}

void setFoldSummary(ZedazFoldCard* card, const QString& summary)
{
    if (card->panel()->subtitle() != summary)
        card->setSubtitle(summary);
}

QString frequencyText(int hertz)
{
    if (hertz < 1000)
        return QString::number(hertz) + QStringLiteral(" Hz");
    const QString kilo = hertz % 1000 == 0 ? QString::number(hertz / 1000) : QString::number(hertz / 1000.0, 'f', 1);
    return kilo + QStringLiteral(" kHz");
}

QString decibelsText(int mb, int decimals)
{
    const double db = mb / 100.0;
    if (decimals == 0) {
        const long whole = std::lround(db); // halves away from zero
        return QString::number(whole == 0 ? 0 : whole);
    }
    QString text = QString::number(db, 'f', decimals);
    if (text.startsWith(u'-') && text.mid(1).remove(u'0').remove(u'.').isEmpty())
        text.remove(0, 1);
    return text;
}

} // namespace zedaz
