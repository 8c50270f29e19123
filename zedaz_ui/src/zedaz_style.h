#pragma once
// The kit's widget style over Fusion: stadium push buttons (the "kind" property picks filled,
// outlined, text or chip), rounded text fields whose outline follows the field theme (the
// "error" property marks a field in error), round-cornered check boxes, menus and tooltips in
// the theme's colours, and the always-visible scrollbar: a bar of 8 (vertical) or 4
// (horizontal) pixels along the trailing edge of a strip 2 pixels wider, so the content
// always has room beside it.

#include <QProxyStyle>

namespace zedaz {

class ZedazStyle : public QProxyStyle {
    Q_OBJECT
public:
    ZedazStyle();

    // Bar thickness and the room the content keeps for it.
    static constexpr int verticalBar = 8;
    static constexpr int verticalRoom = 10;
    static constexpr int horizontalBar = 4;
    static constexpr int horizontalRoom = 6;
    static constexpr int barEndMargin = 2;
    static constexpr int minThumbLength = 18;
    // The transparent room around a tooltip's panel, for its shadow.
    static constexpr int tooltipShadow = 8;

    void polish(QWidget* widget) override;
    using QProxyStyle::polish;

    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override;
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                         const QWidget* widget) const override;
    SubControl hitTestComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                     const QPoint& pos, const QWidget* widget) const override;
};

} // namespace zedaz
