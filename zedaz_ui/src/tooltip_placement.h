#pragma once
// Places widget tooltips the kit's way: centred over the control, 56 pixels from its centre,
// above it when there is room and below it otherwise, kept 16 pixels from the screen's sides.
// Installed once for the application by AppTheme::apply. Controls painted inside another
// widget (the buttons of a list's rows) show their tooltips through showFor, placed the same way.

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

    // Shows `text` as the tooltip of the control painted at `target` in `owner`'s coordinates,
    // placed as above; the tooltip goes when the pointer leaves `target`. An empty text hides
    // the tooltip shown.
    static void showFor(QWidget* owner, const QRect& target, const QString& text, int msecDisplayTime = -1);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TooltipPlacement() = default;
};

} // namespace zedaz
