/*
 * Turns pointer and key input on the list into requests to move, play or remove a row, which go
 * out as signals; the model is left for the receivers to change. A press on a handle fills m_drag,
 * each move runs through follow, which works out the target row and passes it to the delegate, and
 * the release clears the drag before it reports the move. Near an edge a timer scrolls and calls
 * follow again with the last pointer height. RowFocus interprets the keys and holds the button the
 * keyboard is on.
 */
#include "queue_view.h"

#include "queue_row_delegate.h"
#include "row_focus.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

namespace zedaz {

namespace {

// The band at each edge where a dragged row scrolls the list, and the step per scroll tick.
constexpr int scrollBand = 32;
constexpr int scrollStep = 12;
// One step of 12 pixels each 30 ms scrolls about 400 pixels a second.
constexpr int scrollMs = 30;
// Kept free below the viewport as a margin, so sizeHint has to add it to the height of the rows.
constexpr int bottomRoom = 8;

} // namespace

QueueView::QueueView(QueueRowDelegate& delegate, QWidget* parent)
    : QListView(parent), m_delegate(delegate)
{
    setViewportMargins(0, 0, 0, bottomRoom);
    m_scroll.setInterval(scrollMs);
    connect(&m_scroll, &QTimer::timeout, this, &QueueView::autoScroll);
}

void QueueView::setFitRows(bool fit)
{
    m_fitRows = fit;
    // Both size hints depend on the flag, so the layout has to ask for them again.
    updateGeometry();
}

QSize QueueView::sizeHint() const
{
    if (!m_fitRows || !model())
        return QListView::sizeHint();
    const int rows = model()->rowCount();
    // With rows of 72 pixels and no frame, five rows ask for 5 * 72 + 8 = 368 pixels.
    return {QListView::sizeHint().width(), rows * QueueRowDelegate::rowHeight + bottomRoom + 2 * frameWidth()};
}

QSize QueueView::minimumSizeHint() const
{
    if (!m_fitRows)
        return QListView::minimumSizeHint();
    // A layout may squeeze the list down to one row; the rest is then reached by scrolling.
    return {QListView::minimumSizeHint().width(), QueueRowDelegate::rowHeight};
}

bool QueueView::ownsDragAt(const QPoint& point) const
{
    // The point is in the view's coordinates, while indexAt and visualRect work in the viewport's.
    const QPoint inViewport = viewport()->mapFrom(this, point);
    const QModelIndex index = indexAt(inViewport);
    return index.isValid()
           && QueueRowDelegate::partUnder(visualRect(index), inViewport) == QueueRowDelegate::Part::handle;
}

// Adds the scrolled distance to get a height within the whole list, which needs a scroll bar that
// counts pixels. With rows of 72 pixels and 100 scrolled, y = 80 gives 180 / 72 = row 2. Heights
// outside the rows give the first or last row, and an empty list gives 0.
int QueueView::rowAt(int y) const
{
    const int count = model() ? model()->rowCount() : 0;
    const int row = (y + verticalScrollBar()->value()) / QueueRowDelegate::rowHeight;
    return qBound(0, row, qMax(0, count - 1));
}

void QueueView::mousePressEvent(QMouseEvent* event)
{
    // The pointer takes over from the keyboard: the ring goes, and the keyboard's place returns
    // from a button to the row itself (-1).
    if (m_focus) {
        m_focus->setShown(false);
        m_focus->setButton(-1);
    }
    const QPoint point = event->position().toPoint();
    const QModelIndex index = indexAt(point);
    if (event->button() == Qt::LeftButton && index.isValid()
        && QueueRowDelegate::partUnder(visualRect(index), point) == QueueRowDelegate::Part::handle) {
        // From and to start equal, so a press without a move reports nothing. The grab height
        // keeps the row from jumping to the pointer when it is lifted.
        m_drag = Drag{index.row(), index.row(), point.y(), point.y() - visualRect(index).top()};
        m_delegate.setDrag(std::pair(index.row(), index.row()));
        viewport()->setCursor(Qt::ClosedHandCursor);
        viewport()->update();
        setFocus(Qt::MouseFocusReason); // for Escape
        event->accept();
        return;
    }
    QListView::mousePressEvent(event);
}

void QueueView::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    if (!m_drag) {
        hover(point);
        QListView::mouseMoveEvent(event);
        return;
    }
    follow(point.y());
    const int height = viewport()->height();
    // The timer keeps the list scrolling while the pointer rests in the band. It is started only
    // when idle, since start() on a running timer begins its interval anew and steady mouse moves
    // would hold off the tick.
    if (point.y() < scrollBand || point.y() > height - scrollBand) {
        if (!m_scroll.isActive())
            m_scroll.start();
    } else {
        m_scroll.stop();
    }
    event->accept();
}

