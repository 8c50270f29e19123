#include "blurred_cover.h"

#include "details/music_art.h"

#include <QBuffer>
#include <QImageReader>
#include <QtConcurrent>

#include <QCoro/QCoroFuture>

#include <cmath>
#include <vector>

namespace zedaz {

namespace {

// Edge of the decoded picture that the blurs start from.
constexpr int decodedEdge = 160;

// One pass of a normalised Gaussian kernel along the rows (or, with `vertical`, the columns)
// of a premultiplied ARGB image, reading past the edges as the edge pixel.
QImage convolve(const QImage& source, const std::vector<float>& kernel, bool vertical)
{
    const int w = source.width();
    const int h = source.height();
    const int radius = int(kernel.size() / 2);
    QImage out(w, h, QImage::Format_ARGB32_Premultiplied);
    const int lines = vertical ? w : h;
    const int length = vertical ? h : w;
    std::vector<float> sums(size_t(length) * 4);
    for (int line = 0; line < lines; ++line) {
        const auto pixel = [&](int i) -> QRgb {
            i = std::clamp(i, 0, length - 1);
            return vertical ? reinterpret_cast<const QRgb*>(source.constScanLine(i))[line]
                            : reinterpret_cast<const QRgb*>(source.constScanLine(line))[i];
        };
        for (int i = 0; i < length; ++i) {
            float a = 0, r = 0, g = 0, b = 0;
            for (int k = -radius; k <= radius; ++k) {
                const QRgb p = pixel(i + k);
                const float weight = kernel[size_t(k + radius)];
                a += weight * float(qAlpha(p));
                r += weight * float(qRed(p));
                g += weight * float(qGreen(p));
                b += weight * float(qBlue(p));
            }
            const QRgb blurred = qRgba(int(r + 0.5f), int(g + 0.5f), int(b + 0.5f), int(a + 0.5f));
            if (vertical)
                reinterpret_cast<QRgb*>(out.scanLine(i))[line] = blurred;
            else
                reinterpret_cast<QRgb*>(out.scanLine(line))[i] = blurred;
        }
    }
    return out;
}

} // namespace

BlurredCover& BlurredCover::instance()
{
    static auto* cover = new BlurredCover;
    return *cover;
}

BlurredCover::BlurredCover()
    : m_decoded(8), m_blurred(16)
{
}

QImage BlurredCover::gaussianBlur(const QImage& image, qreal sigma)
{
    if (image.isNull() || sigma <= 0)
        return image;
    const int radius = qMax(1, int(std::ceil(3 * sigma)));
    std::vector<float> kernel(size_t(2 * radius + 1));
    double total = 0;
    for (int k = -radius; k <= radius; ++k) {
        const double weight = std::exp(-(k * k) / (2 * sigma * sigma));
        kernel[size_t(k + radius)] = float(weight);
        total += weight;
    }
    for (float& weight : kernel)
        weight = float(weight / total);
    const QImage source = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    return convolve(convolve(source, kernel, false), kernel, true);
}

QImage BlurredCover::decodeSmall(const QByteArray& bytes, int edge)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    // The reader scales while it decodes: a large JPEG costs a fraction of a full decode.
    reader.setScaledSize(QSize(edge, edge));
    QImage image = reader.read();
    if (image.isNull())
        return {};
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage BlurredCover::blurred(const Song& song, int artSize, QSize size)
{
    if (song.isNull() || size.isEmpty())
        return {};
    const QString key = song.id() + u'@' + QString::number(size.width()) + u'x' + QString::number(size.height());
    if (const QImage* known = m_blurred.object(key))
        return *known;
    const QImage* decoded = m_decoded.object(song.id());
    if (!decoded) {
        // Only a picture already in the cache counts; nothing is read for the blur.
        const MusicArt::Picture bytes = MusicArt::cached(song.id(), artSize);
        if (bytes && !m_decoding.contains(song.id())) {
            m_decoding.insert(song.id());
            decode(song.id(), *bytes);
        }
        return {};
    }
    if (decoded->isNull())
        return {};
    // Stretched over the area at 1/step of its size, then blurred there by sigma/step.
    const QSize small(qMax(1, size.width() / step), qMax(1, size.height() / step));
    const QImage stretched = decoded->scaled(small, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QImage result = gaussianBlur(stretched, sigma / step);
    m_blurred.insert(key, new QImage(result));
    return result;
}

QCoro::Task<void> BlurredCover::decode(QString songId, QByteArray bytes)
{
    QFuture<QImage> decoding = QtConcurrent::run(&BlurredCover::decodeSmall, bytes, decodedEdge);
    const QImage image = co_await decoding;
    m_decoding.remove(songId);
    // An undecodable picture is kept as a null image: nothing to blur, and no second try.
    m_decoded.insert(songId, new QImage(image));
    emit ready(songId);
}

} // namespace zedaz
