// Video frames made into pictures of the size they are painted at: every frame layout the
// media framework hands over, at its own size, shrunk, grown and at odd sizes, against the
// colours the frame holds and against Qt's own conversion.
#include "video_frame_scaler.h"

#include <QVideoFrame>
#include <QVideoFrameFormat>

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>

using zedaz::VideoFrameScaler;

namespace {

struct Yuv { int y, u, v; };
// Four blocks, BT.601 with the video range: red, green, blue (left to right, top row) and
// white (bottom row), with the colours they are to come out as.
constexpr Yuv red{81, 90, 240}, green{145, 54, 34}, blue{41, 240, 110}, white{235, 128, 128};

Yuv colourAt(int x, int y, QSize size)
{
    if (y >= size.height() / 2)
        return white;
    return x < size.width() / 3 ? red : x < size.width() * 2 / 3 ? green : blue;
}

// A frame of the layout filled with the blocks (chroma taken at each sample's top-left pixel).
QVideoFrame blocks(QVideoFrameFormat::PixelFormat layout, QSize size)
{
    QVideoFrameFormat format(size, layout);
    format.setColorSpace(QVideoFrameFormat::ColorSpace_BT601);
    format.setColorRange(QVideoFrameFormat::ColorRange_Video);
    QVideoFrame frame(format);
    EXPECT_TRUE(frame.map(QVideoFrame::WriteOnly));
    const int w = size.width(), h = size.height();
    auto row = [&](int plane, int y) { return frame.bits(plane) + qsizetype(frame.bytesPerLine(plane)) * y; };
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const Yuv c = colourAt(x, y, size);
            const Yuv s = colourAt(x / 2 * 2, y / 2 * 2, size); // the 4:2:0 sample's colour
            const Yuv p = colourAt(x / 2 * 2, y, size);         // the 4:2:2 pair's colour
            switch (layout) {
            case QVideoFrameFormat::Format_YUV420P:
            case QVideoFrameFormat::Format_YV12: {
                const bool yv12 = layout == QVideoFrameFormat::Format_YV12;
                row(0, y)[x] = uchar(c.y);
                row(yv12 ? 2 : 1, y / 2)[x / 2] = uchar(s.u);
                row(yv12 ? 1 : 2, y / 2)[x / 2] = uchar(s.v);
                break;
            }
            case QVideoFrameFormat::Format_NV12:
            case QVideoFrameFormat::Format_NV21: {
                const bool nv21 = layout == QVideoFrameFormat::Format_NV21;
                row(0, y)[x] = uchar(c.y);
                row(1, y / 2)[x / 2 * 2 + (nv21 ? 1 : 0)] = uchar(s.u);
                row(1, y / 2)[x / 2 * 2 + (nv21 ? 0 : 1)] = uchar(s.v);
                break;
            }
            case QVideoFrameFormat::Format_UYVY:
                row(0, y)[x * 2 + 1] = uchar(c.y);
                row(0, y)[x / 2 * 4 + 0] = uchar(p.u);
                row(0, y)[x / 2 * 4 + 2] = uchar(p.v);
                break;
            case QVideoFrameFormat::Format_YUYV:
                row(0, y)[x * 2] = uchar(c.y);
                row(0, y)[x / 2 * 4 + 1] = uchar(p.u);
                row(0, y)[x / 2 * 4 + 3] = uchar(p.v);
                break;
            default:
                ADD_FAILURE() << "no filler for layout " << int(layout);
                return {};
            }
        }
    }
    frame.unmap();
    return frame;
}

QRgb expected(Yuv c)
{
    if (c.y == red.y) return qRgb(255, 0, 0);
    if (c.y == green.y) return qRgb(0, 255, 0);
    if (c.y == blue.y) return qRgb(0, 0, 255);
    return qRgb(255, 255, 255);
}

bool near(QRgb a, QRgb b, int within)
{
    return std::abs(qRed(a) - qRed(b)) <= within && std::abs(qGreen(a) - qGreen(b)) <= within
           && std::abs(qBlue(a) - qBlue(b)) <= within;
}

QString rgb(QRgb c)
{
    return QStringLiteral("(%1, %2, %3)").arg(qRed(c)).arg(qGreen(c)).arg(qBlue(c));
}

} // namespace

