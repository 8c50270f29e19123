#pragma once
// The home screen: the app bar with the strip of six tabs (Queue, Favorites, Songs, Playlists,
// Sounds, Videos), the search field, the chosen tab and, while a song is current, the
// now-playing bar. It holds no library data: every list comes from MusicPlayer. On each change
// of the library or the load and each change of the search text the page works out what every
// tab shows; each list's model keeps its arrangement and changes its rows only when its inputs
// changed. Tabs out of sight are brought up to date when they are shown. Playing on does not
// wake it.

#include "library/song.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <array>

class QLineEdit;
class QStackedLayout;
class QStackedWidget;

namespace zedaz {

class EmptyState;
class IconButton;
class MusicButton;
class MusicPlayer;
class NowPlayingBar;
class OrderChips;
class PlaylistsTab;
class QueueList;
class SongDetailsLine;
class SongList;
class TopTabBar;
class VideoList;
class ZedazAppBar;

class MusicPage : public QWidget {
    Q_OBJECT
public:
    // The page over MusicPlayer::instance().
    explicit MusicPage(QWidget* parent = nullptr);
    explicit MusicPage(MusicPlayer& music, QWidget* parent = nullptr);
    ~MusicPage() override;

    enum Tab { queueTab, favouritesTab, songsTab, playlistsTab, soundsTab, videosTab, tabCount };

    MusicPlayer& music() const { return m_music; }
    SongOrder order() const { return m_order; }
    void setOrder(SongOrder order);
    int currentTab() const;
    void setCurrentTab(int tab);

    // "Add music files": lets the user pick files and reports how many were added.
    QCoro::Task<void> add();

    // The controls, for the tools that render and test the page.
    ZedazAppBar* appBar() const { return m_appBar; }
    TopTabBar* tabs() const { return m_tabs; }
    QLineEdit* searchField() const { return m_search; }
    OrderChips* orderChips() const { return m_chips; }
    SongDetailsLine* songDetailsLine() const { return m_detailsLine; }
    SongList* songList(Tab tab) const;
    PlaylistsTab* playlists() const { return m_playlists; }
    QueueList* queue() const { return m_queue; }
    VideoList* videoList() const { return m_videos; }
    // The empty state that a tab shows now, or nullptr when it shows something else.
    EmptyState* shownEmptyState(Tab tab) const;
    QWidget* spinner() const { return m_spinner; }
    QWidget* allowBar() const { return m_allowBar; }
    NowPlayingBar* nowPlayingBar() const { return m_bar; }

    // The page's Tab stops in reading order: the app bar left to right, the search field, the
    // shown tab, the now-playing bar.
    QList<QWidget*> tabStops() const;

protected:
    void showEvent(QShowEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void build();
    QWidget* buildSongsTab();
    QWidget* buildAllowBar();
    void openSettings();

    // Brings the shown tab up to date and marks the others stale.
    void rebuild();
    void refreshTab(int tab);
    void refreshSongsTab(const QString& query);

    MusicPlayer& m_music;
    SongOrder m_order = SongOrder::title;
    bool m_loadStarted = false;

    ZedazAppBar* m_appBar = nullptr;
    TopTabBar* m_tabs = nullptr;
    QLineEdit* m_search = nullptr;
    IconButton* m_clear = nullptr;
    QStackedWidget* m_pages = nullptr;
    NowPlayingBar* m_bar = nullptr;

    QueueList* m_queue = nullptr;
    SongList* m_favourites = nullptr;
    PlaylistsTab* m_playlists = nullptr;
    SongList* m_sounds = nullptr;
    VideoList* m_videos = nullptr;

    OrderChips* m_chips = nullptr;
    SongDetailsLine* m_detailsLine = nullptr;
    QWidget* m_allowBar = nullptr;
    QStackedLayout* m_songsBody = nullptr;
    QWidget* m_spinner = nullptr;
    EmptyState* m_permission = nullptr;
    SongList* m_songs = nullptr;
    EmptyState* m_noMatch = nullptr;
    EmptyState* m_noMusic = nullptr;

    std::array<bool, tabCount> m_stale{};
};

} // namespace zedaz
