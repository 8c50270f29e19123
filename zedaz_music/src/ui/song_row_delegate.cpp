/*
 * Paints song rows and maps points in a row to the three buttons at its end. The part overrides
 * cast between the base class's plain ints and Button, so the enum's values serve as part numbers.
 * paint() takes the row's state from lookOf(), which joins the model's roles with the id and
 * playing flag last given to setNow(), and records it in m_painted for paintedDiffers() to compare
 * with later. setNow() stores its values without asking for a repaint.
 */
#include "song_row_delegate.h"

#include "library/song.h"
#include "music_colors.h"
#include "theme.h"

#include <QPainter>

namespace zedaz {

namespace {

const QColor orange(MusicColors::orange);
const QColor amber600(0xFFFFB300);

// Both the hit test and the painting walk this list, so a button missing here is neither drawn nor
// found.
constexpr SongButton buttonsInOrder[] = {SongButton::star, SongButton::minus, SongButton::plus};

} // namespace

SongRowDelegate::SongRowDelegate(QObject* parent)
    : RowDelegate(AppTheme::font(TextStyle::bodyLarge, QFont::DemiBold), parent)
{
}

// The subtraction turns the enum's numbering round for the base class: value 0 becomes slot 2, and
// value 2 becomes slot 0.
QRect SongRowDelegate::buttonRect(const QRect& row, Button button)
{
    // Star, minus and plus from left to right at the row's end.
    return RowDelegate::buttonRect(row, 2 - int(button));
}

std::optional<SongRowDelegate::Button> SongRowDelegate::buttonAt(const QRect& row, const QPoint& point)
{
    for (Button button : buttonsInOrder) {
        if (buttonRect(row, button).contains(point))
            return button;
    }
    return std::nullopt;
}

QString SongRowDelegate::tooltip(const QModelIndex& index, Button button)
{
    switch (button) {
    case Button::star:
        return index.data(RowRole::favourite).toBool() ? QStringLiteral("Remove from favorites")
                                                       : QStringLiteral("Add to favorites");
    case Button::minus:
        return QStringLiteral("Move, remove or delete");
    case Button::plus:
        return QStringLiteral("Add to queue or playlist");
    }
    // partTooltip() casts its int unchecked, so a value outside the enum ends here with an empty
    // text.
    return {};
}

// The result stays optional so that a miss cannot be mistaken for a part numbered 0.
std::optional<int> SongRowDelegate::partAt(const QRect& row, const QPoint& point) const
{
    const std::optional<Button> button = buttonAt(row, point);
    return button ? std::optional<int>(int(*button)) : std::nullopt;
}

QRect SongRowDelegate::partRect(const QRect& row, int part) const
{
    return buttonRect(row, Button(part));
}

QString SongRowDelegate::partTooltip(const QModelIndex& index, int part) const
{
    return tooltip(index, Button(part));
}

void SongRowDelegate::setNow(const QString& currentId, bool playing)
{
    m_currentId = currentId;
    m_playing = playing;
}

std::optional<SongRowDelegate::Button> SongRowDelegate::hoverButton() const
{
    const std::optional<int> part = hoverPart();
    return part ? std::optional<Button>(Button(*part)) : std::nullopt;
}

SongRowDelegate::Look SongRowDelegate::lookOf(const QModelIndex& index) const
{
    // An empty current id marks no row, not even one whose own id reads as an empty string.
    const bool current = !m_currentId.isEmpty() && index.data(RowRole::id).toString() == m_currentId;
    return {index.data(Qt::DisplayRole).toString(), index.data(RowRole::favourite).toBool(), current,
            current && m_playing};
}

void SongRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // A row without a song record is left blank, and no look is remembered for it.
    const QVariant record = index.data(RowRole::song);
    if (!record.isValid())
        return;
    const Song song = record.value<Song>();
    const Look look = lookOf(index);
    m_painted.remember(index.row(), look);

    const ColorScheme& scheme = AppTheme::scheme();
    const QRect row = option.rect;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);

    // The tint goes down first, so that the hover, the art and the texts lie over it.
    if (look.current)
        painter->fillRect(row, AppTheme::withAlpha(orange, 0.08));
    paintHover(*painter, row, index.row(), scheme.onSurface);

    // Leading art tile, title and subtitle.
    const QRectF art = paintArt(*painter, row, index.row(), song, artEdge, look.playing);
    // The texts end 8 pixels before the star, the leftmost button.
    paintTexts(*painter, row, textLeftOf(art), buttonRect(row, Button::star).left() - 8, look.title,
               index.data(RowRole::subtitle).toString(), scheme.onSurface, scheme.onSurfaceVariant);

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
        // The part number is the same in every row, so the row has to match as well.
        const bool hovered = index.row() == hoverRow() && hoverPart() == int(button);
        paintButton(*painter, box, box.center(), glyph, ink, hovered, m_taps.holding(index.row(), int(button)));
    }
    paintFocus(*painter, row, index.row(), option.state & QStyle::State_HasFocus);
    painter->restore();
}

} // namespace zedaz
