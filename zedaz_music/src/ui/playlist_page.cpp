/*
 * Shows one playlist as a page and exports it to a file. The player's libraryChanged signal leads
 * to refresh(), which hands the song list new rows only when the playlists or songs it was built
 * from have changed. Export runs as a coroutine that may outlive the page, so it works on its own
 * copies and looks at the page again only to show the banner. Tab order is worked out from the
 * three parts of the page each time it is needed.
 */
#include "playlist_page.h"

#include "file_picker.h"
#include "kit_text.h"
#include "library/shared_list.h"
#include "music_player.h"
#include "nav_stack.h"
#include "notification_bar.h"
#include "now_playing_bar.h"
#include "playlist_banners.h"
#include "song_list.h"
#include "tab_stops.h"
#include "zedaz_app_bar.h"

#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace zedaz {

PlaylistPage::PlaylistPage(MusicPlayer& music, const QString& name, QWidget* parent)
    : QWidget(parent), m_music(music), m_name(name)
{
    setObjectName(QStringLiteral("playlistPage"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    ZedazAppBarOptions options;
    options.title = name;
    options.titleChild = kitElidedLabel(name, TextStyle::titleLarge, -1, &ColorScheme::onSurface);
    options.showNav = true;
    options.hints = true;
    options.actions = {BarAction{QStringLiteral("save_alt"), QStringLiteral("Export playlist…"), [this] { exportFile(); }, true}};
    m_appBar = new ZedazAppBar(options, this);
    column->addWidget(m_appBar);

    m_list = new SongList(m_music, this);
    column->addWidget(m_list, 1);
    m_bar = new NowPlayingBar(m_music, this);
    column->addWidget(m_bar);

    // Needs m_list, so it comes after the layout is built; m_built is still false here, which
    // forces the first fill even when both lists are empty.
    refresh();
    connect(&m_music, &MusicPlayer::libraryChanged, this, &PlaylistPage::refresh);
}

QList<QWidget*> PlaylistPage::tabStops() const
{
    return TabStops::leftToRight(m_appBar) + TabStops::within(m_list) + TabStops::within(m_bar);
}

bool PlaylistPage::focusNextPrevChild(bool next)
{
    // When TabStops finds no stop to move to, Qt's own focus order decides.
    return TabStops::move(tabStops(), next) || QWidget::focusNextPrevChild(next);
}

void PlaylistPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Runs from the event loop once the show event is done; with the page as context, the call is
    // dropped if the page is deleted first.
    QTimer::singleShot(0, this, [this] { TabStops::chain(tabStops()); });
}

void PlaylistPage::refresh()
{
    const QList<Playlist> playlists = m_music.library().playlists();
    const QList<Song> songs = m_music.views().songs();
    // Keeping copies of both lists makes this cheap test reliable: while a copy shares the buffer,
    // a QList that is modified must detach to a new one, so changed content cannot sit behind the
    // same data.
    if (m_built && sharesData(playlists, m_builtPlaylists) && sharesData(songs, m_builtSongs))
        return;
    m_built = true;
    m_builtPlaylists = playlists;
    m_builtSongs = songs;
    m_list->setSongs(m_music.views().playlist(m_name),
                     QStringLiteral("No songs in \"") + m_name + QStringLiteral("\" yet. Add them with the + on a song's row."),
                     m_name);
}

QCoro::Task<void> PlaylistPage::exportFile()
{
    // The page may be closed while the file dialog or the export is pending. After the first
    // co_await only these locals are used, and the guarded pointer is tested before the banner.
    QPointer<PlaylistPage> self(this);
    MusicPlayer* music = &m_music;
    const QString name = m_name;
    FilePicker::Filter m3u8{QStringLiteral("M3U8 playlist"), {QStringLiteral("audio/x-mpegurl")}, {QStringLiteral("m3u8")}};
    FilePicker::Filter xspf{QStringLiteral("XSPF playlist"), {QStringLiteral("application/xspf+xml")}, {QStringLiteral("xspf")}};
    QCoro::Task<QString> picking = FilePicker::instance().pickSaveFile(QStringLiteral("Export playlist"),
                                                                       name + QStringLiteral(".m3u8"), {m3u8, xspf});
    const QString path = co_await std::move(picking);
    // An empty path means that no file was chosen; nothing is written and no banner appears.
    if (path.isEmpty())
        co_return;
    QCoro::Task<MusicPlayer::PlaylistExport> exporting = music->exportPlaylist(name, path);
    const MusicPlayer::PlaylistExport exported = co_await std::move(exporting);
    if (self)
        NotificationBar::show(self, playlistExportedText(exported, QFileInfo(path).fileName()));
}

void PlaylistPage::open(QWidget* context, MusicPlayer& music, const QString& name)
{
    NavStack* stack = NavStack::of(context);
    if (!stack)
        return;
    MusicPlayer* service = &music;
    // The factory holds a pointer and its own copy of the name, so it does not depend on the
    // references passed to open().
    stack->push([service, name] { return new PlaylistPage(*service, name); },
                {QStringLiteral("playlist"), name});
}

} // namespace zedaz
