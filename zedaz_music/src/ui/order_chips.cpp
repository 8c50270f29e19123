/*
 * Builds one checkable chip for each entry of allSongOrders in a scrolling strip, and keeps the
 * selection and the keyboard focus in step. setOrder() checks the chip with the matching order and
 * unchecks the others. A click goes through it and then emits chosen(), while a direct call emits
 * nothing. setTabStop() leaves Tab focus with a single chip, and the event filter moves that role
 * as focus enters, leaves or follows the arrow keys.
 */
#include "order_chips.h"

#include "music_colors.h"
#include "theme.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>

namespace zedaz {

namespace {

constexpr int chipIconPx = 18;
constexpr int chipHeight = 32;

// Used for both measuring and painting, so the width from sizeHint() fits the drawn label.
QFont chipFont()
{
    return AppTheme::font(TextStyle::labelLarge, 500);
}

} // namespace

OrderChip::OrderChip(SongOrder order, QWidget* parent)
    : HoverButton(parent), m_order(order)
{
    setCheckable(true);
    setText(label(order));
    setToolTip(hint(order));
    setAccessibleName(label(order));
    setAccessibleDescription(hint(order));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize OrderChip::sizeHint() const
{
    const QFontMetrics metrics(chipFont());
    // Left margin, icon, gap, label and right margin: a label 40 pixels wide gives 8 + 18 + 8 + 40
    // + 12 = 86.
    return {8 + chipIconPx + 8 + metrics.horizontalAdvance(text()) + 12, chipHeight};
}

void OrderChip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ColorScheme scheme = MusicColors::scheme();
    const QColor orange(MusicColors::orange);
    QPainterPath shape;
    // The half-pixel inset puts the one-pixel outline on pixel centres, so it is sharp and not
    // clipped at the edges.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    if (isChecked()) {
        painter.fillPath(shape, AppTheme::withAlpha(orange, 0.2));
    } else {
        painter.setPen(QPen(scheme.outlineVariant, 1));
        painter.drawPath(shape);
    }
    // This tint lies over the selected and the unselected look alike; a pressed chip takes the
    // stronger one even while hovered.
    if (hovered() || isDown())
        painter.fillPath(shape, AppTheme::withAlpha(scheme.onSurface, isDown() ? 0.12 : 0.06));
    const QColor ink = isChecked() ? (scheme.dark ? QColor(Qt::white) : QColor(MusicColors::deepPurple))
                                   : MusicColors::mutedText(scheme);
    AppTheme::drawIcon(painter, QRectF(8, (height() - chipIconPx) / 2.0, chipIconPx, chipIconPx), OrderChips::iconOf(m_order),
                       isChecked() ? orange : ink);
    painter.setFont(chipFont());
    painter.setPen(isChecked() ? scheme.onSurface : ink);
    // The label starts at x = 34, the same sum of margin, icon and gap that sizeHint() counts.
    painter.drawText(QRect(8 + chipIconPx + 8, 0, width() - (8 + chipIconPx + 8), height()), Qt::AlignLeft | Qt::AlignVCenter,
                     text());
}

OrderChips::OrderChips(QWidget* parent)
    : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(true);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setFocusPolicy(Qt::NoFocus); // the chips take the focus, not the strip around them

    auto* strip = new QWidget(this);
    strip->setAutoFillBackground(false);
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(16, 6, 16, 6);
    row->setSpacing(8);
    for (const SongOrder order : allSongOrders) {
        auto* chip = new OrderChip(order, strip);
        connect(chip, &QAbstractButton::clicked, this, [this, order] {
            // A tap on the selected chip keeps it selected.
            setOrder(order);
            emit chosen(order);
        });
        chip->installEventFilter(this);
        // The list follows the order on the screen, which the arrow keys rely on to find a
        // neighbour.
        m_chips.append(chip);
        row->addWidget(chip);
    }
    // Takes up spare width, so the chips stay together at the leading edge when the strip is wider
    // than they need.
    row->addStretch(1);
    setWidget(strip);
    viewport()->setAutoFillBackground(false);
    // The 12 is the row's upper and lower margin of 6 each. Room for the scroll bar is reserved
    // even while it is hidden, so its appearance neither covers the chips nor changes the height.
    setFixedHeight(chipHeight + 12 + horizontalScrollBar()->sizeHint().height());
}

