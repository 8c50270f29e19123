#include "art_tile.h"

#include "music_colors.h"
#include "theme.h"

#include <QCache>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace zedaz {

namespace {

// The placeholder of one edge and radius in device pixels, drawn once.
QImage placeholder(int edgePx, int radiusPx)
{
    static QCache<quint64, QImage> made(64);
    const quint64 key = (quint64(edgePx) << 32) | quint32(radiusPx);
    if (const QImage* known = made.object(key))
        return *known;
    QImage image(edgePx, edgePx, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(0, 0, edgePx, edgePx);
    QPainterPath path;
    path.addRoundedRect(box, radiusPx, radiusPx);
    painter.fillPath(path, MusicColors::brand(box));
    QColor note(Qt::white);
    note.setAlphaF(0.7);
    const qreal half = edgePx / 2.0;
    AppTheme::drawIcon(painter, QRectF(half / 2, half / 2, half, half), QStringLiteral("music_note"), note);
    painter.end();
    made.insert(key, new QImage(image));
    return image;
}

} // namespace

ArtTile::ArtTile(qreal size, qreal radius, int artSize, QWidget* parent)
    : QWidget(parent), m_size(size), m_radius(radius), m_artSize(artSize)
{
    setFixedSize(sizeHint());
    setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(&ArtImages::instance(), &ArtImages::ready, this, [this](const QString& id) {
        if (!m_song.isNull() && id == m_song.id())
            follow(false);
    });
}

QSize ArtTile::sizeHint() const
{
    const int side = qCeil(m_size);
    return {side, side};
}

void ArtTile::setSong(const Song& song)
{
    m_song = song;
    follow(!m_hasShown);
}

void ArtTile::setPlaying(bool playing)
{
    if (playing == m_playing)
        return;
    m_playing = playing;
    update();
}

ArtImages::Art ArtTile::lookUp(bool firstFrame) const
{
    const qreal ratio = devicePixelRatioF();
    return ArtImages::instance().art(m_song, m_artSize, pixels(m_size, ratio), pixels(m_radius, ratio), firstFrame);
}

void ArtTile::follow(bool firstFrame)
{
    if (m_song.isNull())
        return;
    const ArtImages::Art art = lookUp(firstFrame);
    // A pending picture leaves what the tile shows; a fresh tile shows the placeholder.
    if (art.state != ArtImages::State::pending || !m_hasShown)
        m_shown = art;
    m_hasShown = true;
    update();
}

void ArtTile::paint(QPainter& painter, const QRectF& box, qreal radius, const ArtImages::Art& art, bool playing)
{
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const int edgePx = pixels(box.width(), ratio);
    switch (art.state) {
    case ArtImages::State::picture:
        painter.drawImage(box, art.image);
        break;
    case ArtImages::State::undecodable:
        break; // a picture that is no image leaves the area empty
    case ArtImages::State::pending:
    case ArtImages::State::none:
        painter.drawImage(box, placeholder(edgePx, pixels(radius, ratio)));
        break;
    }
    if (!playing)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(box, radius, radius);
    painter.fillPath(path, QColor(0, 0, 0, qRound(0.35 * 255)));
    const qreal half = box.width() / 2;
    AppTheme::drawIcon(painter, QRectF(box.center() - QPointF(half / 2, half / 2), QSizeF(half, half)),
                       QStringLiteral("equalizer"), Qt::white);
    painter.restore();
}

void ArtTile::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const qreal side = m_size;
    paint(painter, QRectF((width() - side) / 2, (height() - side) / 2, side, side), m_radius, m_shown, m_playing);
}

} // namespace zedaz
