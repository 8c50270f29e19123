#include "soft_shadow.h"

#include <QCache>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <vector>

namespace zedaz {
namespace {

// One box-blur pass over the alpha channel, horizontally or vertically.
void boxBlur(QImage& image, int radius, bool horizontal)
{
    const int w = image.width(), h = image.height();
    const int lines = horizontal ? h : w;
    const int length = horizontal ? w : h;
    std::vector<int> line(static_cast<size_t>(length));
    for (int l = 0; l < lines; ++l) {
        auto at = [&](int i) -> uchar& {
            return horizontal ? image.scanLine(l)[i] : image.scanLine(i)[l];
        };
        for (int i = 0; i < length; ++i)
            line[static_cast<size_t>(i)] = at(i);
        int sum = 0;
        const int window = 2 * radius + 1;
        for (int i = -radius; i <= radius; ++i)
            sum += (i >= 0 && i < length) ? line[static_cast<size_t>(i)] : 0;
        for (int i = 0; i < length; ++i) {
            at(i) = static_cast<uchar>(sum / window);
            const int out = i - radius, in = i + radius + 1;
            sum -= (out >= 0) ? line[static_cast<size_t>(out)] : 0;
            sum += (in < length) ? line[static_cast<size_t>(in)] : 0;
        }
    }
}

QImage blurredMask(QSize size, qreal radius, qreal blur, qreal dpr)
{
    const int pad = static_cast<int>(std::ceil(blur * dpr));
    QImage mask(QSize(qCeil(size.width() * dpr) + 2 * pad, qCeil(size.height() * dpr) + 2 * pad),
                QImage::Format_Alpha8);
    mask.fill(0);
    {
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.drawRoundedRect(QRectF(pad, pad, size.width() * dpr, size.height() * dpr), radius * dpr, radius * dpr);
    }
    // A blur "radius" as the toolkits use it is about two standard deviations; three box
    // passes of this width give that Gaussian closely enough.
    const int box = qMax(1, qRound(blur * dpr / 3.0));
    for (int pass = 0; pass < 3; ++pass) {
        boxBlur(mask, box, true);
        boxBlur(mask, box, false);
    }
    return mask;
}

} // namespace

void paintSoftShadow(QPainter& painter, const QRectF& shape, qreal radius, const QColor& color, qreal blur,
                     QPointF offset)
{
    if (shape.isEmpty() || color.alpha() == 0)
        return;
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QSize size = shape.size().toSize();
    const QString key = QStringLiteral("%1x%2 r%3 b%4 d%5 c%6")
                            .arg(size.width()).arg(size.height()).arg(radius).arg(blur).arg(dpr)
                            .arg(color.rgba(), 0, 16);
    static QCache<QString, QImage> cache(64);
    QImage* tinted = cache.object(key);
    if (!tinted) {
        const QImage mask = blurredMask(size, radius, blur, dpr);
        auto* image = new QImage(mask.size(), QImage::Format_ARGB32_Premultiplied);
        image->fill(Qt::transparent);
        QPainter p(image);
        p.drawImage(0, 0, mask);
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(image->rect(), color);
        p.end();
        image->setDevicePixelRatio(dpr);
        cache.insert(key, image);
        tinted = image;
    }
    const qreal pad = std::ceil(blur * dpr) / dpr;
    painter.drawImage(shape.topLeft() + offset - QPointF(pad, pad), *tinted);
}

} // namespace zedaz
