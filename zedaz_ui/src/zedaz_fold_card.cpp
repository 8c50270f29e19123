/*
 * Joins a panel to the remembered fold states. A header tap goes through toggle, which moves the
 * panel by way of take and then records the result; a state given by the caller uses take alone
 * and is not stored.
 */
#include "zedaz_fold_card.h"

#include "zedaz_folds.h"
#include "zedaz_panel.h"

#include <QVBoxLayout>

namespace zedaz {

ZedazFoldCard::ZedazFoldCard(const QString& id, const QString& icon, const QString& title, const QString& subtitle,
                             QWidget* body, bool alert, std::optional<bool> open, QWidget* parent)
    : QWidget(parent), m_id(id), m_given(open)
{
    // Must come before isOpen, which reads only the table in memory.
    ZedazFolds::load();
    m_open = open.value_or(ZedazFolds::isOpen(id));
    m_panel = new ZedazPanel(icon, title, subtitle, body, m_open, alert, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_panel);
    connect(m_panel, &ZedazPanel::tapped, this, &ZedazFoldCard::toggle);
}

void ZedazFoldCard::setSubtitle(const QString& subtitle) { m_panel->setSubtitle(subtitle); }

void ZedazFoldCard::setAlert(bool alert) { m_panel->setAlert(alert); }

void ZedazFoldCard::setGivenOpen(std::optional<bool> open)
{
    const std::optional<bool> previous = m_given;
    m_given = open;
    // Repeating the same given value does not undo a tap: given true, tapped closed, given true
    // again, the card stays closed.
    if (open && open != previous && *open != m_open)
        take(*open);
}

void ZedazFoldCard::take(bool open)
{
    m_open = open;
    m_panel->setOpen(open);
}

void ZedazFoldCard::toggle()
{
    take(!m_open);
    ZedazFolds::set(m_id, m_open);
}

} // namespace zedaz
