#pragma once
// Files and folders dragged from the desktop onto the window are taken in as "Add music
// files" takes picked files (folders by the scan's rules) and reported with the same banner.
// A drag that carries no local folder and no media file (text, web addresses, documents) is
// refused: the window does not take it and nothing is said. A drop that holds a playlist file
// is opened instead, as files given on the command line are (playlistsDropped()).

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <QCoro/QCoroTask>

class QMimeData;
class QWidget;

namespace zedaz {

class MusicPlayer;

class FileDrop : public QObject {
    Q_OBJECT
public:
    // Takes drops anywhere in `window`; banners show over `context`'s screen.
    FileDrop(QWidget* window, QWidget* context, MusicPlayer& music);
    ~FileDrop() override;

    // The local files and folders of a drag that the player takes; empty when it takes none.
    static QStringList wantedPaths(const QMimeData* data);

    // Takes the paths in and shows the banner; what a drop does.
    QCoro::Task<int> takeIn(QStringList paths);

signals:
    // A drop held a playlist file: the paths, to be opened, queued and played.
    void playlistsDropped(const QStringList& paths);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> m_window;
    QPointer<QWidget> m_context;
    MusicPlayer& m_music;
};

// "1 song added." or "<n> songs added."; empty for none.
QString songsAddedText(int count);

} // namespace zedaz
