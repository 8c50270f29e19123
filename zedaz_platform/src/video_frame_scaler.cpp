#include "video_frame_scaler.h"

#include <QVideoFrame>
#include <QVideoFrameFormat>

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include <cstdlib>
#include <cstring>
#include <utility>

namespace zedaz {

namespace {

// The frame layouts read here; the order of the planes for each is swscale's.
struct Layout {
    AVPixelFormat format = AV_PIX_FMT_NONE;
    bool swapChroma = false; // YV12 keeps V before U
    bool yuv = true;
};

Layout layoutOf(QVideoFrameFormat::PixelFormat format)
{
    switch (format) {
    case QVideoFrameFormat::Format_YUV420P: return {AV_PIX_FMT_YUV420P};
    case QVideoFrameFormat::Format_YV12: return {AV_PIX_FMT_YUV420P, true};
    case QVideoFrameFormat::Format_YUV422P: return {AV_PIX_FMT_YUV422P};
    case QVideoFrameFormat::Format_NV12: return {AV_PIX_FMT_NV12};
    case QVideoFrameFormat::Format_NV21: return {AV_PIX_FMT_NV21};
    case QVideoFrameFormat::Format_UYVY: return {AV_PIX_FMT_UYVY422};
    case QVideoFrameFormat::Format_YUYV: return {AV_PIX_FMT_YUYV422};
    case QVideoFrameFormat::Format_P010: return {AV_PIX_FMT_P010LE};
    case QVideoFrameFormat::Format_P016: return {AV_PIX_FMT_P016LE};
    // Opaque RGB only: a picture with its own transparency keeps Qt's conversion.
    case QVideoFrameFormat::Format_XRGB8888: return {AV_PIX_FMT_0RGB, false, false};
    case QVideoFrameFormat::Format_BGRX8888: return {AV_PIX_FMT_BGR0, false, false};
    case QVideoFrameFormat::Format_XBGR8888: return {AV_PIX_FMT_0BGR, false, false};
    case QVideoFrameFormat::Format_RGBX8888: return {AV_PIX_FMT_RGB0, false, false};
    default: return {};
    }
}

int coefficientsOf(const QVideoFrameFormat& format)
{
    switch (format.colorSpace()) {
    case QVideoFrameFormat::ColorSpace_BT709:
        return SWS_CS_ITU709;
    case QVideoFrameFormat::ColorSpace_BT2020:
        return SWS_CS_BT2020;
    case QVideoFrameFormat::ColorSpace_Undefined:
        // As other players guess: high definition pictures are BT.709, smaller ones BT.601.
        return format.frameHeight() > 576 ? SWS_CS_ITU709 : SWS_CS_ITU601;
    default:
        return SWS_CS_ITU601;
    }
}

// swscale's vector code wants every row to start on a 64-byte boundary.
constexpr qsizetype rowAlign = 64;

qsizetype alignedRow(qsizetype bytes)
{
    return (bytes + rowAlign - 1) / rowAlign * rowAlign;
}

struct FreeAligned {
    void operator()(uint8_t* memory) const { std::free(memory); }
};
using AlignedBytes = std::unique_ptr<uint8_t[], FreeAligned>;

AlignedBytes alignedBytes(qsizetype size)
{
    return AlignedBytes(static_cast<uint8_t*>(std::aligned_alloc(rowAlign, size_t(alignedRow(size)))));
}

// An RGB32 picture of `size` whose memory holds `rows` rows (at least size's height).
QImage alignedPicture(QSize size, int rows)
{
    const qsizetype stride = alignedRow(qsizetype(size.width()) * 4);
    uint8_t* pixels = alignedBytes(stride * rows).release();
    if (!pixels)
        return {};
    return QImage(pixels, size.width(), size.height(), stride, QImage::Format_RGB32,
                  [](void* data) { std::free(data); }, pixels);
}

} // namespace

// 4:2:0 planes of the picture's size, between the two steps; an odd height gets one more row
// (a copy of the last), since the fast converter takes only even heights.
struct VideoFrameScaler::Planes {
    QSize size;
    int rows = 0;
    qsizetype strides[3] = {};
    AlignedBytes memory[3];

