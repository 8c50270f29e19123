/*
 * Chooses where the window opens and remembers where it was. restore() reads the saved text
 * through stored(), then lets onScreen() check it against the present screens, or uses
 * firstGeometry() when nothing usable is saved. save() takes the normal rectangle and the
 * maximised flag from the window and writes both through store(). Rectangles are client areas
 * without the window manager's frame, so the first start needs a later correction by fitFrame().
 */
#include "window_placement.h"

#include "stored_setting.h"

#include <QDebug>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <algorithm>

namespace zedaz {

namespace {

// "x,y,width,height" of the normal client rectangle.
const Setting<QString> geometrySetting{QStringLiteral("zedaz.window.geometry")};
const Setting<bool> maximisedSetting{QStringLiteral("zedaz.window.maximized"), false};

// How much of the window's top edge must lie on a screen for the window to count as on it: enough
// to take it by the title bar.
constexpr int graspWidth = 120;
constexpr int graspHeight = 24;
// The smallest size a stored rectangle may have.
constexpr int smallestEdge = 200;
// How long after showing the first time the window manager's frame is looked at.
constexpr int frameWait = 400;

// The frame the window manager put around the window, shrunk and centred into the screen's
// available area when it runs over it.
void fitFrame(QWidget& window)
{
    const QScreen* screen = window.screen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QRect frame = window.frameGeometry();
    if (area.contains(frame))
        return;
    // What the frame adds to the client area. With a client of 1280 x 720 in a frame of 1296 x 759
    // the margins are 16 x 39, so an area of 1280 x 680 leaves a client of 1264 x 641.
    const QSize margins = frame.size() - window.geometry().size();
    QRect client(QPoint(0, 0), window.size().boundedTo(area.size() - margins));
    QRect framed(QPoint(0, 0), client.size() + margins);
    framed.moveCenter(area.center());
    // setGeometry() takes the client rectangle, so the client's offset inside the old frame is
    // added to the new frame's corner.
    client.moveTopLeft(framed.topLeft() + (window.geometry().topLeft() - frame.topLeft()));
    window.setGeometry(client);
}

QList<QRect> availableAreas()
{
    QList<QRect> areas;
    // The primary screen goes first because onScreen() and restore() fall back on the first area.
    if (QScreen* primary = QGuiApplication::primaryScreen())
        areas.append(primary->availableGeometry());
    for (QScreen* screen : QGuiApplication::screens())
        if (screen != QGuiApplication::primaryScreen())
            areas.append(screen->availableGeometry());
    return areas;
}

} // namespace

QRect WindowPlacement::firstGeometry(const QRect& available)
{
    const QSize size = preferred.boundedTo(available.size());
    QRect rect(QPoint(0, 0), size);
    rect.moveCenter(available.center());
    return rect;
}

QRect WindowPlacement::onScreen(const QRect& stored, const QList<QRect>& areas)
{
    if (areas.isEmpty())
        return stored;
    const QRect top(stored.left(), stored.top(), stored.width(), graspHeight);
    for (const QRect& area : areas) {
        const QRect grasp = top.intersected(area);
        // Each screen is tested alone, and the strip's full height must lie on it. On an area 1920
        // wide, a window 1280 wide at x = 1850 shows only 70 of the 120 pixels needed and is
        // centred instead.
        if (grasp.width() >= std::min(graspWidth, stored.width()) && grasp.height() >= graspHeight)
            return QRect(stored.topLeft(), stored.size().boundedTo(area.size())); // where the user left it
    }
    QRect rect(QPoint(0, 0), stored.size().boundedTo(areas.first().size()));
    rect.moveCenter(areas.first().center());
    return rect;
}

std::optional<WindowPlacement::Placement> WindowPlacement::stored() const
{
    const StoreRead<QString> text = geometrySetting.read(m_store);
    if (!text.value)
        return std::nullopt;
    const QStringList parts = text.value->split(u',');
    QList<int> numbers;
    for (const QString& part : parts) {
        bool ok = false;
        numbers.append(part.trimmed().toInt(&ok));
        // One part that is not a number empties the list, so the check below refuses the whole
        // text.
        if (!ok)
            numbers.clear();
        if (!ok)
            break;
    }
    // "100,80,1280,720" passes, "100,80,150,720" does not. The position is not limited here, since
    // a screen left of the primary one has negative coordinates; onScreen() deals with it.
    if (numbers.size() != 4 || numbers[2] < smallestEdge || numbers[3] < smallestEdge) {
        qDebug().noquote() << "zedaz: the stored window placement is not understood; the window opens as on a first start: "
                                  + *text.value;
        return std::nullopt;
    }
    return Placement{QRect(numbers[0], numbers[1], numbers[2], numbers[3]), maximisedSetting.value(m_store)};
}

void WindowPlacement::store(const Placement& placement)
{
    const QRect& r = placement.geometry;
    geometrySetting.write(m_store, QStringLiteral("%1,%2,%3,%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()));
    maximisedSetting.write(m_store, placement.maximised);
}

void WindowPlacement::restore(QWidget& window) const
{
    const QList<QRect> areas = availableAreas();
    if (areas.isEmpty())
        return;
    const std::optional<Placement> placement = stored();
    if (!placement) {
        window.setGeometry(firstGeometry(areas.first()));
        QPointer<QWidget> shown(&window);
        // By then the window may be maximised, minimised or full screen, and resizing it would
        // disturb that state.
        QTimer::singleShot(frameWait, &window, [shown] {
            if (shown && shown->isVisible() && shown->windowState() == Qt::WindowNoState)
                fitFrame(*shown);
        });
        return;
    }
    // Set before maximising, so that the window has its normal rectangle to return to.
    window.setGeometry(onScreen(placement->geometry, areas));
    if (placement->maximised)
        window.setWindowState(window.windowState() | Qt::WindowMaximized);
}

void WindowPlacement::save(const QWidget& window)
{
    const bool maximised = window.windowState().testFlag(Qt::WindowMaximized);
    // While maximised, geometry() is the enlarged rectangle; saving it would lose the normal size.
    QRect normal = maximised ? window.normalGeometry() : window.geometry();
    if (normal.isEmpty())
        normal = window.geometry();
    store({normal, maximised});
}

} // namespace zedaz
