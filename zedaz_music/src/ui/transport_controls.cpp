/*
 * Builds the row of playback buttons, connects them to the player, and fits them to the widget by
 * hand without a Qt layout. Each button reports a natural size; layoutControls() derives one scale
 * from their sum and places them from left to right. Clicks go straight to the player, and the row
 * learns the outcome through playbackChanged, which runs refresh(). That sets the play button's
 * glyph and lays the row out again only if its natural size has changed.
 */
#include "transport_controls.h"

#include "mode_button.h"
#include "music_colors.h"
#include "music_player.h"
#include "shuffle_queue_button.h"
#include "theme.h"

#include <QPainter>

#include <chrono>

namespace zedaz {

using namespace std::chrono_literals;

namespace {

constexpr int spacing = 6;

// A white icon with a tooltip, inside a square hit area 16 pixels larger than the icon.
class GlyphButton : public ScaledButton {
public:
    GlyphButton(const QString& icon, const QString& tip, int iconPx, QWidget* parent)
        : ScaledButton(parent), m_icon(icon), m_iconPx(iconPx)
    {
        setToolTip(tip);
        setAccessibleName(tip);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
    }

    // The 16 extra pixels are the 8 on each side that paintNatural() takes off again for the icon:
    // an icon of 32 gives a button of 48.
    QSize naturalSize() const override { return {m_iconPx + 16, m_iconPx + 16}; }

protected:
    void paintNatural(QPainter& painter) override
    {
        const QRectF box(QPointF(0, 0), QSizeF(naturalSize()));
        if (hovered() || isDown() || hasFocus()) {
            painter.setPen(Qt::NoPen);
            // The disc appears on hover, press or focus, and is stronger while pressed.
            painter.setBrush(AppTheme::withAlpha(Qt::white, isDown() ? 0.2 : 0.12));
            painter.drawEllipse(box);
        }
        AppTheme::drawIcon(painter, box.adjusted(8, 8, -8, -8), m_icon, Qt::white);
    }

private:
    QString m_icon;
    int m_iconPx;
};

// The white play/pause circle with an orange glyph and a soft shadow (elevation 4).
class PlayButton : public ScaledButton {
public:
    PlayButton(int diameter, QWidget* parent)
        : ScaledButton(parent), m_diameter(diameter)
    {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        // Gives the button its first tooltip and spoken name, before any playback state has
        // arrived.
        setPlaying(false);
    }

    void setPlaying(bool playing)
    {
        // Repeated notifications of the same state cost no repaint. m_known lets the very first
        // call through, although m_playing already starts as false.
        if (m_known && playing == m_playing)
            return;
        m_known = true;
        m_playing = playing;
        const QString name = playing ? QStringLiteral("Pause") : QStringLiteral("Play");
        setToolTip(name);
        setAccessibleName(name);
        update();
    }

