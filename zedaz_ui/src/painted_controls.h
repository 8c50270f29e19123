#pragma once
// What a widget that paints controls itself (the buttons of a list's rows) offers to the hints
// overlay: where each of its visible painted controls is and what its tooltip says. The
// overlay tests them like widgets, hit-testing against the surface they are painted on.

#include <QList>
#include <QObject>
#include <QRect>
#include <QString>

class QWidget;

namespace zedaz {

class PaintedControls {
public:
    struct Control {
        QRect rect; // in the surface's coordinates
        QString tooltip;
    };

    virtual ~PaintedControls() = default;

    // The widget the controls are painted on (a list's viewport).
    virtual QWidget* paintedSurface() const = 0;
    // The controls painted now, at least partly inside the surface.
    virtual QList<Control> paintedControls() const = 0;
};

} // namespace zedaz

Q_DECLARE_INTERFACE(zedaz::PaintedControls, "zedaz.PaintedControls")
