/*
 * Lays out a centred column of tile, text and optional button, and paints the tile itself: a plain
 * child widget only reserves the square, and paintEvent() draws the gradient and the icon at that
 * child's geometry. The constructor fixes the order of the layout items, and setAction() counts on
 * that order when it inserts or removes the button.
 */
#include "empty_state.h"

#include "music_colors.h"
#include "theme.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace zedaz {

namespace {

constexpr int tileSide = 88;
constexpr int tileRadius = 24;
constexpr int iconSize = 48;
constexpr int gap = 16;

} // namespace

EmptyState::EmptyState(const QString& icon, const QString& text, QWidget* parent)
    : QWidget(parent), m_icon(icon)
{
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(32, 24, 32, 24);
    m_layout->setSpacing(0);
    m_layout->addStretch(1);

    // The tile is a fixed spacer that the state paints itself.
    m_tile = new QWidget(this);
    m_tile->setFixedSize(tileSide, tileSide);
    m_tile->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_layout->addWidget(m_tile, 0, Qt::AlignHCenter);
    m_layout->addSpacing(gap);

    m_label = new QLabel(text, this);
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setWordWrap(true);
    m_label->setTextFormat(Qt::PlainText);
    m_label->setMaximumWidth(460);
    m_label->setFont(AppTheme::font(TextStyle::bodyLarge));
    // Unaligned inside a row of stretches, so that the wrapped text gets the height it needs.
    auto* textRow = new QHBoxLayout;
    textRow->addStretch(1);
    // Factor 100 against 1 gives the label nearly the whole row until it reaches its maximum of
    // 460; from there the two stretches share the rest and keep it centred.
    textRow->addWidget(m_label, 100);
    textRow->addStretch(1);
    m_layout->addLayout(textRow);
    m_layout->addStretch(1);
}

QString EmptyState::text() const
{
    return m_label->text();
}

void EmptyState::setIcon(const QString& icon)
{
    if (icon == m_icon)
        return;
    m_icon = icon;
    update(tileRect());
}

void EmptyState::setText(const QString& text)
{
    m_label->setText(text);
}

void EmptyState::setAction(QAbstractButton* button)
{
    if (button == m_action)
        return;
    // With a button present the spacing is item 4 and the button item 5. Taking the button out
    // shifts nothing before it, so `at - 1` still finds the spacing.
    if (m_action) {
        // The spacing item sits right before the button.
        const int at = m_layout->indexOf(m_action);
        m_layout->removeWidget(m_action);
        delete m_layout->takeAt(at - 1);
        // Deferred, so that a button can be replaced or removed from its own click handler.
        m_action->deleteLater();
        m_action = nullptr;
    }
    if (!button)
        return;
    m_action = button;
    button->setParent(this);
    // After the stretch, the tile, its gap and the text row.
    const int afterLabel = 4;
    m_layout->insertSpacing(afterLabel, gap);
    m_layout->insertWidget(afterLabel + 1, button, 0, Qt::AlignHCenter);
    // setParent() hides a widget, so it has to be shown again.
    button->show();
}

QRect EmptyState::tileRect() const
{
    return m_tile->geometry();
}

void EmptyState::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF tile = tileRect();
    QPainterPath path;
    path.addRoundedRect(tile, tileRadius, tileRadius);
    painter.fillPath(path, MusicColors::brand(tile));
    const QRectF glyph(tile.center() - QPointF(iconSize / 2.0, iconSize / 2.0), QSizeF(iconSize, iconSize));
    AppTheme::drawIcon(painter, glyph, m_icon, Qt::white);
}

} // namespace zedaz
