#include "shuffle_queue_button.h"

#include "music_player.h"
#include "notification_bar.h"
#include "theme.h"

namespace zedaz {

void shuffleQueue(QWidget* context, MusicPlayer& music)
{
    music.shuffleQueue();
    NotificationBar::show(context, QStringLiteral("Queue shuffled. The song playing stays first."));
}

ShuffleQueueButton::ShuffleQueueButton(MusicPlayer& music, QWidget* parent)
    : RingButton(parent), m_music(music)
{
    setIcon(QStringLiteral("shuffle"));
    setLabel(QStringLiteral("Shuffle"));
    setToolTip(QStringLiteral("Shuffle the queue"));
    setAccessibleName(toolTip());
    setRing(Qt::transparent, AppTheme::withAlpha(Qt::white, 0.7));
    refresh();
    for (const auto changed : {&MusicPlayer::queueChanged, &MusicPlayer::playbackChanged})
        connect(&m_music, changed, this, &ShuffleQueueButton::refresh);
    connect(this, &QAbstractButton::clicked, this, [this] { shuffleQueue(this, m_music); });
}

void ShuffleQueueButton::refresh()
{
    // The play order holds the queue's entries in another order, so its length is the
    // queue's; reading that avoids building the play order on every position tick.
    const bool enabled = m_music.queue().songs().size() > 1;
    if (enabled != isEnabled())
        setEnabled(enabled);
}

} // namespace zedaz
