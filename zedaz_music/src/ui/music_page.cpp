/*
 * Builds the home screen and decides when each tab's content is worked out. Library changes, load
 * changes and edits of the search text all lead to rebuild(), which refreshes the tab on show and
 * flags the others in m_stale. A flagged tab is refreshed when the tab bar switches to it. The tab
 * bar's index is the single record of which tab is shown: the stacked pages follow it through
 * currentChanged, and code that wants another tab sets it there.
 */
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
#include "song_list.h"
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
    // With the prefix "No sounds match " and the query rain, the result is: No sounds match
    // "rain".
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
    // Must come before rebuild(), which uses the tab bar, the search field and the lists that are
    // created here.
    build();
    m_stale.fill(true);
    // Fills the tab on show and leaves the other five flagged for their first visit.
    rebuild();
    // The signals are connected after the first fill, so rebuild() cannot be called by them on a
    // half-built page.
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
    // The tabs are added in the order of the Tab enum, and the pages must be added to m_pages in
    // that same order: one index selects the tab, its page and its flag in m_stale.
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
                            // Switches to Playlists before the import starts, so the tab it
                            // concerns is in view.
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
    // Runs on each edit, and also when the clear button empties the field, because
    // QLineEdit::clear() emits the same signal. Only the shown tab is searched at once; the others
    // pick up the text when they are visited.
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

    // Connected last because the handler needs the finished pages, while a QTabBar already changes
    // its current index when its first tab is added. The page is switched first, then refreshed if
    // something changed while it was out of sight.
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
    // The clear button is a stop only while it is visible, and is added by hand only if the search
    // field's own stops did not include it, so it cannot appear twice.
    if (m_clear->isVisible() && !stops.contains(m_clear))
        stops.append(m_clear);
    stops += TabStops::within(m_pages->currentWidget());
    stops += TabStops::within(m_bar);
    return stops;
}

bool MusicPage::focusNextPrevChild(bool next)
{
    // The stops are collected anew on each press, so the order follows the shown tab and the clear
    // button. If TabStops does not move the focus, Qt's own handling takes over.
    return TabStops::move(tabStops(), next) || QWidget::focusNextPrevChild(next);
}

void MusicPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Once the app bar has laid out its buttons, the window's first Tab lands on its tabs.
    QTimer::singleShot(0, this, [this] { TabStops::chain(tabStops()); });
    // A page can be shown many times, but it asks for the first load only once, and not at all if
    // the player has already loaded.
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
    // Going through the tab bar is enough: its currentChanged handler switches the page and
    // refreshes it if stale. Setting the current index again emits nothing.
    m_tabs->setCurrentIndex(tab);
}

// Returns nullptr for tabs that hold another kind of widget; shownEmptyState() relies on that to
// tell them apart.
SongList* MusicPage::songList(Tab tab) const
{
    switch (tab) {
    case favouritesTab: return m_favourites;
    case songsTab: return m_songs;
    case soundsTab: return m_sounds;
    default: return nullptr;
    }
}

// Keeps the cost of a change to one tab. With Songs shown (index 2), tab 2 is refreshed now and 0,
// 1, 3, 4 and 5 are only flagged.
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
    // The query is read from the field at refresh time, so a tab that missed several edits goes
    // straight to the latest text.
    m_stale[tab] = false;
    const QString query = m_search->text();
    switch (tab) {
    case queueTab:
        m_queue->setQuery(query);
        break;
    case favouritesTab:
        // The order here is fixed, as it is for Sounds and Videos; the order chips and m_order
        // apply to Songs alone. The text for an empty list is passed with each call because it
        // depends on the query: a hint on how to fill the tab without one, a "no match" line with
        // one.
        m_favourites->arrange(m_music.views().favouriteSongs(), SongOrder::title, query,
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
        m_sounds->arrange(m_music.views().sounds(), SongOrder::added, query,
                          query.isEmpty() ? QStringLiteral("Recordings, ringtones, notifications and other sounds "
                                                           "that are not songs show here.")
                                          : quoted(QStringLiteral("No sounds match "), query));
        break;
    case videosTab:
        m_videos->arrange(m_music.views().videos(), SongOrder::added, query,
                          query.isEmpty() ? QStringLiteral("The videos on this device show here. The \u2212 on "
                                                           "one moves it to Songs or Sounds, where its sound plays.")
                                          : quoted(QStringLiteral("No videos match "), query));
        break;
    default:
        break;
    }
}

void MusicPage::openSettings()
{
    MusicSettingsPage::open(this, m_music);
}

} // namespace zedaz
