#pragma once
// Draws the hold loupe's two lenses over the whole app: round, 230 pixels across, 70 pixels
// above and below the finger, each showing the app's pixels around the finger enlarged 1.5
// times under a faint tint, with a rim and a soft shadow; and the pill that says what lifting
// the finger offers. It takes no input: every pointer event passes through it.

#include <QColor>
#include <QPixmap>
#include <QPointF>
#include <QRectF>
#include <QWidget>

#include <optional>

namespace zedaz {

class LoupeLayer : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal lensSize = 230;
    static constexpr qreal scale = 1.5;
    static constexpr qreal gap = 70;
    static constexpr QRgb ringColor = 0xFFF2EAF2;

    explicit LoupeLayer(QWidget* parent = nullptr);

    // Shows the lenses at `focus` (this widget's coordinates) over `picture`, the app's pixels
    // of `pictureRect` around the finger; none hides them.
    void setFocus(std::optional<QPointF> focus, const QPixmap& picture = {}, const QRectF& pictureRect = {});
    void setHint(std::optional<QString> hint);

    std::optional<QPointF> focus() const { return m_focus; }
    std::optional<QString> hint() const { return m_hint; }

    // The part of the app a lens shows around `focus`.
    static QRectF sourceRect(const QPointF& focus);
    // Where the lenses and the pill are for a finger at `focus` in a layer `width` wide.
    static QRectF upperLens(const QPointF& focus, qreal width);
    static QRectF lowerLens(const QPointF& focus, qreal width);
    QRectF pillRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRegion dirtyRegion() const;
    void paintLens(QPainter& painter, const QRectF& lens) const;
    void paintPill(QPainter& painter) const;
    QFont pillFont() const;

    std::optional<QPointF> m_focus;
    std::optional<QString> m_hint;
    QPixmap m_picture;
    QRectF m_pictureRect;
};

} // namespace zedaz