void QueueView::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_drag) {
        QListView::mouseReleaseEvent(event);
        return;
    }
    // Releasing another button leaves the drag going.
    if (event->button() != Qt::LeftButton)
        return;
    // Copied because cancelDrag empties m_drag. The drag ends before the signal goes out, so a
    // receiver that changes the rows finds none in progress.
    const Drag drag = *m_drag;
    cancelDrag();
    // Hover is not followed during a drag, so it is brought up to date here.
    hover(event->position().toPoint());
    if (drag.from != drag.to)
        emit moved(drag.from, drag.to);
    event->accept();
}

void QueueView::keyPressEvent(QKeyEvent* event)
{
    // A drag takes every key press, so the keyboard cannot move or remove rows under it.
    if (m_drag) {
        if (event->key() == Qt::Key_Escape)
            cancelDrag();
        event->accept();
        return;
    }
    const QModelIndex current = currentIndex();
    if (!m_focus || !current.isValid()) {
        QListView::keyPressEvent(event);
        return;
    }
    m_focus->setShown(true);
    const int row = current.row();
    const int count = model()->rowCount();
    switch (RowFocus::keyOf(event)) {
    case RowFocus::Key::activate:
        // Below 0 the keyboard is on the row itself. On the handle neither signal goes out, but
        // the key is still taken.
        if (m_focus->button() < 0)
            emit playRequested(row);
        else if (m_focus->button() == int(QueueRowDelegate::Part::remove))
            emit removeRequested(row);
        event->accept();
        return;
    case RowFocus::Key::previous:
    case RowFocus::Key::next:
        m_focus->step(RowFocus::keyOf(event) == RowFocus::Key::next ? 1 : -1);
        event->accept();
        return;
    case RowFocus::Key::moveUp:
    case RowFocus::Key::moveDown: {
        const int to = RowFocus::keyOf(event) == RowFocus::Key::moveUp ? row - 1 : row + 1;
        // Alt+Up on row 0 gives -1 and moves nothing; the key is accepted all the same and does
        // not reach the list.
        if (to >= 0 && to < count) {
            emit moved(row, to);
            // The rows are new after a move: the moved row stays the current one.
            setCurrentIndex(model()->index(to, 0));
            scrollTo(currentIndex());
        }
        event->accept();
        return;
    }
    case RowFocus::Key::menu:
    case RowFocus::Key::none:
        break;
    }
    if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::NoModifier) {
        emit removeRequested(row);
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
}

bool QueueView::event(QEvent* event)
{
    // The keys of the rows are the list's while it has the focus, before any shortcut.
    if (event->type() == QEvent::ShortcutOverride && RowFocus::keyOf(static_cast<QKeyEvent*>(event)) != RowFocus::Key::none) {
        // Accepting the override makes Qt deliver the key as an ordinary press, which
        // keyPressEvent then handles.
        event->accept();
        return true;
    }
    return QListView::event(event);
}

