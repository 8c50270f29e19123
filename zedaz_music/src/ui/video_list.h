#pragma once
// The Videos tab: the library's videos as plain painted rows (a round film avatar, the title,
// "length · folder" and the minus button), built as they come into view. Tapping a row opens
// the video's screen (playVideoFullScreen); with no videos the tab shows its empty text.

#include "library/song.h"
#include "painted_controls.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <chrono>
#include <optional>

class QLabel;
class QListView;
class QStackedLayout;

namespace zedaz {

class MusicPlayer;
class SongListModel;
class VideoRowDelegate;

// A video row's length: empty for 0, "m:ss" below an hour, "h:mm:ss" from an hour on.
QString videoLength(std::chrono::milliseconds duration);
// A video row's subtitle: the length when it is not empty, then the last segment of the
// folder (split at backslashes and slashes), joined by " · ".
QString videoSubtitle(std::chrono::milliseconds duration, const std::optional<QString>& folder);

class VideoList : public QWidget, public PaintedControls {
    Q_OBJECT
    Q_INTERFACES(zedaz::PaintedControls)
public:
    static constexpr int rowHeight = 72;

    explicit VideoList(MusicPlayer& music, QWidget* parent = nullptr);
    ~VideoList() override;

    // The rows in the order shown, and the text shown when there are none.
    void setVideos(const QList<Song>& videos, const QString& emptyText);
    // The rows are the videos of `source` that hold the query, in `order`, and follow the
    // library's changes (SongListModel::arrange()).
    void arrange(const QList<Song>& source, SongOrder order, const QString& query, const QString& emptyText);
    const QList<Song>& videos() const;
    QString emptyText() const { return m_emptyText; }
    // The empty text while it is shown; empty while rows are shown.
    QString shownEmptyText() const;

    // The rectangle of a row and of its minus button in this widget's coordinates; empty when
    // the row is not on screen.
    QRect rowRect(int row) const;
    QRect minusRect(int row) const;
    QListView* view() const { return m_view; }

    QWidget* paintedSurface() const override;
    QList<PaintedControls::Control> paintedControls() const override;

private:
    void open(int row);
    void pressMinus(int row);
    bool eventFilter(QObject* watched, QEvent* event) override;

    MusicPlayer& m_music;
    SongListModel* m_model = nullptr;
    VideoRowDelegate* m_delegate = nullptr;
    QListView* m_view = nullptr;
    QLabel* m_empty = nullptr;
    QStackedLayout* m_stack = nullptr;
    QString m_emptyText;
};

} // namespace zedaz
