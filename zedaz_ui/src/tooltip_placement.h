#pragma once
// Places widget tooltips the kit's way: centred over the control, 56 pixels from its centre,
// above it when there is room and below it otherwise, kept 16 pixels from the screen's sides.
// Installed once for the application by AppTheme::apply. Item views that give tooltips per
// item keep the toolkit's placement.

#include <QObject>
#include <QRect>
#include <QSize>

class QWidget;

namespace zedaz {

class TooltipPlacement : public QObject {
    Q_OBJECT
public:
    static constexpr int verticalOffset = 56;
    static constexpr int sideMargin = 16;

    static void install();

    // The top-left corner of a tooltip of `tipSize` for a control at `target` (global
    // coordinates) on a screen of `screen`; `shadow` is the transparent room around the panel.
    static QPoint place(const QRect& target, const QSize& tipSize, const QRect& screen, int shadow);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TooltipPlacement() = default;
};

} // namespace zedaz
