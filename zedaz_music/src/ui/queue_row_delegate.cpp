#include "queue_row_delegate.h"

#include "library/song.h"
#include "music_colors.h"
#include "soft_shadow.h"
#include "theme.h"
#include "views/song_search.h"

#include <QPainter>
#include <QPainterPath>

namespace zedaz {

namespace {

// The number badge juts out of the art tile's lower right corner by this much.
constexpr qreal badgeJut = 6;
constexpr qreal badgeMin = 24;
constexpr qreal badgeBorder = 2;
constexpr qreal dimmedOpacity = 0.35;

const QColor queueOrange(MusicColors::orange);
const QColor deepPurple(MusicColors::deepPurple);

} // namespace

QueueRowDelegate::QueueRowDelegate(QObject* parent)
    : RowDelegate(AppTheme::font(TextStyle::bodyLarge, QFont::DemiBold), parent)
    , m_badgeFont(AppTheme::font(TextStyle::bodySmall, QFont::Bold))
{
    m_badgeFont.setLetterSpacing(QFont::AbsoluteSpacing, 0);
}

QRect QueueRowDelegate::partRect(const QRect& row, Part part)
{
    // The button, then the handle, at the row's end.
    return RowDelegate::buttonRect(row, part == Part::handle ? 0 : 1);
}

std::optional<QueueRowDelegate::Part> QueueRowDelegate::partUnder(const QRect& row, const QPoint& point)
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

std::optional<int> QueueRowDelegate::partAt(const QRect& row, const QPoint& point) const
{
    const std::optional<Part> part = partUnder(row, point);
    return part ? std::optional<int>(int(*part)) : std::nullopt;
}

QRect QueueRowDelegate::partRect(const QRect& row, int part) const
{
    return partRect(row, Part(part));
}

QString QueueRowDelegate::partTooltip(const QModelIndex&, int part) const
{
    return tooltip(Part(part));
}

int QueueRowDelegate::tapPart(const QRect& row, const QPoint& point) const
{
    // The handle takes the press; the view drags the row from there.
    const std::optional<Part> part = partUnder(row, point);
    return !part ? RowTaps::body : *part == Part::remove ? int(Part::remove) : RowTaps::inert;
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
    m_painted.forget();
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

std::optional<QueueRowDelegate::Part> QueueRowDelegate::hoverPart() const
{
    const std::optional<int> part = RowDelegate::hoverPart();
    return part ? std::optional<Part>(Part(*part)) : std::nullopt;
}

QueueRowDelegate::Look QueueRowDelegate::lookOf(const QModelIndex& entry) const
{
    const bool current = entry.row() == m_index;
    const bool found = m_query.isEmpty()
                       || matchesSearch(entry.data(RowRole::song).value<Song>(), m_query, SearchFields::titleShownArtist);
    return {entry.data(Qt::DisplayRole).toString(), current, current && m_playing, !found};
}

void QueueRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (!index.isValid() || !index.model())
        return;
    // The dragged row leaves a gap where it would land; the view paints it under the pointer.
    if (m_drag && m_drag->second == index.row())
        return;
    paintRow(painter, option, *index.model(), index.row(), false);
}

void QueueRowDelegate::paintLifted(QPainter* painter, const QStyleOptionViewItem& option,
                                   const QAbstractItemModel& model) const
{
    if (!m_drag || m_drag->second >= model.rowCount())
        return;
    paintRow(painter, option, model, m_drag->second, true);
}

void QueueRowDelegate::paintRow(QPainter* painter, const QStyleOptionViewItem& option, const QAbstractItemModel& model,
                                int row, bool lifted) const
{
    const QModelIndex entry = model.index(entryAt(row), 0);
    const QVariant record = entry.data(RowRole::song);
    if (!record.isValid())
        return;
    const Song song = record.value<Song>();
    const Look look = lookOf(entry);
    if (!lifted)
        m_painted.remember(row, look);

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
        painter->fillRect(box, AppTheme::withAlpha(queueOrange, 0.08));
    if (!m_drag)
        paintHover(*painter, box, row, scheme.onSurface);

    // Leading art tile with the number badge, then the title and the artist.
    const QRectF art = paintArt(*painter, box, row, song, artEdge, look.playing);
    paintBadge(*painter, art, row + 1, look.current);
    paintTexts(*painter, box, textLeftOf(art), partRect(box, Part::remove).left() - 8, look.title,
               entry.data(RowRole::subtitle).toString(), scheme.onSurface, MusicColors::mutedText(scheme));

    // The button and the handle.
    const QColor ink = MusicColors::mutedText(scheme);
    for (Part part : {Part::remove, Part::handle}) {
        const QRectF area = partRect(box, part);
        const bool hovered = !m_drag && row == hoverRow() && hoverPart() == part;
        const bool held = part == Part::remove && m_taps.holding(row, int(Part::remove));
        paintButton(*painter, area, area.center(),
                    part == Part::remove ? QStringLiteral("close") : QStringLiteral("drag_handle"), ink, hovered, held);
    }
    if (!lifted) {
        painter->setOpacity(1.0);
        paintFocus(*painter, box, row, option.state & QStyle::State_HasFocus);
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
    painter.fillPath(fill, current ? queueOrange : deepPurple);
    painter.setFont(m_badgeFont);
    painter.setPen(Qt::white);
    painter.drawText(pill, Qt::AlignCenter, text);
}

} // namespace zedaz
