#include "music_page.h"

#include "empty_state.h"
#include "icon_button.h"
#include "music_colors.h"
#include "music_player.h"
#include "music_settings_page.h"
#include "nav_stack.h"
#include "now_playing_bar.h"
#include "order_chips.h"
#include "playlist_page.h"
#include "playlists_tab.h"
#include "queue_list.h"
#include "search_field.h"
#include "shared_list.h"
#include "song_list.h"
#include "song_search.h"
#include "tab_stops.h"
#include "top_tab_bar.h"
#include "video_list.h"
#include "zedaz_app_bar.h"

#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace zedaz {

namespace {

QString quoted(const QString& prefix, const QString& query)
{
    return prefix + u'"' + query + QStringLiteral("\".");
}

} // namespace

MusicPage::MusicPage(QWidget* parent)
    : MusicPage(MusicPlayer::instance(), parent)
{
}

MusicPage::MusicPage(MusicPlayer& music, QWidget* parent)
    : QWidget(parent), m_music(music)
{
    setObjectName(QStringLiteral("musicPage"));
    build();
    m_stale.fill(true);
    rebuild();
    // The change of the song lists comes before the lists' notification.
    connect(&m_music, &MusicPlayer::songsChanged, this, &MusicPage::noteSongsChange);
    for (const auto changed : {&MusicPlayer::libraryChanged, &MusicPlayer::loadChanged})
        connect(&m_music, changed, this, &MusicPage::rebuild);
}

MusicPage::~MusicPage() = default;

void MusicPage::build()
{
    // Text selection and focus follow the page's orange accent.
    QPalette palette = this->palette();
    palette.setColor(QPalette::Highlight, QColor(MusicColors::orange));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    setPalette(palette);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_tabs = new TopTabBar;
    m_tabs->addTopTab(QStringLiteral("queue_music"), QStringLiteral("Queue"));
    m_tabs->addTopTab(QStringLiteral("star"), QStringLiteral("Favorites"));
    m_tabs->addTopTab(QStringLiteral("library_music"), QStringLiteral("Songs"));
    m_tabs->addTopTab(QStringLiteral("playlist_play"), QStringLiteral("Playlists"));
    m_tabs->addTopTab(QStringLiteral("graphic_eq"), QStringLiteral("Sounds"));
    m_tabs->addTopTab(QStringLiteral("movie"), QStringLiteral("Videos"));

    // Plain icon buttons stay in the bar: they never fold into "More".
    auto* addButton = new IconButton(QStringLiteral("library_add"), QStringLiteral("Add music files"));
    connect(addButton, &QAbstractButton::clicked, this, [this] { add(); });
    auto* settingsButton = new IconButton(QStringLiteral("settings"), QStringLiteral("Music settings"));
    connect(settingsButton, &QAbstractButton::clicked, this, &MusicPage::openSettings);

    ZedazAppBarOptions options;
    options.title = QStringLiteral("Music");
    options.titleChild = m_tabs;
    BarAction importing{QStringLiteral("file_open"), QStringLiteral("Import playlist…"), [this] {
                            setCurrentTab(playlistsTab);
                            m_playlists->importFiles();
                        },
                        true};
    options.actions = {addButton, settingsButton, importing};
    options.hints = true;
    options.showNav = false;
    m_appBar = new ZedazAppBar(options, this);
    column->addWidget(m_appBar);

    auto* searchRow = new QVBoxLayout;
    searchRow->setContentsMargins(16, 8, 16, 8);
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("musicSearch"));
    m_clear = new IconButton(QStringLiteral("clear"), QStringLiteral("Clear"), nullptr, 36);
    connect(m_clear, &QAbstractButton::clicked, m_search, &QLineEdit::clear);
    decorateSearchField(m_search, AppTheme::withAlpha(QColor(MusicColors::orange), 0.08), m_clear);
    // The decoration shows the button; it stays hidden while there is nothing to clear.
    m_clear->setVisible(false);
    searchRow->addWidget(m_search);
    column->addLayout(searchRow);
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_clear->setVisible(!text.isEmpty());
        rebuild();
    });

    m_pages = new QStackedWidget(this);
    m_queue = new QueueList(m_music, false);
    connect(m_queue, &QueueList::goToSongs, this, [this] { setCurrentTab(songsTab); });
    m_pages->addWidget(m_queue);

    m_favourites = new SongList(m_music);
    m_pages->addWidget(m_favourites);
    m_pages->addWidget(buildSongsTab());
    m_playlists = new PlaylistsTab(m_music);
    connect(m_playlists, &PlaylistsTab::opened, this, [this](const QString& name) { PlaylistPage::open(this, m_music, name); });
    m_pages->addWidget(m_playlists);
    m_sounds = new SongList(m_music);
    m_pages->addWidget(m_sounds);
    m_videos = new VideoList(m_music);
    m_pages->addWidget(m_videos);
    column->addWidget(m_pages, 1);

    m_bar = new NowPlayingBar(m_music, this);
    connect(m_bar, &NowPlayingBar::queueAsked, this, [this] { setCurrentTab(queueTab); });
    column->addWidget(m_bar);

    connect(m_tabs, &QTabBar::currentChanged, this, [this](int tab) {
        m_pages->setCurrentIndex(tab);
        if (m_stale[tab])
            refreshTab(tab);
    });
    m_tabs->setCurrentIndex(queueTab);
}

