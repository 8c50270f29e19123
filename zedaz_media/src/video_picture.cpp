#include "video_picture.h"

#include "theme.h"
#include "video_player.h"

#include <QPainter>
#include <QPainterPath>

namespace zedaz {

VideoPicture::VideoPicture(VideoPlayer* player, QWidget* parent)
    : QWidget(parent), m_player(player)
{
    setObjectName(QStringLiteral("videoPicture"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    if (player)
        connect(player, &VideoPlayer::pictureChanged, this, qOverload<>(&QWidget::update));
}

void VideoPicture::setTopRadius(qreal radius)
{
    m_radius = radius;
    update();
}

void VideoPicture::setPlaySymbol(bool shown)
{
    if (shown == m_playSymbol)
        return;
    m_playSymbol = shown;
    update();
}

void VideoPicture::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRectF area = rect();
    if (m_radius > 0) {
        // Only the corners need the round clip; the parent's black shows outside it.
        QPainterPath shape;
        shape.setFillRule(Qt::WindingFill);
        shape.addRoundedRect(area, m_radius, m_radius);
        shape.addRect(area.adjusted(0, m_radius, 0, 0));
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setClipPath(shape);
    }
    // Made at the size it covers on the screen, so painting is a plain copy.
    const qreal scale = devicePixelRatioF();
    const QSize pixels(qRound(width() * scale), qRound(height() * scale));
    const QImage picture = m_player ? m_player->picture(pixels) : QImage();
    if (picture.isNull()) {
        painter.fillRect(area, Qt::black);
    } else {
        // One picture pixel to each device pixel needs no filtering; only a picture that could
        // not be made at the size is scaled here.
        painter.setRenderHint(QPainter::SmoothPixmapTransform, picture.size() != pixels);
        painter.drawImage(area, picture);
        if (m_player->picturesReceived() != m_lastPicture) {
            m_lastPicture = m_player->picturesReceived();
            ++m_painted;
        }
    }
    if (m_playSymbol) {
        painter.setClipping(false);
        painter.setOpacity(0.7);
        const QRectF symbol(area.center() - QPointF(28, 28), QSizeF(56, 56));
        AppTheme::drawIcon(painter, symbol, QStringLiteral("play_circle"), Qt::white);
    }
}

} // namespace zedaz