QString OrderChips::iconOf(SongOrder order)
{
    switch (order) {
    case SongOrder::title: return QStringLiteral("sort_by_alpha");
    case SongOrder::artist: return QStringLiteral("person");
    case SongOrder::album: return QStringLiteral("album");
    case SongOrder::added: return QStringLiteral("download");
    case SongOrder::plays: return QStringLiteral("repeat");
    case SongOrder::lastPlayed: return QStringLiteral("history");
    case SongOrder::year: return QStringLiteral("event");
    case SongOrder::length: return QStringLiteral("timer");
    case SongOrder::size: return QStringLiteral("sd_storage");
    case SongOrder::folder: return QStringLiteral("folder_open");
    }
    // Reached only by a value outside the cases above.
    return QStringLiteral("sort");
}

void OrderChips::setOrder(SongOrder order)
{
    for (OrderChip* chip : std::as_const(m_chips))
        chip->setChecked(chip->order() == order);
    // Runs after the checks are updated, because tabStop() reads them. A chip that has the focus
    // stays the stop even if another one was just selected.
    setTabStop(tabStop());
}

OrderChip* OrderChips::tabStop() const
{
    OrderChip* stop = nullptr;
    for (OrderChip* chip : m_chips) {
        if (chip->hasFocus())
            return chip;
        if (chip->isChecked())
            stop = chip;
    }
    // With nothing focused or selected the first chip is the stop; an empty list gives nullptr.
    return stop ? stop : m_chips.value(0);
}

void OrderChips::setTabStop(OrderChip* stop)
{
    for (OrderChip* chip : std::as_const(m_chips))
        chip->setFocusPolicy(chip == stop ? Qt::TabFocus : Qt::NoFocus);
}

bool OrderChips::eventFilter(QObject* watched, QEvent* event)
{
    auto* chip = qobject_cast<OrderChip*>(watched);
    // The scroll area watches its own content widget through this same function, so events of
    // anything but a chip must reach the base class.
    if (!chip)
        return QScrollArea::eventFilter(watched, event);
    if (event->type() == QEvent::FocusIn) {
        // Focus can also arrive by a direct setFocus(), so the stop follows it here and the chip
        // is scrolled into view with 16 pixels to spare at the side.
        setTabStop(chip);
        ensureWidgetVisible(chip, 16, 0);
    } else if (event->type() == QEvent::FocusOut && !chip->isChecked()) {
        // Leaving the row: Tab comes back to the selected chip.
        setTabStop(tabStop());
    } else if (event->type() == QEvent::ShortcutOverride) {
        // Space, Enter and the arrows are the chips' while one has the focus.
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Accepting the override makes Qt deliver the key as an ordinary key press instead of
        // triggering a shortcut bound to it.
        if (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Left
            || key == Qt::Key_Right)
            event->accept();
    } else if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Combinations such as Ctrl+Right are left to the chip. The keypad flag is masked out
        // because the keypad's Enter carries it.
        if (key->modifiers() & ~Qt::KeypadModifier)
            return false;
        const int at = m_chips.indexOf(chip);
        int to = -1;
        if (key->key() == Qt::Key_Left || key->key() == Qt::Key_Right) {
            // In a right-to-left layout the next chip lies to the left, so Right goes to at - 1
            // there and Left to at + 1.
            const bool forward = (key->key() == Qt::Key_Right) != (layoutDirection() == Qt::RightToLeft);
            to = forward ? at + 1 : at - 1;
            if (to >= 0 && to < m_chips.size()) {
                setTabStop(m_chips.at(to));
                m_chips.at(to)->setFocus(Qt::TabFocusReason);
            }
            // Consumed at the ends too, where nothing moves: Left on the first chip gives -1 and
            // there is no wrapping round.
            return true;
        }
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Takes the same path as a mouse click. Space needs no branch, since QAbstractButton
            // handles it.
            chip->click();
            return true;
        }
    }
    return false;
}

OrderChip* OrderChips::chip(SongOrder order) const
{
    for (OrderChip* chip : m_chips) {
        if (chip->order() == order)
            return chip;
    }
    return nullptr;
}

} // namespace zedaz