QList<QWidget*> MusicPage::tabStops() const
{
    QList<QWidget*> stops = TabStops::leftToRight(m_appBar);
    stops += TabStops::within(m_search);
    if (m_clear->isVisible() && !stops.contains(m_clear))
        stops.append(m_clear);
    stops += TabStops::within(m_pages->currentWidget());
    stops += TabStops::within(m_bar);
    return stops;
}

bool MusicPage::focusNextPrevChild(bool next)
{
    return TabStops::move(tabStops(), next) || QWidget::focusNextPrevChild(next);
}

void MusicPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Once the app bar has laid out its buttons, the window's first Tab lands on its tabs.
    QTimer::singleShot(0, this, [this] { TabStops::chain(tabStops()); });
    if (!m_loadStarted) {
        m_loadStarted = true;
        if (!m_music.loaded())
            m_music.loadFirst();
    }
}

int MusicPage::currentTab() const
{
    return m_tabs->currentIndex();
}

void MusicPage::setCurrentTab(int tab)
{
    m_tabs->setCurrentIndex(tab);
}

SongList* MusicPage::songList(Tab tab) const
{
    switch (tab) {
    case favouritesTab: return m_favourites;
    case songsTab: return m_songs;
    case soundsTab: return m_sounds;
    default: return nullptr;
    }
}

void MusicPage::rebuild()
{
    const int shown = currentTab();
    for (int tab = 0; tab < tabCount; ++tab) {
        if (tab == shown)
            refreshTab(tab);
        else
            m_stale[tab] = true;
    }
}

void MusicPage::refreshTab(int tab)
{
    m_stale[tab] = false;
    const QString query = m_search->text();
    switch (tab) {
    case queueTab:
        m_queue->setQuery(query);
        break;
    case favouritesTab:
        refreshSongList(favouritesTab, m_music.favouriteSongs(), SongOrder::title, query,
                        query.isEmpty() ? QStringLiteral("Tap the star on a song to make it a favorite.")
                                        : quoted(QStringLiteral("No favorites match "), query));
        break;
    case songsTab:
        refreshSongsTab(query);
        break;
    case playlistsTab:
        m_playlists->refresh(query);
        break;
    case soundsTab:
        refreshSongList(soundsTab, m_music.sounds(), SongOrder::added, query,
                        query.isEmpty() ? QStringLiteral("Recordings, ringtones, notifications and other sounds "
                                                         "that are not songs show here.")
                                        : quoted(QStringLiteral("No sounds match "), query));
        break;
    case videosTab:
        m_videos->setVideos(m_music.arranged(m_music.videos(), SongOrder::added, query),
                            query.isEmpty() ? QStringLiteral("The videos on this device show here. The \u2212 on "
                                                             "one moves it to Songs or Sounds, where its sound plays.")
                                            : quoted(QStringLiteral("No videos match "), query));
        break;
    default:
        break;
    }
}

