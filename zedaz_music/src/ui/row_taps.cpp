#include "row_taps.h"

#include <QMouseEvent>

namespace zedaz {

const QMouseEvent* RowTaps::leftButton(const QEvent* event)
{
    const auto type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick && type != QEvent::MouseButtonRelease)
        return nullptr;
    const auto* mouse = static_cast<const QMouseEvent*>(event);
    return mouse->button() == Qt::LeftButton ? mouse : nullptr;
}

bool RowTaps::press(int row, int part)
{
    m_swallowRelease = false;
    m_pending = part != inert;
    m_row = row;
    m_part = part;
    return part != body;
}

bool RowTaps::doubleClick()
{
    m_swallowRelease = true;
    return true;
}

RowTaps::Outcome RowTaps::release(int row, int part)
{
    if (m_swallowRelease) {
        m_swallowRelease = false;
        return {true};
    }
    if (!m_pending)
        return {};
    m_pending = false;
    if (m_part == body)
        return {true, m_row == row ? row : -1};
    if (m_row == row && m_part == part)
        return {true, -1, row, part};
    return {true};
}

QCoro::Task<void> runFrom(QPointer<QWidget> anchor, QCoro::Task<void> work)
{
    co_await std::move(work);
    if (anchor)
        anchor->deleteLater();
}

} // namespace zedaz
