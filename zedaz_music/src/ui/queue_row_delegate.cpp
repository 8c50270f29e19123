#include "queue_row_delegate.h"

#include "art_tile.h"
#include "music_colors.h"
#include "music_player.h"
#include "queue_list_model.h"
#include "row_focus.h"
#include "soft_shadow.h"
#include "song_search.h"
#include "theme.h"
#include "tooltip_placement.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

namespace zedaz {

namespace {

constexpr int startPadding = 16;
constexpr int endPadding = 8;
constexpr int gap = 16;
constexpr qreal iconSize = 24;
// The number badge juts out of the art tile's lower right corner by this much.
constexpr qreal badgeJut = 6;
constexpr qreal badgeMin = 24;
constexpr qreal badgeBorder = 2;
constexpr qreal dimmedOpacity = 0.35;

const QColor orange(MusicColors::orange);
const QColor deepPurple(MusicColors::deepPurple);

} // namespace

QueueRowDelegate::QueueRowDelegate(MusicPlayer& music, const QueueListModel& model, QObject* parent)
    : QStyledItemDelegate(parent)
    , m_music(music)
    , m_model(model)
    , m_titleFont(AppTheme::font(TextStyle::bodyLarge, QFont::DemiBold))
    , m_subtitleFont(AppTheme::font(TextStyle::bodyMedium))
    , m_badgeFont(AppTheme::font(TextStyle::bodySmall, QFont::Bold))
{
    m_badgeFont.setLetterSpacing(QFont::AbsoluteSpacing, 0);
}

QSize QueueRowDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    // No width of its own: the list makes each row as wide as its viewport. A width taken from
    // the option would be the list's earlier width, which the layout then keeps, so after a
    // narrowing the rows (and their buttons' hit areas) would stay wider than the list.
    return {0, rowHeight};
}

QRect QueueRowDelegate::partRect(const QRect& row, Part part)
{
    // The button, then the handle, at the row's end.
    const int fromEnd = part == Part::handle ? 0 : 1;
    const int right = row.right() + 1 - endPadding - fromEnd * buttonEdge;
    return {right - buttonEdge, row.top() + (row.height() - buttonEdge) / 2, buttonEdge, buttonEdge};
}

std::optional<QueueRowDelegate::Part> QueueRowDelegate::partAt(const QRect& row, const QPoint& point)
{
    for (Part part : {Part::remove, Part::handle}) {
        if (partRect(row, part).contains(point))
            return part;
    }
    return std::nullopt;
}

QString QueueRowDelegate::tooltip(Part part)
{
    return part == Part::remove ? QStringLiteral("Take out of the queue") : QStringLiteral("Drag to move");
}

void QueueRowDelegate::setNow(int index, bool playing, const QString& query)
{
    m_index = index;
    m_playing = playing;
    m_query = query;
}

void QueueRowDelegate::setDrag(std::optional<std::pair<int, int>> drag)
{
    m_drag = drag;
    m_painted.clear();
}

int QueueRowDelegate::entryAt(int row) const
{
    if (!m_drag)
        return row;
    const auto [from, to] = *m_drag;
    if (row == to)
        return from;
    if (from < to && row >= from && row < to)
        return row + 1;
    if (to < from && row > to && row <= from)
        return row - 1;
    return row;
}

void QueueRowDelegate::setHover(int row, std::optional<Part> part)
{
    m_hoverRow = row;
    m_hoverPart = part;
}

QueueRowDelegate::Look QueueRowDelegate::lookOf(int entry) const
{
    const Song& song = m_model.songAt(entry);
    const bool current = entry == m_index;
    return {m_music.titleOf(song), current, current && m_playing, !matchesSearch(song, m_query, SearchFields::titleShownArtist)};
}

bool QueueRowDelegate::paintedDiffers(int row, const Look& look) const
{
    const auto painted = m_painted.constFind(row);
    return painted == m_painted.cend() || *painted != look;
}

void QueueRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (!index.isValid() || index.row() >= m_model.rowCount())
        return;
    // The dragged row leaves a gap where it would land; the view paints it under the pointer.
    if (m_drag && m_drag->second == index.row())
        return;
    paintRow(painter, option, index.row(), false);
}

void QueueRowDelegate::paintLifted(QPainter* painter, const QStyleOptionViewItem& option) const
{
    if (!m_drag || m_drag->second >= m_model.rowCount())
        return;
    paintRow(painter, option, m_drag->second, true);
}

