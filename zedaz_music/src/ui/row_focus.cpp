/*
 * Keeps the keyboard's place in a list as the view's current row and a button number, with -1 for
 * the row itself. The row is read from the view whenever it is needed, so when it changes
 * elsewhere rowChanged has to be called. Changing the button or gaining the focus ends in
 * rowChanged, which shows or hides the tooltip and has announce tell the accessibility layer which
 * button is focused.
 */
#include "row_focus.h"

#include "focus_ring.h"
#include "tooltip_placement.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QPainter>
#include <QToolTip>

namespace zedaz {

namespace {

// A painted button of a list row, for the accessibility layer: a button named by its tooltip,
// placed where it is painted, that presses like a click.
class RowButtonAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    RowButtonAccessible(QAbstractItemView* view, const RowFocus::Buttons& buttons, int row, int button)
        : m_view(view), m_buttons(buttons), m_row(row), m_button(button)
    {
    }

    bool isValid() const override
    {
        // The view can be destroyed or lose rows while an accessibility client still holds this
        // button, so text, rect and doAction check here first.
        return m_view && m_view->model() && m_row < m_view->model()->rowCount();
    }
    // A painted button has no QObject; clients find their way to the view through parent().
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_view ? m_view->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(m_view.data()); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text kind) const override
    {
        if (!isValid() || (kind != QAccessible::Name && kind != QAccessible::Description))
            return {};
        return kind == QAccessible::Name ? m_buttons.tooltip(m_row, m_button) : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect local = m_buttons.rect(m_row, m_button);
        // The button's rectangle is in viewport coordinates, while accessibility clients expect
        // screen coordinates.
        return {m_view->viewport()->mapToGlobal(local.topLeft()), local.size()};
    }
    QAccessible::Role role() const override { return QAccessible::Button; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        state.focusable = true;
        state.focused = m_view && m_view->hasFocus();
        state.invisible = !isValid();
        return state;
    }
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // Qt finds the press action through this cast; without it the button could be read out but
        // not pressed.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }

    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override
    {
        if (name == pressAction() && isValid())
            m_buttons.press(m_row, m_button);
    }
    QStringList keyBindingsForAction(const QString& name) const override
    {
        return name == pressAction() ? QStringList{QStringLiteral("Space")} : QStringList();
    }

private:
    QPointer<QAbstractItemView> m_view;
    // A copy, so the button does not depend on the RowFocus that made it.
    RowFocus::Buttons m_buttons;
    int m_row;
    int m_button;
};

} // namespace

RowFocus::Key RowFocus::keyOf(const QKeyEvent* event)
{
    // Keys on the number pad carry this modifier; dropping it makes their Enter and arrows count
    // like the others.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        return modifiers == Qt::NoModifier ? Key::activate : Key::none;
    case Qt::Key_Menu:
        return Key::menu;
    case Qt::Key_F10:
        return modifiers == Qt::ShiftModifier ? Key::menu : Key::none;
    case Qt::Key_Left:
        return modifiers == Qt::NoModifier ? Key::previous : Key::none;
    case Qt::Key_Right:
        return modifiers == Qt::NoModifier ? Key::next : Key::none;
    // Plain Up and Down give none, which leaves moving the current row to the list itself.
    case Qt::Key_Up:
        return modifiers == Qt::AltModifier ? Key::moveUp : Key::none;
    case Qt::Key_Down:
        return modifiers == Qt::AltModifier ? Key::moveDown : Key::none;
    default:
        return Key::none;
    }
}

RowFocus::RowFocus(QAbstractItemView* view, Buttons buttons)
    : m_view(view), m_buttons(std::move(buttons))
{
}

RowFocus::~RowFocus()
{
    // A registered interface stays with Qt until it is deleted by its id.
    if (m_accessibleId)
        QAccessible::deleteAccessibleInterface(m_accessibleId);
}

int RowFocus::currentRow() const
{
    return m_view && m_view->currentIndex().isValid() ? m_view->currentIndex().row() : -1;
}

