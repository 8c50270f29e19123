#pragma once
// Turns a decoded video frame into a picture of the size it is painted at, straight from the
// frame's mapped planes with FFmpeg's swscale and its vector code. A frame of another size is
// first scaled in its own YUV form and then converted at that size: swscale's fast converter
// only works unscaled, and its scaling converter costs five to ten times as much. Painting
// Qt's own full-size conversion scaled costs several times as much again, for every frame.

#include <QImage>
#include <QSize>

#include <memory>

struct SwsContext;
class QVideoFrame;

namespace zedaz {

class VideoFrameScaler {
public:
    VideoFrameScaler();
    ~VideoFrameScaler();
    VideoFrameScaler(const VideoFrameScaler&) = delete;
    VideoFrameScaler& operator=(const VideoFrameScaler&) = delete;

    // The frame as an opaque RGB32 picture of exactly `size` pixels. It shares its memory with
    // the one kept here, which the next call writes into when nobody holds it any more (so a
    // playing video does not claim fresh memory for every frame). A null picture for a frame
    // this cannot read (an unusual pixel layout, a rotated or cropped frame, memory that cannot
    // be mapped): the caller then falls back to QVideoFrame::toImage().
    QImage scale(const QVideoFrame& frame, QSize size);

private:
    struct Planes;
    SwsContext* m_resize = nullptr;  // the frame's form → 4:2:0 planes of the picture's size
    SwsContext* m_convert = nullptr; // those planes (or the frame itself) → RGB32
    std::unique_ptr<Planes> m_planes;
    QImage m_picture;
    int m_pictureRows = 0; // rows its memory holds: an odd height has one more

};

} // namespace zedaz