TEST(VideoFrameScaler, EveryLayoutAtEverySizeShowsTheFramesColours)
{
    const QSize source(96, 64);
    // (Not YUV422P: Qt 6.4 lays out the frames it allocates itself in that layout with chroma
    // rows of a quarter width; the media framework's own frames carry their true row lengths.)
    const QVideoFrameFormat::PixelFormat layouts[] = {
        QVideoFrameFormat::Format_YUV420P, QVideoFrameFormat::Format_YV12, QVideoFrameFormat::Format_NV12,
        QVideoFrameFormat::Format_NV21,    QVideoFrameFormat::Format_UYVY, QVideoFrameFormat::Format_YUYV,
    };
    // Its own size, half, shrunk to odd sizes, and grown.
    const QSize sizes[] = {source, {48, 32}, {61, 41}, {37, 23}, {150, 101}};
    VideoFrameScaler scaler; // one for all, as a player has: sizes and layouts change under it
    for (const auto layout : layouts) {
        const QVideoFrame frame = blocks(layout, source);
        for (const QSize size : sizes) {
            SCOPED_TRACE(testing::Message() << "layout " << int(layout) << " at " << size.width() << "x" << size.height());
            const QImage picture = scaler.scale(frame, size);
            ASSERT_EQ(picture.size(), size);
            EXPECT_EQ(picture.format(), QImage::Format_RGB32);
            // The middle of each block, away from the edges the filters blend.
            for (const QPointF at : {QPointF(1 / 6.0, 1 / 4.0), QPointF(3 / 6.0, 1 / 4.0), QPointF(5 / 6.0, 1 / 4.0),
                                     QPointF(1 / 2.0, 3 / 4.0), QPointF(0.02, 0.9), QPointF(0.98, 0.98)}) {
                const QPoint pixel(int(at.x() * size.width()), int(at.y() * size.height()));
                const QRgb want = expected(colourAt(int(at.x() * source.width()), int(at.y() * source.height()), source));
                const QRgb got = picture.pixel(pixel);
                EXPECT_TRUE(near(got, want, 8)) << "at " << pixel.x() << "," << pixel.y() << ": "
                                                << rgb(got).toStdString() << " for " << rgb(want).toStdString();
            }
        }
    }
}

TEST(VideoFrameScaler, AgreesWithQtsOwnConversionAndReusesItsPicture)
{
    const QVideoFrame frame = blocks(QVideoFrameFormat::Format_YUV420P, QSize(96, 64));
    VideoFrameScaler scaler;
    const QImage ours = scaler.scale(frame, QSize(96, 64));
    const QImage qts = QVideoFrame(frame).toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(qts.size(), ours.size());
    int worst = 0;
    for (int y = 0; y < ours.height(); ++y)
        for (int x = 0; x < ours.width(); ++x)
            for (const int shift : {0, 8, 16})
                worst = std::max(worst, std::abs(int((ours.pixel(x, y) >> shift) & 0xff)
                                                 - int((qts.pixel(x, y) >> shift) & 0xff)));
    EXPECT_LE(worst, 6);

    // Once nobody holds the picture, the next one is written into its memory; while it is
    // held, the next one gets memory of its own and the held one stays as it was.
    const uchar* memory = ours.constBits();
    const QImage held = ours;
    QImage second = scaler.scale(blocks(QVideoFrameFormat::Format_NV12, QSize(96, 64)), QSize(96, 64));
    EXPECT_NE(second.constBits(), memory);
    EXPECT_EQ(held.constBits(), memory);
    EXPECT_EQ(held.pixel(2, 2), ours.pixel(2, 2));
    const uchar* reused = second.constBits();
    second = QImage();
    EXPECT_EQ(scaler.scale(frame, QSize(96, 64)).constBits(), reused);
}

TEST(VideoFrameScaler, FramesItCannotReadAreLeftToQt)
{
    VideoFrameScaler scaler;
    // A layout with its own transparency, a flipped frame and an empty size.
    QVideoFrame argb(QVideoFrameFormat(QSize(8, 8), QVideoFrameFormat::Format_ARGB8888));
    EXPECT_TRUE(scaler.scale(argb, QSize(8, 8)).isNull());
    QVideoFrameFormat flippedFormat(QSize(8, 8), QVideoFrameFormat::Format_YUV420P);
    flippedFormat.setScanLineDirection(QVideoFrameFormat::BottomToTop);
    EXPECT_TRUE(scaler.scale(QVideoFrame(flippedFormat), QSize(8, 8)).isNull());
    EXPECT_TRUE(scaler.scale(blocks(QVideoFrameFormat::Format_YUV420P, QSize(96, 64)), QSize()).isNull());
}
