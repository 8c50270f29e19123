#pragma once
// The square cover tile of a song: its picture, or the brand gradient with a note when it has
// none, under a dark veil with equaliser bars while the song plays. A picture that is already
// cached shows in the tile's first frame; when the song changes, the tile keeps what it showed
// until the new picture is known. Lists paint tiles through paint() without a widget per row.

#include "art_images.h"
#include "library/song.h"

#include <QWidget>

namespace zedaz {

class ArtTile : public QWidget {
    Q_OBJECT
public:
    // `size` is the tile's edge, `radius` its corners, `artSize` the size of picture it asks for.
    explicit ArtTile(qreal size = 48, qreal radius = 12, int artSize = 256, QWidget* parent = nullptr);

    void setSong(const Song& song);
    const Song& song() const { return m_song; }
    void setPlaying(bool playing);
    bool playing() const { return m_playing; }

    // What the tile shows now.
    ArtImages::State shown() const { return m_shown.state; }

    QSize sizeHint() const override;

    // Paints a tile into `box` from what `art` holds; a pending picture paints the placeholder.
    static void paint(QPainter& painter, const QRectF& box, qreal radius, const ArtImages::Art& art, bool playing);
    // The device pixels of a tile edge on `device`.
    static int pixels(qreal logical, qreal devicePixelRatio) { return qMax(1, qRound(logical * devicePixelRatio)); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void follow(bool firstFrame);
    ArtImages::Art lookUp(bool firstFrame) const;

    Song m_song;
    qreal m_size;
    qreal m_radius;
    int m_artSize;
    bool m_playing = false;
    bool m_hasShown = false;
    ArtImages::Art m_shown;
};

} // namespace zedaz