    // Room for the shadow on all sides: a circle of 72 gives 80, and one of 54 gives 62.
    QSize naturalSize() const override { return {m_diameter + 2 * shadow, m_diameter + 2 * shadow}; }

protected:
    void paintNatural(QPainter& painter) override
    {
        const QRectF circle(shadow, shadow, m_diameter, m_diameter);
        painter.setPen(Qt::NoPen);
        // A shadow that fades outwards and falls a little below the circle.
        for (int i = shadow; i >= 1; --i) {
            painter.setBrush(QColor(0, 0, 0, 14));
            painter.drawEllipse(circle.adjusted(-i, -i + 2, i, i + 2));
        }
        painter.setBrush(Qt::white);
        painter.drawEllipse(circle);
        if (hovered() || isDown()) {
            painter.setBrush(AppTheme::withAlpha(QColor(MusicColors::orange), isDown() ? 0.16 : 0.08));
            painter.drawEllipse(circle);
        }
        // The glyph scales with the circle: a diameter of 72 gives 44.64.
        const qreal glyph = m_diameter * 0.62;
        AppTheme::drawIcon(painter, QRectF(circle.center() - QPointF(glyph / 2, glyph / 2), QSizeF(glyph, glyph)),
                           m_playing ? QStringLiteral("pause") : QStringLiteral("play_arrow"),
                           QColor(MusicColors::orange));
    }

private:
    static constexpr int shadow = 4;
    int m_diameter;
    bool m_playing = false;
    bool m_known = false;
};

} // namespace

TransportControls::TransportControls(MusicPlayer& music, bool big, ShuffleQueueButton* shuffle, ModeButton* mode,
                                     QWidget* parent)
    : QWidget(parent), m_music(music), m_big(big)
{
    const int skip = big ? 40 : 32;
    const int jump = big ? 30 : 24;
    // The click handlers keep this pointer, so the player must outlive the row.
    MusicPlayer* player = &m_music;

    if (shuffle) {
        // Makes the row the owner. setParent() also hides a widget, which is why all buttons are
        // shown explicitly further down.
        shuffle->setParent(this);
        m_buttons.append(shuffle);
    }
    auto* back = new GlyphButton(QStringLiteral("replay_5"), QStringLiteral("Back 5 seconds"), jump, this);
    connect(back, &QAbstractButton::clicked, this, [player] { player->seekBy(-5s); });
    auto* previous = new GlyphButton(QStringLiteral("skip_previous"), QStringLiteral("Previous"), skip, this);
    connect(previous, &QAbstractButton::clicked, this, [player] { player->previous(); });
    m_play = new PlayButton(big ? 72 : 54, this);
    connect(m_play, &QAbstractButton::clicked, this, [player] { player->toggle(); });
    auto* next = new GlyphButton(QStringLiteral("skip_next"), QStringLiteral("Next"), skip, this);
    connect(next, &QAbstractButton::clicked, this, [player] { player->next(); });
    auto* on = new GlyphButton(QStringLiteral("forward_5"), QStringLiteral("On 5 seconds"), jump, this);
    connect(on, &QAbstractButton::clicked, this, [player] { player->seekBy(5s); });
    // The order in this list is the order on screen, since layoutControls() places the buttons by
    // it.
    m_buttons << back << previous << m_play << next << on;
    if (mode) {
        mode->setParent(this);
        m_buttons.append(mode);
    }
    for (ScaledButton* button : std::as_const(m_buttons))
        button->show();

    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Sets the first play state and lays out the row: m_laidOutFor starts as an invalid size,
    // which differs from the natural one.
    refresh();
    connect(&m_music, &MusicPlayer::playbackChanged, this, &TransportControls::refresh);
}

QWidget* TransportControls::control(const QString& name) const
{
    for (ScaledButton* button : m_buttons) {
        // The play button's name changes with its state, so "Play" finds it only while nothing
        // plays and "Pause" only while something does.
        if (button->toolTip() == name || button->accessibleName() == name)
            return button;
    }
    return nullptr;
}

void TransportControls::refresh()
{
    // m_play always holds the PlayButton made in the constructor; its type is known only in this
    // file, hence the cast.
    static_cast<PlayButton*>(m_play)->setPlaying(m_music.playback().playing());
    // The mode's short label sets the width of the mode button.
    if (naturalSize() != m_laidOutFor)
        layoutControls();
}

QSize TransportControls::naturalSize() const
{
    int width = 0;
    int height = 0;
    for (const ScaledButton* button : m_buttons) {
        const QSize natural = button->naturalSize();
        width += natural.width();
        height = qMax(height, natural.height());
    }
    // One gap fewer than there are buttons, and none for an empty list. The small row without
    // shuffle and mode buttons is 40 + 48 + 62 + 48 + 40 + 4 * 6 = 262 wide and 62 high.
    width += spacing * int(qMax<qsizetype>(0, m_buttons.size() - 1));
    return {width, height};
}

QSize TransportControls::sizeHint() const
{
    return naturalSize();
}

QSize TransportControls::minimumSizeHint() const
{
    // Any width will do: the row shrinks to fit.
    return {0, int(naturalSize().height() * 0.5)};
}

void TransportControls::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutControls();
}

void TransportControls::layoutControls()
{
    const QSize natural = naturalSize();
    // Remembered on every layout, whether from a resize or a refresh, so that refresh() compares
    // with the size last used.
    m_laidOutFor = natural;
    // The scale is the smaller of the width and height ratios and never above 1. A natural size of
    // 262 by 62 in a widget of 131 by 62 gives 0.5.
    m_scale = natural.width() > 0 ? qMin(1.0, qreal(width()) / natural.width()) : 1.0;
    m_scale = qMin(m_scale, natural.height() > 0 ? qreal(height()) / natural.height() : 1.0);
    // Half of the space left over goes before the first button, which centres the row.
    qreal x = (width() - natural.width() * m_scale) / 2.0;
    for (ScaledButton* button : std::as_const(m_buttons)) {
        button->setScale(m_scale);
        const QSizeF size = QSizeF(button->naturalSize()) * m_scale;
        // toAlignedRect() rounds outwards to whole pixels, so no button is cut. x itself stays
        // fractional, so the rounding does not add up along the row.
        button->setGeometry(QRectF(QPointF(x, (height() - size.height()) / 2.0), size).toAlignedRect());
        x += size.width() + spacing * m_scale;
    }
}

} // namespace zedaz