void QueueRowDelegate::paintRow(QPainter* painter, const QStyleOptionViewItem& option, int row, bool lifted) const
{
    const int entry = entryAt(row);
    const Song& song = m_model.songAt(entry);
    const Look look = lookOf(entry);
    if (!lifted)
        m_painted.insert(row, look);

    const ColorScheme scheme = MusicColors::scheme();
    const QRect box = option.rect;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (lifted) {
        paintSoftShadow(*painter, box, 0, QColor(0, 0, 0, 70), 8, QPointF(0, 3));
        painter->fillRect(box, scheme.surfaceContainerHighest);
    }
    if (look.dimmed)
        painter->setOpacity(dimmedOpacity);
    if (look.current)
        painter->fillRect(box, AppTheme::withAlpha(orange, 0.08));
    if (!m_drag && row == m_hoverRow && !m_hoverPart)
        painter->fillRect(box, AppTheme::withAlpha(scheme.onSurface, 0.04));

    // Leading art tile with the number badge.
    const QRectF art(box.left() + startPadding, box.top() + (box.height() - artEdge) / 2.0, artEdge, artEdge);
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    const ArtImages::Art picture = m_rowArt.at(row, song, artSize, ArtTile::pixels(artEdge, ratio),
                                               ArtTile::pixels(artRadius, ratio));
    ArtTile::paint(*painter, art, artRadius, picture, look.playing);
    paintBadge(*painter, art, row + 1, look.current);

    // Title and artist.
    const int textLeft = int(art.right()) + gap;
    const int textRight = partRect(box, Part::remove).left() - 8;
    const int textWidth = qMax(0, textRight - textLeft);
    const QFontMetrics titleMetrics(m_titleFont);
    const QFontMetrics subtitleMetrics(m_subtitleFont);
    const int textHeight = titleMetrics.height() + 2 + subtitleMetrics.height();
    const int top = box.top() + (box.height() - textHeight) / 2;
    painter->setFont(m_titleFont);
    painter->setPen(scheme.onSurface);
    painter->drawText(QRect(textLeft, top, textWidth, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                      titleMetrics.elidedText(look.title, Qt::ElideRight, textWidth));
    painter->setFont(m_subtitleFont);
    painter->setPen(MusicColors::mutedText(scheme));
    painter->drawText(QRect(textLeft, top + titleMetrics.height() + 2, textWidth, subtitleMetrics.height()),
                      Qt::AlignLeft | Qt::AlignVCenter,
                      subtitleMetrics.elidedText(song.artistOrUnknown(), Qt::ElideRight, textWidth));

    // The button and the handle.
    const QColor ink = MusicColors::mutedText(scheme);
    for (Part part : {Part::remove, Part::handle}) {
        const QRectF area = partRect(box, part);
        if (!m_drag && row == m_hoverRow && m_hoverPart == part) {
            const bool down = part == Part::remove && m_taps.holding(row, 0);
            painter->setPen(Qt::NoPen);
            painter->setBrush(AppTheme::withAlpha(ink, down ? 0.12 : 0.08));
            painter->drawEllipse(area);
        }
        const QRectF icon(area.center() - QPointF(iconSize / 2, iconSize / 2), QSizeF(iconSize, iconSize));
        AppTheme::drawIcon(*painter, icon, part == Part::remove ? QStringLiteral("close") : QStringLiteral("drag_handle"),
                           ink);
    }
    if (m_focus && !lifted) {
        painter->setOpacity(1.0);
        m_focus->paint(*painter, box, row, option.state & QStyle::State_HasFocus);
    }
    painter->restore();
}

void QueueRowDelegate::paintBadge(QPainter& painter, const QRectF& art, int number, bool current) const
{
    const QString text = QString::number(number);
    const QFontMetricsF metrics(m_badgeFont);
    const qreal width = qMax(badgeMin, metrics.horizontalAdvance(text) + 2 * (badgeBorder + 5));
    const QRectF pill(art.right() + badgeJut - width, art.bottom() + badgeJut - badgeMin, width, badgeMin);
    const qreal radius = badgeMin / 2;
    paintSoftShadow(painter, pill, radius, QColor(0, 0, 0, qRound(0.35 * 255)), 3, QPointF(0, 1));
    QPainterPath outer;
    outer.addRoundedRect(pill, radius, radius);
    painter.fillPath(outer, Qt::white);
    const QRectF inner = pill.adjusted(badgeBorder, badgeBorder, -badgeBorder, -badgeBorder);
    QPainterPath fill;
    fill.addRoundedRect(inner, inner.height() / 2, inner.height() / 2);
    painter.fillPath(fill, current ? orange : deepPurple);
    painter.setFont(m_badgeFont);
    painter.setPen(Qt::white);
    painter.drawText(pill, Qt::AlignCenter, text);
}

bool QueueRowDelegate::editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option,
                                   const QModelIndex& index)
{
    const QMouseEvent* mouse = RowTaps::leftButton(event);
    if (!mouse)
        return false;
    const auto type = event->type();
    // The handle takes the press; the view drags the row from there.
    const std::optional<Part> part = partAt(option.rect, mouse->position().toPoint());
    const int tapPart = !part ? RowTaps::body : *part == Part::remove ? 0 : RowTaps::inert;
    if (type == QEvent::MouseButtonPress)
        return m_taps.press(index.row(), tapPart);
    if (type == QEvent::MouseButtonDblClick)
        return m_taps.doubleClick();
    const RowTaps::Outcome outcome = m_taps.release(index.row(), tapPart);
    if (outcome.tappedRow >= 0)
        emit rowTapped(outcome.tappedRow);
    if (outcome.clickedRow >= 0)
        emit removeClicked(outcome.clickedRow);
    return outcome.handled;
}

bool QueueRowDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                 const QModelIndex& index)
{
    if (event->type() == QEvent::ToolTip && index.isValid()) {
        if (const std::optional<Part> part = partAt(option.rect, event->pos())) {
            TooltipPlacement::showFor(view->viewport(), partRect(option.rect, *part), tooltip(*part));
            return true;
        }
        QToolTip::hideText();
        event->ignore();
        return false;
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

} // namespace zedaz
