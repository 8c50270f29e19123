/*
 * Gives list delegates their common row geometry, press handling, tooltips and painting helpers,
 * while a subclass names the parts of a row through partAt, partRect and partTooltip. The view's
 * mouse events enter at editorEvent, pass through RowTaps and leave as rowTapped or partClicked.
 * Hover and focus are set from outside and only read while painting.
 */
#include "row_delegate.h"

#include "art_tile.h"
#include "row_focus.h"
#include "theme.h"
#include "tooltip_placement.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>

namespace zedaz {

void setUpPaintedList(QListView* view, QAbstractItemModel* model, QAbstractItemDelegate* delegate)
{
    view->setModel(model);
    view->setItemDelegate(delegate);
    // Lets the view measure one row for all of them, so rows of different heights would be laid
    // out wrongly.
    view->setUniformItemSizes(true);
    view->setSelectionMode(QAbstractItemView::NoSelection);
    // Keeps editors from opening; mouse events still reach the delegate's editorEvent.
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setFrameShape(QFrame::NoFrame);
    // Without tracking, move events arrive only while a button is held and hover would not follow
    // the pointer.
    view->setMouseTracking(true);
    view->viewport()->setAutoFillBackground(false);
    view->setAutoFillBackground(false);
    view->verticalScrollBar()->setSingleStep(RowDelegate::rowHeight / 2);
}

RowDelegate::RowDelegate(const QFont& titleFont, QObject* parent)
    : QStyledItemDelegate(parent), m_titleFont(titleFont), m_subtitleFont(AppTheme::font(TextStyle::bodyMedium))
{
}

QSize RowDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    // No width of its own: the list makes each row as wide as its viewport. A width taken from
    // the option would be the list's earlier width, which the layout then keeps, so after a
    // narrowing the rows (and their buttons' hit areas) would stay wider than the list.
    return {0, rowHeight};
}

QRect RowDelegate::buttonRect(const QRect& row, int fromEnd)
{
    // QRect::right() is the last pixel inside, hence the + 1. In a row 400 pixels wide starting at
    // 0, the last button spans 352 to 392 and the one before it 312 to 352, each 16 pixels below
    // the row's top.
    const int right = row.right() + 1 - endPadding - fromEnd * buttonEdge;
    return {right - buttonEdge, row.top() + (row.height() - buttonEdge) / 2, buttonEdge, buttonEdge};
}

// Repaints nothing, so the caller has to update both the row left and the row entered.
void RowDelegate::setHover(int row, std::optional<int> part)
{
    m_hoverRow = row;
    m_hoverPart = part;
}

// Here a point outside the parts counts as the body; an override can answer RowTaps::inert to make
// it do nothing.
int RowDelegate::tapPart(const QRect& row, const QPoint& point) const
{
    const std::optional<int> part = partAt(row, point);
    return part ? *part : RowTaps::body;
}

bool RowDelegate::editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option,
                              const QModelIndex& index)
{
    const QMouseEvent* mouse = RowTaps::leftButton(event);
    // Events that are not for RowTaps go back unhandled, so the view carries on with them.
    if (!mouse)
        return false;
    const auto type = event->type();
    const int part = tapPart(option.rect, mouse->position().toPoint());
    if (type == QEvent::MouseButtonPress)
        return m_taps.press(index.row(), part);
    if (type == QEvent::MouseButtonDblClick)
        return m_taps.doubleClick();
    // The view reports a release only on the row that was pressed.
    const RowTaps::Outcome outcome = m_taps.release(index.row(), part);
    // A row of 0 or more in the outcome means that its signal is due.
    if (outcome.tappedRow >= 0)
        emit rowTapped(outcome.tappedRow);
    if (outcome.clickedRow >= 0)
        emit partClicked(outcome.clickedRow, outcome.button);
    return outcome.handled;
}

bool RowDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                            const QModelIndex& index)
{
    if (event->type() == QEvent::ToolTip && index.isValid()) {
        if (const std::optional<int> part = partAt(option.rect, event->pos())) {
            // Placed by the part's rectangle rather than the pointer, so it appears in the same
            // spot wherever the part is touched.
            TooltipPlacement::showFor(view->viewport(), partRect(option.rect, *part), partTooltip(index, *part));
            return true;
        }
        // Over the body, a tooltip left from a button is taken away.
        QToolTip::hideText();
        event->ignore();
        return false;
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

void RowDelegate::paintHover(QPainter& painter, const QRect& box, int row, const QColor& onSurface) const
{
    // Over a button only the button gets a layer, not the whole row.
    if (row == m_hoverRow && !m_hoverPart)
        painter.fillRect(box, AppTheme::withAlpha(onSurface, 0.04));
}

QRectF RowDelegate::paintArt(QPainter& painter, const QRect& box, int row, const Song& song, int edge,
                             bool playing) const
{
    const QRectF art(box.left() + startPadding, box.top() + (box.height() - edge) / 2.0, edge, edge);
    // The picture is asked for with the screen's pixel ratio, so that it can be sharp on scaled
    // displays; without a device the ratio is 1.
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const ArtImages::Art picture =
        m_rowArt.at(row, song, artSize, ArtTile::pixels(edge, ratio), ArtTile::pixels(artRadius, ratio));
    ArtTile::paint(painter, art, artRadius, picture, playing);
    return art;
}

void RowDelegate::paintTexts(QPainter& painter, const QRect& box, int left, int right, const QString& title,
                             const QString& subtitle, const QColor& titleInk, const QColor& subtitleInk) const
{
    // Where the buttons leave no room the width is 0 rather than negative.
    const int width = qMax(0, right - left);
    const QFontMetrics titleMetrics(m_titleFont);
    const QFontMetrics subtitleMetrics(m_subtitleFont);
    // A title of 24 and a subtitle of 20 pixels take 24 + 2 + 20 = 46, so in a row of 72 they
    // start 13 pixels down. Without a subtitle the title alone is centred, 24 pixels down.
    const int textHeight = titleMetrics.height() + (subtitle.isEmpty() ? 0 : 2 + subtitleMetrics.height());
    const int top = box.top() + (box.height() - textHeight) / 2;
    painter.setFont(m_titleFont);
    painter.setPen(titleInk);
    painter.drawText(QRect(left, top, width, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     titleMetrics.elidedText(title, Qt::ElideRight, width));
    if (subtitle.isEmpty())
        return;
    painter.setFont(m_subtitleFont);
    painter.setPen(subtitleInk);
    painter.drawText(QRect(left, top + titleMetrics.height() + 2, width, subtitleMetrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, subtitleMetrics.elidedText(subtitle, Qt::ElideRight, width));
}

void RowDelegate::paintButton(QPainter& painter, const QRectF& box, const QPointF& iconCentre, const QString& glyph,
                              const QColor& ink, bool hovered, bool held) const
{
    // Held counts only under the pointer: a pressed button loses its layer when the pointer slides
    // off.
    if (hovered) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(AppTheme::withAlpha(ink, held ? 0.12 : 0.08));
        painter.drawEllipse(box);
    }
    const QRectF icon(iconCentre - QPointF(iconSize / 2, iconSize / 2), QSizeF(iconSize, iconSize));
    AppTheme::drawIcon(painter, icon, glyph, ink);
}

void RowDelegate::paintFocus(QPainter& painter, const QRect& box, int row, bool current) const
{
    if (m_focus)
        m_focus->paint(painter, box, row, current);
}

} // namespace zedaz
