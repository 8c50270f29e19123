/*
 * Keeps the button in step with the player and turns a tap into a change of mode. The button
 * stores no mode of its own: refresh() reads it from the player at construction and on each
 * playbackChanged, and pick() reads it again when the sheet opens. pick() hands the choice to the
 * player and leaves the icon and label alone, since refresh() is what changes them.
 */
#include "mode_button.h"

#include "music_colors.h"
#include "music_player.h"
#include "theme.h"
#include "zedaz_menu_sheet.h"

#include <QLabel>
#include <QPointer>

namespace zedaz {

ModeButton::ModeButton(MusicPlayer& music, QWidget* parent)
    : RingButton(parent), m_music(music)
{
    setRing(AppTheme::withAlpha(Qt::white, 0.18), Qt::white);
    refresh();
    connect(&m_music, &MusicPlayer::playbackChanged, this, &ModeButton::refresh);
    connect(this, &QAbstractButton::clicked, this, [this] { pick(); });
}

QString ModeButton::iconOf(PlayMode mode)
{
    switch (mode) {
    case PlayMode::inOrder: return QStringLiteral("repeat");
    case PlayMode::random: return QStringLiteral("casino");
    case PlayMode::stopAtEnd: return QStringLiteral("stop_circle");
    }
    // Reached only by a value outside the three enumerators, which gets the same icon as inOrder.
    return QStringLiteral("repeat");
}

void ModeButton::refresh()
{
    const PlayMode mode = m_music.playback().mode();
    setIcon(iconOf(mode));
    setLabel(zedaz::shortLabel(mode));
    const QString tip = zedaz::label(mode) + QStringLiteral(". Tap to change");
    // refresh() runs on each playbackChanged, so the tip and accessible name are written only when
    // the mode's text differs.
    if (toolTip() != tip) {
        setToolTip(tip);
        setAccessibleName(tip);
    }
}

QCoro::Task<void> ModeButton::pick()
{
    const QColor orange(MusicColors::orange);
    const PlayMode inForce = m_music.playback().mode();
    QList<ZedazMenuItem<PlayMode>> items;
    for (const PlayMode mode : allPlayModes) {
        ZedazMenuItem<PlayMode> item;
        item.value = mode;
        item.label = zedaz::label(mode);
        item.icon = iconOf(mode);
        item.color = orange;
        item.subtitle = zedaz::description(mode);
        if (mode == inForce) {
            // The item carries a function that makes the mark, so the colour is copied into it
            // rather than referenced.
            item.trailing = [orange] {
                auto* mark = new QLabel(QStringLiteral("check_circle"));
                mark->setObjectName(QStringLiteral("modeInForce"));
                mark->setFont(AppTheme::iconFont(24));
                QPalette palette = mark->palette();
                palette.setColor(QPalette::WindowText, orange);
                mark->setPalette(palette);
                mark->setStyleSheet(QStringLiteral("color: %1;").arg(orange.name()));
                return mark;
            };
        }
        items.append(item);
    }
    // Taken before the wait, so that the code after it does not go through this button, which may
    // be gone by then.
    MusicPlayer* music = &m_music;
    const std::optional<PlayMode> chosen = co_await showZedazMenuSheet(this, items, QStringLiteral("When a song ends"));
    if (chosen)
        co_await music->setMode(*chosen);
}

} // namespace zedaz
