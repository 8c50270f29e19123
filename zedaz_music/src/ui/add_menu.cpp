#include "add_menu.h"

#include "music_colors.h"
#include "music_player.h"
#include "notification_bar.h"
#include "playlist_picker.h"
#include "zedaz_menu_sheet.h"

#include <QPointer>

namespace zedaz {

AddMenu::AddMenu(MusicPlayer& music, const Song& song, std::optional<QString> playlist, QWidget* parent)
    : IconButton(QStringLiteral("add_circle"), QStringLiteral("Add to queue or playlist"), parent, 40)
    , m_music(music)
    , m_song(song)
    , m_playlist(std::move(playlist))
{
    setColor(QColor(MusicColors::orange));
    connect(this, &QAbstractButton::clicked, this, [this] { open(this, m_music, m_song, m_playlist); });
}

QCoro::Task<void> AddMenu::open(QWidget* control, MusicPlayer& music, Song song, std::optional<QString> playlist)
{
    QPointer<QWidget> shown(control);
    QList<ZedazMenuRow<QString>> rows{
        zedazIconMenuItem(QStringLiteral("queue_music"), QColor(MusicColors::orange), QStringLiteral("Add to queue"),
                          QStringLiteral("queue")),
        zedazIconMenuItem(QStringLiteral("playlist_add"), QColor(MusicColors::deepPurple), QStringLiteral("Add to playlist"),
                          QStringLiteral("playlist")),
    };
    if (playlist) {
        rows.append(zedazIconMenuItem(QStringLiteral("playlist_remove"), QColor(0xFF546E7A),
                                      QStringLiteral("Remove from this playlist"), QStringLiteral("remove")));
    }
    const std::optional<QString> choice = co_await showZedazPopupMenu<QString>(control, rows);
    if (!choice)
        co_return;

    if (*choice == QLatin1String("queue")) {
        co_await music.addToQueue(song);
        if (shown)
            NotificationBar::show(shown, u'"' + song.title() + QStringLiteral("\" plays next."));
    } else if (*choice == QLatin1String("playlist")) {
        if (!shown)
            co_return;
        const std::optional<QString> name = co_await PlaylistPicker::ask(control, music);
        if (!name)
            co_return;
        co_await music.addToPlaylist(*name, song);
        if (shown)
            NotificationBar::show(shown, QStringLiteral("Added to \"") + *name + QStringLiteral("\"."));
    } else if (*choice == QLatin1String("remove") && playlist) {
        co_await music.removeFromPlaylist(*playlist, song);
    }
}

} // namespace zedaz