void QueueView::focusInEvent(QFocusEvent* event)
{
    QListView::focusInEvent(event);
    if (m_focus)
        m_focus->focusIn(event->reason());
}

void QueueView::focusOutEvent(QFocusEvent* event)
{
    QListView::focusOutEvent(event);
    if (m_focus)
        m_focus->focusOut();
}

void QueueView::leaveEvent(QEvent* event)
{
    // A point outside the rows clears the hover. During a drag the pointer may leave the view
    // without ending anything.
    if (!m_drag)
        hover(QPoint(-1, -1));
    QListView::leaveEvent(event);
}

void QueueView::cancelDrag()
{
    if (!m_drag)
        return;
    m_drag.reset();
    m_scroll.stop();
    m_delegate.setDrag(std::nullopt);
    viewport()->unsetCursor();
    viewport()->update();
}

void QueueView::follow(int y)
{
    // Stored first because liftedRect reads it. The middle of the drawn row, not the pointer,
    // picks the target: in a long unscrolled list with rows of 72 pixels, y = 100 and grab = 10
    // put the top at 90 and the middle at 125, so the target is row 1.
    m_drag->y = y;
    const int to = rowAt(liftedRect().center().y());
    if (to != m_drag->to) {
        m_drag->to = to;
        m_delegate.setDrag(std::pair(m_drag->from, to));
    }
    // The lifted row follows the pointer by pixels, so it is repainted even when the target stays
    // the same.
    viewport()->update();
}

QRect QueueView::liftedRect() const
{
    const int count = model() ? model()->rowCount() : 0;
    const int scrolled = verticalScrollBar()->value();
    // The limits are the tops of the first and last row as scrolled: ten rows of 72 pixels
    // scrolled by 100 allow -100 to 548.
    const int top = qBound(-scrolled, m_drag->y - m_drag->grab,
                           qMax(0, count - 1) * QueueRowDelegate::rowHeight - scrolled);
    return {0, top, viewport()->width(), QueueRowDelegate::rowHeight};
}

void QueueView::paintEvent(QPaintEvent* event)
{
    QListView::paintEvent(event);
    if (!m_drag)
        return;
    // Painted after the base class so that the lifted row lies over the others.
    QPainter painter(viewport());
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = liftedRect();
    if (model())
        m_delegate.paintLifted(&painter, option, *model());
}

void QueueView::autoScroll()
{
    if (!m_drag) {
        m_scroll.stop();
        return;
    }
    QScrollBar* bar = verticalScrollBar();
    const int y = m_drag->y;
    if (y < scrollBand)
        bar->setValue(bar->value() - scrollStep);
    else if (y > viewport()->height() - scrollBand)
        bar->setValue(bar->value() + scrollStep);
    else
        m_scroll.stop();
    // The rows have moved under a resting pointer, so the target is worked out again.
    follow(y);
}

void QueueView::hover(const QPoint& point)
{
    const QModelIndex index = indexAt(point);
    const int row = index.isValid() ? index.row() : -1;
    const std::optional<QueueRowDelegate::Part> part =
        index.isValid() ? QueueRowDelegate::partUnder(visualRect(index), point) : std::nullopt;
    // Moves within the same part of the same row repaint nothing.
    if (row == m_delegate.hoverRow() && part == m_delegate.hoverPart())
        return;
    const int before = m_delegate.hoverRow();
    m_delegate.setHover(row, part ? std::optional<int>(int(*part)) : std::nullopt);
    if (part == QueueRowDelegate::Part::handle)
        viewport()->setCursor(Qt::OpenHandCursor);
    else if (part)
        viewport()->setCursor(Qt::PointingHandCursor);
    else
        viewport()->unsetCursor();
    // The row hovered before may be gone if the model has shrunk since.
    if (before >= 0 && model() && before < model()->rowCount())
        update(model()->index(before, 0));
    if (row >= 0)
        update(index);
}

} // namespace zedaz
