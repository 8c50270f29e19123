/*
 * Turns clicks on two icon buttons into history steps and keeps their enabled state in line with
 * what the history allows. Two signals lead to refresh(): the history's, after its list of screens
 * ahead changes, and the stack's, after pushes, pops and local history changes.
 */
#include "nav_buttons.h"

#include "icon_button.h"
#include "nav_history.h"

#include <QHBoxLayout>

namespace zedaz {

NavButtons::NavButtons(std::optional<QColor> color, QWidget* parent)
    : QWidget(parent)
    , m_back(new IconButton(QStringLiteral("arrow_back"), QStringLiteral("Back"), this, 40))
    , m_forward(new IconButton(QStringLiteral("arrow_forward"), QStringLiteral("Forward"), this, 40))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(m_back);
    row->addWidget(m_forward);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setColor(color);
    connect(m_back, &QAbstractButton::clicked, this, [this] { NavHistory::instance().back(this); });
    connect(m_forward, &QAbstractButton::clicked, this, [this] { NavHistory::instance().forward(this); });
    connect(&NavHistory::instance(), &NavHistory::changed, this, [this] { refresh(); });
    refresh();
}

void NavButtons::setColor(std::optional<QColor> color)
{
    m_back->setColor(color);
    m_forward->setColor(color);
}

void NavButtons::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The enclosing stack is found through the parent chain, which may not be complete in the
    // constructor, so the search waits for a show and is repeated until it succeeds. The flag
    // stops later shows from connecting a second time.
    if (!m_watchingStack) {
        if (NavStack* stack = NavStack::of(this)) {
            m_watchingStack = true;
            connect(stack, &NavStack::changed, this, [this] { refresh(); });
        }
    }
    refresh();
}

void NavButtons::refresh()
{
    m_back->setEnabled(NavHistory::instance().canBack(this));
    m_forward->setEnabled(NavHistory::instance().canForward(this));
}

} // namespace zedaz
