#include "song_row_delegate.h"

#include "art_tile.h"
#include "clock_text.h"
#include "music_colors.h"
#include "music_player.h"
#include "row_focus.h"
#include "row_taps.h"
#include "song_list_model.h"
#include "theme.h"
#include "tooltip_placement.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

namespace zedaz {

namespace {

constexpr int startPadding = 16;
constexpr int endPadding = 8;
constexpr int gap = 16;
constexpr qreal iconSize = 24;
const QColor orange(MusicColors::orange);
const QColor amber600(0xFFFFB300);

constexpr SongList::Button buttonsInOrder[] = {SongList::Button::star, SongList::Button::minus,
                                               SongList::Button::plus};

QColor withAlpha(QColor color, qreal alpha)
{
    color.setAlphaF(alpha);
    return color;
}

} // namespace

SongRowDelegate::SongRowDelegate(MusicPlayer& music, const SongListModel& model, QObject* parent)
    : QStyledItemDelegate(parent)
    , m_music(music)
    , m_model(model)
    , m_titleFont(AppTheme::font(TextStyle::bodyLarge, QFont::DemiBold))
    , m_subtitleFont(AppTheme::font(TextStyle::bodyMedium))
{
}

QSize SongRowDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    // No width of its own: the list makes each row as wide as its viewport. A width taken from
    // the option would be the list's earlier width, which the layout then keeps, so after a
    // narrowing the rows (and their buttons' hit areas) would stay wider than the list.
    return {0, rowHeight};
}

QRect SongRowDelegate::buttonRect(const QRect& row, Button button)
{
    // Star, minus and plus from left to right at the row's end.
    const int fromEnd = 2 - int(button);
    const int right = row.right() + 1 - endPadding - fromEnd * buttonEdge;
    return {right - buttonEdge, row.top() + (row.height() - buttonEdge) / 2, buttonEdge, buttonEdge};
}

std::optional<SongRowDelegate::Button> SongRowDelegate::buttonAt(const QRect& row, const QPoint& point)
{
    for (Button button : buttonsInOrder) {
        if (buttonRect(row, button).contains(point))
            return button;
    }
    return std::nullopt;
}

QString SongRowDelegate::tooltip(const Song& song, Button button) const
{
    switch (button) {
    case Button::star:
        return m_music.isFavourite(song) ? QStringLiteral("Remove from favorites") : QStringLiteral("Add to favorites");
    case Button::minus:
        return QStringLiteral("Move, remove or delete");
    case Button::plus:
        return QStringLiteral("Add to queue or playlist");
    }
    return {};
}

void SongRowDelegate::setNow(const QString& currentId, bool playing)
{
    m_currentId = currentId;
    m_playing = playing;
}

void SongRowDelegate::setHover(int row, std::optional<Button> button)
{
    m_hoverRow = row;
    m_hoverButton = button;
}

SongRowDelegate::Look SongRowDelegate::lookOf(const Song& song) const
{
    const bool current = !m_currentId.isEmpty() && song.id() == m_currentId;
    return {m_music.titleOf(song), m_music.isFavourite(song), current, current && m_playing};
}

bool SongRowDelegate::paintedDiffers(int row, const Look& look) const
{
    const auto painted = m_painted.constFind(row);
    return painted == m_painted.cend() || *painted != look;
}

void SongRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (!index.isValid() || index.row() >= m_model.rowCount())
        return;
    const Song& song = m_model.songAt(index.row());
    const Look look = lookOf(song);
    m_painted.insert(index.row(), look);

    const ColorScheme& scheme = AppTheme::scheme();
    const QRect row = option.rect;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);

    if (look.current)
        painter->fillRect(row, withAlpha(orange, 0.08));
    if (index.row() == m_hoverRow && !m_hoverButton)
        painter->fillRect(row, withAlpha(scheme.onSurface, 0.04));

    // Leading art tile.
    const QRectF art(row.left() + startPadding, row.top() + (row.height() - artEdge) / 2.0, artEdge, artEdge);
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    const ArtImages::Art picture = m_rowArt.at(index.row(), song, artSize, ArtTile::pixels(artEdge, ratio),
                                               ArtTile::pixels(artRadius, ratio));
    ArtTile::paint(*painter, art, artRadius, picture, look.playing);

    // Title and subtitle.
    const int textLeft = int(art.right()) + gap;
    const int textRight = buttonRect(row, Button::star).left() - 8;
    const int textWidth = qMax(0, textRight - textLeft);
    QString subtitle = song.artistOrUnknown() + QStringLiteral(" · ") + song.albumOrUnknown();
    if (song.duration().count() > 0)
        subtitle += QStringLiteral(" · ") + clockText(song.duration());

    const QFontMetrics titleMetrics(m_titleFont);
    const QFontMetrics subtitleMetrics(m_subtitleFont);
    const int textHeight = titleMetrics.height() + 2 + subtitleMetrics.height();
    const int top = row.top() + (row.height() - textHeight) / 2;
    painter->setFont(m_titleFont);
    painter->setPen(scheme.onSurface);
    painter->drawText(QRect(textLeft, top, textWidth, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                      titleMetrics.elidedText(look.title, Qt::ElideRight, textWidth));
    painter->setFont(m_subtitleFont);
    painter->setPen(scheme.onSurfaceVariant);
    painter->drawText(QRect(textLeft, top + titleMetrics.height() + 2, textWidth, subtitleMetrics.height()),
                      Qt::AlignLeft | Qt::AlignVCenter, subtitleMetrics.elidedText(subtitle, Qt::ElideRight, textWidth));

    // Trailing buttons.
    for (Button button : buttonsInOrder) {
        const QRectF box = buttonRect(row, button);
        QString glyph;
        QColor ink = scheme.onSurfaceVariant;
        switch (button) {
        case Button::star:
            glyph = look.favourite ? QStringLiteral("star") : QStringLiteral("star_border");
            if (look.favourite)
                ink = amber600;
            break;
        case Button::minus:
            glyph = QStringLiteral("remove_circle_outline");
            break;
        case Button::plus:
            glyph = QStringLiteral("add_circle");
            ink = orange;
            break;
        }
        if (index.row() == m_hoverRow && m_hoverButton == button) {
            const bool down = m_taps.holding(index.row(), int(button));
            painter->setPen(Qt::NoPen);
            painter->setBrush(withAlpha(ink, down ? 0.12 : 0.08));
            painter->drawEllipse(box);
        }
        const QRectF icon(box.center() - QPointF(iconSize / 2, iconSize / 2), QSizeF(iconSize, iconSize));
        AppTheme::drawIcon(*painter, icon, glyph, ink);
    }
    if (m_focus)
        m_focus->paint(*painter, row, index.row(), option.state & QStyle::State_HasFocus);
    painter->restore();
}

bool SongRowDelegate::editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option,
                                  const QModelIndex& index)
{
    const QMouseEvent* mouse = RowTaps::leftButton(event);
    if (!mouse)
        return false;
    const auto type = event->type();
    const std::optional<Button> button = buttonAt(option.rect, mouse->position().toPoint());
    const int part = button ? int(*button) : RowTaps::body;
    if (type == QEvent::MouseButtonPress)
        return m_taps.press(index.row(), part);
    if (type == QEvent::MouseButtonDblClick)
        return m_taps.doubleClick();
    // The view reports a release only on the row that was pressed.
    const RowTaps::Outcome outcome = m_taps.release(index.row(), part);
    if (outcome.tappedRow >= 0)
        emit rowTapped(outcome.tappedRow);
    if (outcome.clickedRow >= 0)
        emit buttonClicked(outcome.clickedRow, Button(outcome.button));
    return outcome.handled;
}

bool SongRowDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                const QModelIndex& index)
{
    if (event->type() == QEvent::ToolTip && index.isValid() && index.row() < m_model.rowCount()) {
        if (const std::optional<Button> button = buttonAt(option.rect, event->pos())) {
            TooltipPlacement::showFor(view->viewport(), buttonRect(option.rect, *button),
                                      tooltip(m_model.songAt(index.row()), *button));
            return true;
        }
        QToolTip::hideText();
        event->ignore();
        return false;
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

} // namespace zedaz
