/*
 * A press on the button starts a coroutine that offers a sheet of actions for one song, waits for
 * the choice, carries it out through MusicPlayer and reports the outcome in a notification. Rename
 * and delete wait for a second dialog first. The control can be destroyed during any of these
 * waits, so a guarded pointer to it is tested before each notification. Once a library operation
 * has started, losing the control drops only its message.
 */
#include "minus_button.h"

#include "music_colors.h"
#include "music_player.h"
#include "notification_bar.h"
#include "zedaz_dialogs.h"
#include "zedaz_menu_sheet.h"

#include <QPointer>

namespace zedaz {

namespace {

// What a tile of the minus button's sheet stands for; `to` is the tab of a move.
struct MinusChoice {
    enum class Action { move, rename, removeFromLibrary, deleteFromDevice };
    Action action = Action::move;
    MusicKind to = MusicKind::song;
};

QString tabOf(MusicKind kind)
{
    switch (kind) {
    case MusicKind::song: return QStringLiteral("Songs");
    case MusicKind::sound: return QStringLiteral("Sounds");
    case MusicKind::video: return QStringLiteral("Videos");
    }
    // Reached only for a value outside the three kinds; the switch covers each of them.
    return {};
}

QString quoted(const QString& text)
{
    return u'"' + text + u'"';
}

} // namespace

MinusButton::MinusButton(MusicPlayer& music, const Song& song, QWidget* parent)
    : IconButton(QStringLiteral("remove_circle_outline"), QStringLiteral("Move, remove or delete"), parent, 40)
    , m_music(music)
    , m_song(song)
{
    // The returned task is dropped: a QCoro coroutine starts at once and runs on without it.
    connect(this, &QAbstractButton::clicked, this, [this] { open(this, m_music, m_song); });
}

// The song is taken by value so that the coroutine keeps its own copy across the waits, even if
// the button that held it is gone.
QCoro::Task<void> MinusButton::open(QWidget* control, MusicPlayer& music, Song song)
{
    QPointer<QWidget> shown(control);
    // Kind and title are read once, before the sheet opens. The messages therefore name the song
    // as it was called then, also after it has been moved, removed or deleted.
    const MusicKind kind = music.library().kindOf(song);
    const QString title = music.library().titleOf(song);

    using Action = MinusChoice::Action;
    QList<ZedazMenuItem<MinusChoice>> items;
    const auto move = [&](MusicKind to, const QString& icon, QRgb color) {
        items.append({.value = {Action::move, to}, .label = QStringLiteral("Move to ") + tabOf(to),
                      .icon = icon, .color = QColor(color)});
    };
    // The current tab is never offered, and Videos only for a song that is a video. An audio song
    // under Songs gets just "Move to Sounds"; a video there gets Sounds and Videos.
    if (kind != MusicKind::song)
        move(MusicKind::song, QStringLiteral("library_music"), MusicColors::orange);
    if (kind != MusicKind::sound)
        move(MusicKind::sound, QStringLiteral("graphic_eq"), 0xFF00897B);
    if (kind != MusicKind::video && song.isVideo())
        move(MusicKind::video, QStringLiteral("movie"), 0xFFD81B60);
    // These values leave `to` at its default, which is read only for a move.
    items.append({.value = {Action::rename}, .label = QStringLiteral("Rename"),
                  .icon = QStringLiteral("drive_file_rename_outline"), .color = QColor(0xFF5C6BC0)});
    items.append({.value = {Action::removeFromLibrary}, .label = QStringLiteral("Remove from Library"),
                  .icon = QStringLiteral("playlist_remove"), .color = QColor(0xFF546E7A),
                  .subtitle = QStringLiteral("The file stays on the device")});
    items.append({.value = {Action::deleteFromDevice}, .label = QStringLiteral("Delete from device"),
                  .icon = QStringLiteral("delete_forever"), .color = QColor(0xFFD32F2F), .destructive = true});

    const std::optional<MinusChoice> choice = co_await showZedazMenuSheet<MinusChoice>(control, items, title);
    // Closing the sheet without a choice, or losing the control meanwhile, ends here with nothing
    // changed.
    if (!choice || !shown)
        co_return;

    switch (choice->action) {
    case Action::move:
        co_await music.moveTo(song, choice->to);
        if (shown)
            NotificationBar::show(shown, quoted(title) + QStringLiteral(" is in ") + tabOf(choice->to) + QStringLiteral(" now."));
        break;
    case Action::rename: {
        const std::optional<QString> text =
            co_await askText(control, QStringLiteral("Title"), QStringLiteral("Rename"), QStringLiteral("Rename"), title);
        // A cancelled dialog, an empty title or a vanished control leaves the old title in place.
        if (!text || text->isEmpty() || !shown)
            co_return;
        co_await music.renameTitle(song, *text);
        if (shown)
            NotificationBar::show(shown, QStringLiteral("Renamed to ") + quoted(*text) + u'.');
        break;
    }
    case Action::removeFromLibrary:
        co_await music.removeFromLibrary(song);
        if (shown)
            NotificationBar::show(shown, QStringLiteral("Removed ") + quoted(title) + QStringLiteral(" from the library."));
        break;
    case Action::deleteFromDevice: {
        const bool confirmed = co_await zedazConfirm(
            control, QStringLiteral("Delete from device?"),
            quoted(title) + QStringLiteral(" is deleted from this device for good. This cannot be undone."));
        if (!confirmed)
            co_return;
        // Unlike the other operations here, this one's result is used: it picks between the
        // success and failure messages.
        const bool deleted = co_await music.deleteFromDevice(song);
        if (shown)
            NotificationBar::show(shown, deleted ? QStringLiteral("Deleted ") + quoted(title) + u'.'
                                                 : QStringLiteral("Could not delete it."));
        break;
    }
    }
}

} // namespace zedaz