    bool fit(QSize wanted)
    {
        if (wanted == size)
            return true;
        size = wanted;
        rows = (wanted.height() + 1) / 2 * 2;
        strides[0] = alignedRow(wanted.width());
        strides[1] = strides[2] = alignedRow((wanted.width() + 1) / 2);
        memory[0] = alignedBytes(strides[0] * rows);
        memory[1] = alignedBytes(strides[1] * rows / 2);
        memory[2] = alignedBytes(strides[2] * rows / 2);
        if (memory[0] && memory[1] && memory[2])
            return true;
        size = {};
        return false;
    }
};

VideoFrameScaler::VideoFrameScaler() : m_planes(std::make_unique<Planes>()) {}

VideoFrameScaler::~VideoFrameScaler()
{
    sws_freeContext(m_resize);
    sws_freeContext(m_convert);
}

QImage VideoFrameScaler::scale(const QVideoFrame& frame, QSize size)
{
    const QVideoFrameFormat format = frame.surfaceFormat();
    const Layout layout = layoutOf(frame.pixelFormat());
    const QSize source = frame.size();
    if (layout.format == AV_PIX_FMT_NONE || size.isEmpty() || source.isEmpty() || frame.mirrored()
        || frame.rotationAngle() != QVideoFrame::Rotation0 || format.isMirrored()
        || format.scanLineDirection() != QVideoFrameFormat::TopToBottom
        || (format.viewport().isValid() && format.viewport() != QRect(QPoint(0, 0), source)))
        return {};
    // YUV of another size goes through the picture-sized 4:2:0 planes; the rest is converted
    // (and, for RGB, scaled) in one step.
    const bool twoSteps = layout.yuv && size != source;
    const int rows = twoSteps ? (size.height() + 1) / 2 * 2 : size.height();
    if (twoSteps) {
        // Bilinear, which swscale widens to an area filter when it shrinks the picture.
        m_resize = sws_getCachedContext(m_resize, source.width(), source.height(), layout.format, size.width(),
                                        size.height(), AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr);
        m_convert = sws_getCachedContext(m_convert, size.width(), rows, AV_PIX_FMT_YUV420P, size.width(), rows,
                                         AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    } else {
        m_convert = sws_getCachedContext(m_convert, source.width(), source.height(), layout.format, size.width(),
                                         size.height(), AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    }
    QVideoFrame mapped = frame; // mapping is a change to the shared frame, not to its pixels
    if (!m_convert || (twoSteps && (!m_resize || !m_planes->fit(size))) || !mapped.map(QVideoFrame::ReadOnly))
        return {};
    if (layout.yuv) {
        // The YUV planes keep the frame's range through the resize; only the conversion reads it.
        const bool full = format.colorRange() == QVideoFrameFormat::ColorRange_Full;
        const int* coefficients = sws_getCoefficients(coefficientsOf(format));
        sws_setColorspaceDetails(m_convert, coefficients, full ? 1 : 0, coefficients, 1, 0, 1 << 16, 1 << 16);
    }
    if (m_picture.size() != size || m_pictureRows < rows || !m_picture.isDetached()) {
        m_picture = alignedPicture(size, rows);
        m_pictureRows = m_picture.isNull() ? 0 : rows;
    }
    QImage& picture = m_picture;

    const uint8_t* planes[4] = {};
    int strides[4] = {};
    for (int plane = 0; plane < mapped.planeCount() && plane < 4; ++plane) {
        planes[plane] = mapped.bits(plane);
        strides[plane] = mapped.bytesPerLine(plane);
    }
    if (layout.swapChroma) {
        std::swap(planes[1], planes[2]);
        std::swap(strides[1], strides[2]);
    }
    bool done = false;
    if (!picture.isNull()) {
        uint8_t* const out[4] = {picture.bits(), nullptr, nullptr, nullptr};
        const int outStrides[4] = {int(picture.bytesPerLine()), 0, 0, 0};
        if (twoSteps) {
            Planes& mid = *m_planes;
            uint8_t* const midPlanes[4] = {mid.memory[0].get(), mid.memory[1].get(), mid.memory[2].get(), nullptr};
            const int midStrides[4] = {int(mid.strides[0]), int(mid.strides[1]), int(mid.strides[2]), 0};
            done = sws_scale(m_resize, planes, strides, 0, source.height(), midPlanes, midStrides) == size.height();
            if (done && rows != size.height())
                std::memcpy(midPlanes[0] + mid.strides[0] * size.height(),
                            midPlanes[0] + mid.strides[0] * (size.height() - 1), size_t(size.width()));
            const uint8_t* const midIn[4] = {midPlanes[0], midPlanes[1], midPlanes[2], nullptr};
            done = done && sws_scale(m_convert, midIn, midStrides, 0, rows, out, outStrides) == rows;
        } else {
            done = sws_scale(m_convert, planes, strides, 0, source.height(), out, outStrides) == size.height();
        }
    }
    mapped.unmap();
    return done ? m_picture : QImage();
}

} // namespace zedaz
