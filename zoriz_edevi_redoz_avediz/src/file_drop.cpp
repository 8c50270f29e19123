/*
 * Watches the drag and drop events of the whole application and takes local files and folders
 * dropped on one window into the music library. The event filter asks wantedPaths() on enter, move
 * and drop alike, so the pointer shows during the drag what the drop will do. A drop then goes one
 * of two ways: with a playlist file among the paths the whole list leaves through
 * playlistsDropped(), otherwise takeIn() hands it to the player and shows a banner when that is
 * done.
 */
#include "file_drop.h"

#include "library/song.h"
#include "music_player.h"
#include "notification_bar.h"
#include "playlists/playlist_file.h"

#include <QApplication>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

#include <algorithm>

namespace zedaz {

QString songsAddedText(int count)
{
    if (count <= 0)
        return {};
    return count == 1 ? QStringLiteral("1 song added.") : QString::number(count) + QStringLiteral(" songs added.");
}

FileDrop::FileDrop(QWidget* window, QWidget* context, MusicPlayer& music)
    : QObject(window)
    , m_window(window)
    , m_context(context)
    , m_music(music)
{
    window->setAcceptDrops(true);
    // Seen before any control under the pointer: a text field would take a file's address
    // as text.
    qApp->installEventFilter(this);
}

FileDrop::~FileDrop()
{
    qApp->removeEventFilter(this);
}

QStringList FileDrop::wantedPaths(const QMimeData* data)
{
    QStringList paths;
    if (!data || !data->hasUrls())
        return paths;
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile())
            continue;
        const QString path = url.toLocalFile();
        const QFileInfo info(path);
        if (info.isDir()) {
            paths.append(path);
            continue;
        }
        // suffix() is what follows the last dot, so "Live.Take.MP3" is looked up as "mp3".
        const QString extension = info.suffix().toLower();
        if (info.isFile() && (isAudioExtension(extension) || isVideoExtension(extension)))
            paths.append(path);
        else if (info.exists() && playlistFormatOf(info.fileName())) // read, or said why not
            paths.append(path);
    }
    return paths;
}

bool FileDrop::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
        return false;
    auto* target = qobject_cast<QWidget*>(watched);
    if (!target || !m_window || target->window() != m_window)
        return false;
    // Drag enter and drag move events both derive from QDropEvent, so one cast serves the three
    // types.
    auto* drop = static_cast<QDropEvent*>(event);
    const QStringList paths = wantedPaths(drop->mimeData());
    if (paths.isEmpty() || !(drop->possibleActions() & Qt::CopyAction)) {
        const QList<QUrl> urls = drop->mimeData() ? drop->mimeData()->urls() : QList<QUrl>();
        const bool files = std::any_of(urls.cbegin(), urls.cend(), [](const QUrl& url) { return url.isLocalFile(); });
        if (!files)
            return false; // text and the like stay with the control under the pointer
        drop->ignore(); // files the player does not play: refused, not typed into a field
        return true;
    }
    // A source that is told of a move may remove its files, so the action is set to copy even when
    // a move was proposed.
    drop->setDropAction(Qt::CopyAction);
    drop->accept();
    if (type == QEvent::Drop) {
        if (std::any_of(paths.cbegin(), paths.cend(), [](const QString& path) { return playlistFormatOf(path).has_value(); }))
            emit playlistsDropped(paths);
        else
            takeIn(paths);
    }
    return true;
}

// The window may close while the player reads the files. After the wait the members are reached
// only through `self`, and the count is returned even when no banner can be shown.
QCoro::Task<int> FileDrop::takeIn(QStringList paths)
{
    QPointer<FileDrop> self(this);
    MusicPlayer* music = &m_music;
    QCoro::Task<QList<Song>> taking = music->takeIn(std::move(paths));
    const QList<Song> songs = co_await std::move(taking);
    const int count = int(songs.size());
    if (self && self->m_context && count > 0)
        NotificationBar::show(self->m_context, songsAddedText(count));
    co_return count;
}

} // namespace zedaz
