/*
 * Replaces the painting of QTabBar with an icon above a label, and leaves tab choice, scrolling
 * and keys to the base class. tabSizeHint() and paintEvent() share labelFont() and the height
 * constant, so the measured and painted tabs agree. The icons are kept beside the base class's
 * tabs and matched by index.
 */
#include "top_tab_bar.h"

#include "focus_ring.h"
#include "music_colors.h"
#include "theme.h"

#include <QFocusEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace zedaz {

namespace {

constexpr int tabHeight = 46;
constexpr int tabIconPx = 22;
constexpr int indicator = 3;

} // namespace

TopTabBar::TopTabBar(QWidget* parent)
    : QTabBar(parent)
{
    // Tabs keep the width from tabSizeHint() instead of stretching to fill the bar.
    setExpanding(false);
    setDrawBase(false);
    setUsesScrollButtons(true);
    setElideMode(Qt::ElideNone);
    setDocumentMode(true);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QFont TopTabBar::labelFont()
{
    QFont font = AppTheme::font(TextStyle::labelSmall, 700);
    font.setPixelSize(10);
    return font;
}

int TopTabBar::addTopTab(const QString& icon, const QString& label)
{
    // The icon at position i belongs to tab i. This holds as long as tabs are only added here, at
    // the end, and not moved or removed.
    m_icons.append(icon);
    const int index = addTab(label);
    setTabToolTip(index, QString());
    return index;
}

QSize TopTabBar::tabSizeHint(int index) const
{
    const QFontMetrics metrics(labelFont());
    // A label 30 pixels wide would need 62 and gets the minimum of 72; one of 60 gets 92.
    return {qMax(72, metrics.horizontalAdvance(tabText(index)) + 32), tabHeight};
}

void TopTabBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ColorScheme scheme = AppTheme::scheme();
    const QColor orange(MusicColors::orange);
    const QColor other = MusicColors::mutedText(scheme);
    const QFont font = labelFont();
    const QFontMetrics metrics(font);
    const int textHeight = metrics.height();
    // Centres icon, 2-pixel gap and text as one block: a text height of 12 leaves (46 - 22 - 2 -
    // 12) / 2 = 5 pixels above.
    const int top = (tabHeight - tabIconPx - 2 - textHeight) / 2;
    for (int i = 0; i < count(); ++i) {
        const QRect box = tabRect(i);
        // Tabs scrolled out of the strip are not painted.
        if (!box.intersects(rect()))
            continue;
        const bool selected = i == currentIndex();
        const QColor ink = selected ? orange : other;
        // QRect::center() gives a whole pixel. In a tab 73 pixels wide from x = 0 it is 36, and
        // the added half gives the true middle, 36.5.
        const QRectF glyph(box.center().x() + 0.5 - tabIconPx / 2.0, box.top() + top, tabIconPx, tabIconPx);
        AppTheme::drawIcon(painter, glyph, m_icons.value(i), ink);
        painter.setFont(font);
        painter.setPen(ink);
        painter.drawText(QRect(box.left(), box.top() + top + tabIconPx + 2, box.width(), textHeight), Qt::AlignCenter,
                         tabText(i));
        if (selected) {
            QPainterPath line;
            // bottom() is the last pixel row, so the edge is one further: a tab from row 0 to 45
            // has its line from 43 to 46.
            line.addRoundedRect(QRectF(box.left(), box.bottom() + 1 - indicator, box.width(), indicator), 1.5, 1.5);
            painter.fillPath(line, orange);
            // The ring stops above the indicator line, so that both show.
            if (hasFocus() && m_keyboardFocus)
                FocusRing::paint(painter, QRectF(box).adjusted(0, 0, 0, -(indicator + 1)), 8);
        }
    }
}

void TopTabBar::focusInEvent(QFocusEvent* event)
{
    QTabBar::focusInEvent(event);
    // hasFocus() does not tell how the focus came, so the answer is kept for paintEvent(). It need
    // not be reset on focus out, because the ring also requires hasFocus().
    m_keyboardFocus = FocusRing::shows(event->reason());
    update();
}

void TopTabBar::focusOutEvent(QFocusEvent* event)
{
    QTabBar::focusOutEvent(event);
    update();
}

} // namespace zedaz
