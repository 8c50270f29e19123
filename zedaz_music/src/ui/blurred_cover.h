#pragma once
// The blurred cover behind the full player: the song's picture stretched over an area and
// blurred with a Gaussian of the given sigma. The blur is computed on a copy scaled down by
// `step` (the blur takes out every detail finer than that anyway), so a result is small and
// cheap to scale back up when drawn. Decoding the picture is the costly part and runs on a
// worker; the decoded picture and the results are kept per song and size. UI thread only,
// except gaussianBlur() and decodeSmall(), which any thread may call.

#include "library/song.h"

#include <QCache>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QSize>

#include <QCoro/QCoroTask>

namespace zedaz {

class BlurredCover : public QObject {
    Q_OBJECT
public:
    static BlurredCover& instance();

    static constexpr qreal sigma = 30;
    static constexpr int step = 8;

    // The blurred picture of the song for an area of `size` logical pixels, to be drawn
    // stretched over it; a null image while the picture is not decoded yet or when MusicArt
    // has not cached one at `artSize`. A missing decode is started on a worker, and ready()
    // tells when it is done.
    QImage blurred(const Song& song, int artSize, QSize size);

    // A Gaussian blur of `sigma` pixels in both directions, edges extended. Any thread.
    static QImage gaussianBlur(const QImage& image, qreal sigma);
    // The picture decoded at about `edge` pixels, ignoring its aspect (it is stretched later).
    static QImage decodeSmall(const QByteArray& bytes, int edge);

signals:
    void ready(const QString& songId);

private:
    BlurredCover();
    QCoro::Task<void> decode(QString songId, QByteArray bytes);

    QCache<QString, QImage> m_decoded; // by song id
    QCache<QString, QImage> m_blurred; // by song id and size
    QSet<QString> m_decoding;
};

} // namespace zedaz
