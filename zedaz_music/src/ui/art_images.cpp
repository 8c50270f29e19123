#include "art_images.h"

#include "details/music_art.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QTimer>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QtConcurrent>

#include <QCoro/QCoroFuture>

namespace zedaz {

namespace {

// Decoded pictures kept, in kibibytes of pixels.
constexpr int cacheKiB = 64 * 1024;

QString keyOf(const Song& song, int artSize, int edgePx, int radiusPx)
{
    return song.id() + u'@' + QString::number(artSize) + u'#' + QString::number(edgePx) + u'r'
        + QString::number(radiusPx);
}

int costOf(const ArtImages::Art& art)
{
    return qMax<int>(1, int(art.image.sizeInBytes() / 1024));
}

} // namespace

ArtImages& ArtImages::instance()
{
    static auto* images = new ArtImages;
    return *images;
}

ArtImages::ArtImages()
{
    m_cache.setMaxCost(cacheKiB);
}

QImage ArtImages::decode(const QByteArray& bytes, int edgePx, int radiusPx)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QSize full = reader.size();
    if (full.isValid() && !full.isEmpty()) {
        // Cover fit: the shorter side fills the tile; the reader scales while it decodes, which
        // makes large JPEG pictures cheap.
        reader.setScaledSize(full.scaled(edgePx, edgePx, Qt::KeepAspectRatioByExpanding));
    }
    QImage image = reader.read();
    if (image.isNull())
        return {};
    if (image.width() != edgePx || image.height() != edgePx)
        image = image.scaled(edgePx, edgePx, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    const QRect square((image.width() - edgePx) / 2, (image.height() - edgePx) / 2, edgePx, edgePx);

    QImage tile(edgePx, edgePx, QImage::Format_ARGB32_Premultiplied);
    tile.fill(Qt::transparent);
    QPainter painter(&tile);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(0, 0, edgePx, edgePx), radiusPx, radiusPx);
    painter.setClipPath(clip);
    painter.drawImage(QPoint(0, 0), image, square);
    painter.end();
    return tile;
}

ArtImages::Art ArtImages::art(const Song& song, int artSize, int edgePx, int radiusPx, bool decodeNow)
{
    const QString key = keyOf(song, artSize, edgePx, radiusPx);
    if (const Art* known = m_cache.object(key))
        return *known;
    if (m_pending.contains(key))
        return {};

    if (const MusicArt::Picture cached = MusicArt::cached(song.id(), artSize);
        cached && (cached->size() <= smallPicture || (decodeNow && m_decodedNs < decodeBudgetMs * 1000000LL))) {
        QElapsedTimer clock;
        clock.start();
        const QImage image = decode(*cached, edgePx, radiusPx);
        const Art art{image.isNull() ? State::undecodable : State::picture, image};
        keep(key, art);
        m_decodedNs += clock.nsecsElapsed();
        if (!m_budgetReset) {
            // The budget starts again once control is back in the event loop.
            m_budgetReset = true;
            QTimer::singleShot(0, this, [this] {
                m_decodedNs = 0;
                m_budgetReset = false;
            });
        }
        return art;
    }
    m_pending.insert(key);
    fetch(song, artSize, edgePx, radiusPx, key);
    return {};
}

QCoro::Task<void> ArtImages::fetch(Song song, int artSize, int edgePx, int radiusPx, QString key)
{
    const MusicArt::Picture bytes = co_await MusicArt::of(song.id(), song.path(), artSize);
    Art art{State::none, {}};
    if (bytes) {
        art.image = co_await QtConcurrent::run(&ArtImages::decode, *bytes, edgePx, radiusPx);
        art.state = art.image.isNull() ? State::undecodable : State::picture;
    }
    m_pending.remove(key);
    keep(key, art);
    emit ready(song.id());
}

void ArtImages::keep(const QString& key, const Art& art)
{
    m_cache.insert(key, new Art(art), costOf(art));
}

} // namespace zedaz
