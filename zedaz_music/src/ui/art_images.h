#pragma once
// Cover pictures decoded for the screen: the bytes of MusicArt, decoded once per tile size
// (cropped to a square, with rounded corners baked in) and kept in a memory-bounded cache, so
// painting a tile is one image copy. Large pictures decode on a worker; ready() tells the
// tiles and lists that a picture became available. UI thread only.

#include "library/song.h"

#include <QCache>
#include <QSet>
#include <QImage>
#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

namespace zedaz {

class ArtImages : public QObject {
    Q_OBJECT
public:
    static ArtImages& instance();

    enum class State {
        pending,     // the lookup or the decode is under way
        none,        // the file has no picture
        undecodable, // the picture's bytes are no image
        picture,
    };

    struct Art {
        State state = State::pending;
        QImage image;
    };

    // What a tile of `edgePx` device pixels with corners of `radiusPx` shows for the song,
    // starting the lookup or the decode when nothing is known yet. `decodeNow` decodes bytes
    // that MusicArt has already cached at once instead of on a worker (a tile's first frame),
    // as long as the decodes of this pass of the event loop stay within decodeBudgetMs.
    Art art(const Song& song, int artSize, int edgePx, int radiusPx, bool decodeNow);

    // Pictures at most this large decode on the UI thread even while a list scrolls.
    static constexpr qsizetype smallPicture = 48 * 1024;
    // UI-thread time for decoding larger pictures at once, per pass of the event loop: a
    // screenful of rows shows its cached pictures in its first frame, while a fast scroll
    // through large pictures leaves the rest to the worker.
    static constexpr int decodeBudgetMs = 40;

    // Decodes `bytes` into a square of `edgePx` with rounded corners; a null image when the
    // bytes are no picture. Any thread.
    static QImage decode(const QByteArray& bytes, int edgePx, int radiusPx);

signals:
    // A picture of the song became known (a picture, none, or undecodable).
    void ready(const QString& songId);

private:
    ArtImages();
    QCoro::Task<void> fetch(Song song, int artSize, int edgePx, int radiusPx, QString key);
    void keep(const QString& key, const Art& art);

    QCache<QString, Art> m_cache;
    QSet<QString> m_pending;
    qint64 m_decodedNs = 0; // spent on decodes at once in this pass
    bool m_budgetReset = false;
};

} // namespace zedaz
