#pragma once
// A button of the transport row. It is drawn at its natural size times a scale, so the row can
// shrink every button by one factor when it lacks room; the hit area shrinks with it.

#include "hover_button.h"

namespace zedaz {

class ScaledButton : public HoverButton {
    Q_OBJECT
public:
    using HoverButton::HoverButton;

    // The size at scale 1.
    virtual QSize naturalSize() const = 0;
    qreal scale() const { return m_scale; }
    void setScale(qreal scale);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    // Paints in natural coordinates; the painter is already scaled.
    virtual void paintNatural(QPainter& painter) = 0;

    void paintEvent(QPaintEvent* event) override;

private:
    qreal m_scale = 1.0;
};

} // namespace zedaz