void RowFocus::setShown(bool shown)
{
    if (shown == m_shown)
        return;
    m_shown = shown;
    if (m_view && currentRow() >= 0)
        m_view->update(m_view->currentIndex());
}

void RowFocus::setButton(int button)
{
    // With two buttons the range is -1 to 1, so 5 becomes 1; with none only -1 is left.
    button = qBound(-1, button, m_buttons.count - 1);
    if (button == m_button)
        return;
    m_button = button;
    if (m_view && currentRow() >= 0)
        m_view->update(m_view->currentIndex());
    rowChanged();
}

bool RowFocus::step(int delta)
{
    const int to = m_button + delta;
    // Steps stop at the ends instead of wrapping: with two buttons, a step right from button 1
    // returns false and changes nothing.
    if (to < -1 || to >= m_buttons.count)
        return false;
    setShown(true);
    setButton(to);
    return true;
}

void RowFocus::rowChanged()
{
    if (!m_view)
        return;
    const int row = currentRow();
    // With no button to describe, the tooltip goes, and announce still has to run to drop the
    // button registered before.
    if (m_button < 0 || row < 0 || !m_view->hasFocus()) {
        QToolTip::hideText();
        announce();
        return;
    }
    TooltipPlacement::showFor(m_view->viewport(), m_buttons.rect(row, m_button), m_buttons.tooltip(row, m_button));
    announce();
}

void RowFocus::focusIn(Qt::FocusReason reason)
{
    // The focus reason decides whether the ring shows. The button number survives a loss of focus,
    // so its tooltip can come back here.
    m_keyboard = FocusRing::shows(reason);
    setShown(m_keyboard);
    rowChanged();
}

void RowFocus::focusOut()
{
    if (m_button >= 0)
        QToolTip::hideText();
    // paint draws no ring without the focus, so the row is repainted to remove it; m_shown and
    // m_button stay as they were.
    if (m_view && currentRow() >= 0)
        m_view->update(m_view->currentIndex());
}

void RowFocus::paint(QPainter& painter, const QRect& rowRect, int row, bool current) const
{
    // The ring needs the view's focus besides m_shown, and both the caller and the view must take
    // the row for the current one.
    if (!m_shown || !current || !m_view || !m_view->hasFocus() || row != currentRow())
        return;
    if (m_button < 0) {
        FocusRing::paint(painter, rowRect, 4);
        return;
    }
    const QRect box = m_buttons.rect(row, m_button);
    // Half the height as radius turns the ring round a square button into a circle: 20 for a
    // button of 40.
    FocusRing::paint(painter, box, box.height() / 2.0);
}

QString RowFocus::focusedName() const
{
    const int row = currentRow();
    return m_button >= 0 && row >= 0 ? m_buttons.tooltip(row, m_button) : QString();
}

// Null until a button has been announced, and again once announce finds none to tell of.
QAccessibleInterface* RowFocus::focusedAccessible() const
{
    return m_accessibleId ? QAccessible::accessibleInterface(m_accessibleId) : nullptr;
}

void RowFocus::announce()
{
    // The old button goes first, so at most one is registered at a time.
    if (m_accessibleId) {
        QAccessible::deleteAccessibleInterface(m_accessibleId);
        m_accessibleId = 0;
    }
    const int row = currentRow();
    if (!m_view || !m_view->hasFocus() || row < 0)
        return;
    if (m_button < 0)
        return; // the row itself: the list tells of its current item
    auto* button = new RowButtonAccessible(m_view.data(), m_buttons, row, m_button);
    // Registering hands the object over to Qt, which deletes it by its id later. It comes before
    // the event, so that clients can already look the button up.
    m_accessibleId = QAccessible::registerAccessibleInterface(button);
    QAccessibleEvent event(button, QAccessible::Focus);
    QAccessible::updateAccessibility(&event);
}

} // namespace zedaz