QString MusicPage::playsKey(SongOrder order) const
{
    // Play counts and times change only when a song starts, and then for the current song.
    if (order != SongOrder::plays && order != SongOrder::lastPlayed)
        return {};
    const std::optional<Song> current = m_music.current();
    if (!current)
        return QStringLiteral("-");
    return current->id() + u'\n' + QString::number(m_music.timesPlayed(*current));
}

void MusicPage::noteSongsChange(const SongsChange& change)
{
    for (Arrangement& a : m_arranged) {
        if (!a.valid || !a.changeKept)
            continue;
        if (a.change.size() + change.size() > LibraryViews::largestFollowedChange) {
            a.change = {};
            a.changeKept = false;
            continue;
        }
        a.change.removed += change.removed;
        a.change.added += change.added;
    }
}

bool MusicPage::followSongList(Tab tab, const QList<Song>& source, SongOrder order, const QString& key,
                               const QString& query, const QString& emptyText)
{
    Arrangement& a = m_arranged[tab];
    if (!a.valid || !a.changeKept || a.change.size() == 0 || a.order != order || a.playsKey != key
        || a.query != query)
        return false;
    std::optional<RowsChange> sorted = m_music.rearranged(a.sorted, a.source, source, order, QString(), a.change);
    if (!sorted)
        return false;
    std::optional<RowsChange> rows;
    if (!query.isEmpty()) {
        rows = m_music.rearranged(a.rows, a.source, source, order, query, a.change);
        if (!rows)
            return false;
    }
    // The lists before go on a worker: letting go of them visits every song.
    dropInBackground(std::exchange(a.source, source));
    dropInBackground(std::exchange(a.sorted, std::move(sorted->rows)).rows);
    a.change = {};
    const RowsChange& shown = query.isEmpty() ? *sorted : *rows;
    dropInBackground(std::exchange(a.rows, query.isEmpty() ? a.sorted : std::move(rows->rows)).rows);
    songList(tab)->changeSongs(a.rows.rows, shown.removed, shown.inserted, emptyText);
    return true;
}

void MusicPage::refreshSongList(Tab tab, const QList<Song>& source, SongOrder order, const QString& query,
                                const QString& emptyText)
{
    // The sorted source is filtered by each query, and a query that extends the last one
    // filters the last rows: typing never sorts the library again. Filtering keeps the order
    // (songs that tie keep their order in the source), so the rows are those of arranged()
    // for the query. A small change of the song lists (files the folders' follower found)
    // moves the rows in place, neither sorting again nor losing the list's place.
    Arrangement& a = m_arranged[tab];
    const QString key = playsKey(order);
    const QString q = searchQuery(query);
    if (sharesData(a.source, source))
        a.change = {}; // nothing it changed shows here
    else if (followSongList(tab, source, order, key, q, emptyText))
        return;
    bool changed = false;
    if (!a.valid || !sharesData(a.source, source) || a.order != order || a.playsKey != key) {
        a = Arrangement{source, order, key, true, m_music.arrangedRows(source, order, QString()), QString(), {}, {}, true};
        a.rows = a.sorted;
        changed = true;
    }
    if (changed || q != a.query) {
        const bool narrows = !changed && !a.query.isEmpty() && q.contains(a.query);
        if (q.isEmpty()) {
            a.rows = a.sorted;
        } else {
            const ArrangedRows& from = narrows ? a.rows : a.sorted;
            // The query is not empty here, so the loop asks the library's fields directly.
            ArrangedRows rows;
            rows.at.reserve(from.at.size());
            for (qsizetype i = 0; i < from.rows.size(); ++i) {
                const Song& song = from.rows[i];
                if (!song.isNull() && titleArtistAlbumHold(*song.data(), q)) {
                    rows.rows.append(song);
                    rows.at.push_back(from.at[size_t(i)]);
                }
            }
            a.rows = std::move(rows);
        }
        a.query = q;
        changed = true;
    }
    SongList* list = songList(tab);
    if (changed || list->emptyText() != emptyText)
        list->setSongs(a.rows.rows, emptyText);
}

void MusicPage::openSettings()
{
    MusicSettingsPage::open(this, m_music);
}

} // namespace zedaz
