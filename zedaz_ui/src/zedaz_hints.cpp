/*
 * Gathers the tooltips visible on the front screen and shows them as hints on an overlay until it
 * closes. show settles which screen is meant, find has Collector walk that screen's widgets and
 * then sorts the result, and a HintsRoute displays it. Positions are in window coordinates up to
 * the point where show moves them into those of the overlay's host. The route now open is
 * remembered for the whole process, and while it is open further requests return at once.
 */
#include "zedaz_hints.h"

#include "hints_view.h"
#include "nav_stack.h"
#include "notification_bar.h"
#include "painted_controls.h"
#include "reduce_motion.h"
#include "zedaz_modal_route.h"
#include "zedaz_overlay.h"

#include <QGraphicsOpacityEffect>
#include <QLineF>
#include <QPointer>
#include <QTextDocumentFragment>
#include <QWidget>

#include <cmath>

namespace zedaz {

namespace {

// Becomes null by itself when the route is deleted, so openOverlay cannot return a dangling
// pointer.
QPointer<HintsRoute> s_open;

// Only an enabled effect at exactly 0 counts; a widget fading in at 0.01 is already treated as
// shown.
bool transparent(const QWidget* widget)
{
    const auto* effect = qobject_cast<const QGraphicsOpacityEffect*>(widget->graphicsEffect());
    return effect && effect->isEnabled() && effect->opacity() == 0;
}

// Rich text is reduced to its words, so a tooltip of markup or blanks alone ends up empty and
// gives no hint.
QString plainMessage(const QString& tooltip)
{
    const QString text = Qt::mightBeRichText(tooltip) ? QTextDocumentFragment::fromHtml(tooltip).toPlainText() : tooltip;
    return text.trimmed();
}

// The part of `widget` that its parents let show, in the window's coordinates.
QRect visiblePart(const QWidget* widget)
{
    const QWidget* window = widget->window();
    QRect part(widget->mapTo(window, QPoint()), widget->size());
    // Each parent cuts the rectangle further: a row 40 high at y 90 inside a parent 100 high keeps
    // 10 pixels. The result is empty when the widget is scrolled out of view.
    for (const QWidget* w = widget->parentWidget(); w; w = w->parentWidget()) {
        part &= QRect(w->mapTo(window, QPoint()), w->size());
        if (w == window)
            break;
    }
    return part;
}

// The screen whose controls a hint of `context` belongs to: the sheet or dialog that holds it,
// else the page of its route, else its window.
const QWidget* screenOf(const QWidget* context)
{
    if (const ZedazModalRoute* route = ZedazModalRoute::of(context))
        return route;
    if (const NavRoute* route = NavStack::routeOf(context); route && route->widget())
        return route->widget();
    return context->window();
}

class Collector {
public:
    explicit Collector(const QWidget* window)
        : m_window(window)
    {
    }

    // Depth first, each widget before its children; `origin` and `clip` in the window's
    // coordinates (children show only inside their parents).
    void visit(const QWidget* widget, QPoint origin, const QRect& clip)
    {
        if (transparent(widget))
            return;
        const QRect shown = QRect(origin, widget->size()) & clip;
        if (shown.isEmpty())
            return;
        // The hint gets the part that shows, not the full widget, so its target stays within what
        // the user sees.
        if (const QString message = plainMessage(widget->toolTip()); !message.isEmpty())
            consider(widget, message, shown);
        // Comes in addition to the widget's own tooltip; one widget can yield both kinds.
        if (const auto* painted = qobject_cast<const PaintedControls*>(widget))
            visitPainted(*painted);
        for (const QObject* child : widget->children()) {
            if (!child->isWidgetType())
                continue;
            const auto* w = static_cast<const QWidget*>(child);
            // A child window's position is in screen coordinates and could not be added to
            // `origin`, so its branch is left out.
            if (w->isHidden() || w->isWindow())
                continue;
            visit(w, origin + w->pos(), shown);
        }
    }

    QList<Hint> hints;

private:
    void visitPainted(const PaintedControls& painted)
    {
        const QWidget* surface = painted.paintedSurface();
        // The surface need not be the widget being visited, so its visibility, origin and clip are
        // worked out afresh instead of being taken from the walk.
        if (!surface || ZedazHints::invisible(surface))
            return;
        const QPoint origin = surface->mapTo(m_window, QPoint());
        const QRect clip = visiblePart(surface);
        for (const PaintedControls::Control& control : painted.paintedControls()) {
            const QString message = plainMessage(control.tooltip);
            if (!message.isEmpty())
                consider(surface, message, control.rect.translated(origin) & clip);
        }
    }

    void consider(const QWidget* control, const QString& message, const QRect& rect)
    {
        if (rect.width() < 2 || rect.height() < 2)
            return;
        const QRectF target(rect);
        if (!ZedazHints::onTop(control, target))
            return;
        const QPointF centre = target.center();
        // Drops a repeat of the same text at nearly the same place, such as a wrapper and its
        // button sharing a tooltip: centres (100, 50) and (102, 51) are about 2.2 apart. Parents
        // are visited first, so the outer rectangle is the one kept. Equal texts further apart
        // both stay.
        for (const Hint& hint : std::as_const(hints)) {
            if (hint.message == message && QLineF(hint.target.center(), centre).length() < 4)
                return;
        }
        hints.append({message, target});
    }

    const QWidget* m_window;
};

// Centres at y 100 and 106 count as one row, so x decides; at 100 and 109 the upper one goes
// first.
bool before(const Hint& a, const Hint& b)
{
    const QPointF ca = a.target.center();
    const QPointF cb = b.target.center();
    if (std::abs(ca.y() - cb.y()) > 8)
        return ca.y() < cb.y();
    return ca.x() < cb.x();
}

} // namespace

bool ZedazHints::invisible(const QWidget* widget)
{
    // isHidden tells only of the widget itself, hence the climb. It ends at the window, so a
    // dialog is not judged by the window that owns it.
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (w->isHidden() || transparent(w))
            return true;
        if (w->isWindow())
            break;
    }
    return false;
}

bool ZedazHints::onTop(const QWidget* control, const QRectF& rect)
{
    const QWidget* window = control->window();
    int counted = 0;
    int tested = 0;
    // The points lie at the middles of a 3 by 3 grid: a rectangle 60 wide starting at 0 is probed
    // at x 10, 30 and 50.
    for (const qreal fy : {1.0 / 6, 0.5, 5.0 / 6}) {
        for (const qreal fx : {1.0 / 6, 0.5, 5.0 / 6}) {
            const QPoint point(int(std::floor(rect.left() + rect.width() * fx)),
                               int(std::floor(rect.top() + rect.height() * fy)));
            const QWidget* hit = window->childAt(point);
            // childAt gives null where no child lies; the window then stands in and counts as a
            // hit, being the control or one of its parents.
            if (!hit)
                hit = window;
            ++tested;
            if (hit == control || hit->isAncestorOf(control) || control->isAncestorOf(hit)) {
                if (++counted >= 6)
                    return true;
            } else if (counted + (9 - tested) < 6) {
                // The fourth miss settles it, as at most 5 hits remain possible.
                return false;
            }
        }
    }
    return false;
}

void ZedazHints::sort(QList<Hint>& hints)
{
    // "Within 8 pixels" is not transitive, so this order is not a strict weak one and std::sort
    // may not be given it; an insertion sort is well defined for any comparison.
    for (qsizetype i = 1; i < hints.size(); ++i) {
        Hint hint = std::move(hints[i]);
        qsizetype j = i;
        // Stops at the first neighbour that need not move, so ties keep their order. With centres
        // (30, 100), (20, 106) and (10, 112), the second passes the first, but the third stays
        // last because it is 12 below its new neighbour. Another starting order can give another
        // result.
        for (; j > 0 && before(hint, hints.at(j - 1)); --j)
            hints[j] = std::move(hints[j - 1]);
        hints[j] = std::move(hint);
    }
}

QList<Hint> ZedazHints::find(const QWidget* context)
{
    if (!context)
        return {};
    const QWidget* window = context->window();
    const QWidget* root = screenOf(context);
    if (!root || !window->isVisible() || invisible(root))
        return {};
    Collector collector(window);
    collector.visit(root, root->mapTo(window, QPoint()), visiblePart(root));
    sort(collector.hints);
    return collector.hints;
}

QWidget* ZedazHints::openOverlay()
{
    // A closed route may still await deletion; it no longer counts, and hints can open again
    // meanwhile.
    return s_open && !s_open->closed() ? s_open.data() : nullptr;
}

QCoro::Task<void> ZedazHints::show(QWidget* context)
{
    if (!context || !context->isVisible() || openOverlay())
        co_return;
    // A sheet, dialog or menu in front of the screen is the screen the user sees: the hints
    // are its own, not those of the screen it covers.
    if (const ZedazOverlay* front = ZedazOverlay::of(context)) {
        // Switches only when `context` lies outside the front modal; inside it, screenOf finds the
        // right screen anyway.
        OverlayEntry* modal = front->topModal();
        if (modal && modal != context && !modal->isAncestorOf(context))
            context = modal;
    }
    QList<Hint> hints = find(context);
    if (hints.isEmpty()) {
        NotificationBar::show(context, QStringLiteral("No hints on this screen."));
        co_return;
    }
    ZedazOverlay* overlay = ZedazOverlay::of(context);
    if (!overlay)
        overlay = ZedazOverlay::install(context->window());
    // The overlay covers its host: the targets move into the host's coordinates.
    const QPointF corner = overlay->host()->mapTo(overlay->host()->window(), QPoint());
    // With the host's corner at (0, 40), a target at y 100 moves to y 60.
    for (Hint& hint : hints)
        hint.target.translate(-corner);
    auto* route = new HintsRoute(hints, reduceMotion());
    s_open = route;
    route->open(overlay);
    auto closed = ZedazModalRoute::result(route);
    // Nothing reads `context` after this wait, so its widget may go away while the hints are open.
    co_await std::move(closed);
}

QCoro::Task<void> ZedazHints::showFront(QWidget* window)
{
    if (!window || openOverlay())
        co_return;
    // Accepts any widget of the window, since its top-level window takes its place.
    window = window->window();
    QWidget* context = window;
    // A modal wins over the top page. Without a navigation stack the window itself is passed on,
    // and show still looks for a modal in front of it.
    if (auto* stack = window->findChild<NavStack*>()) {
        const ZedazOverlay* overlay = ZedazOverlay::of(stack);
        if (OverlayEntry* modal = overlay ? overlay->topModal() : nullptr)
            context = modal;
        else if (stack->top() && stack->top()->widget())
            context = stack->top()->widget();
    }
    auto shown = show(context);
    co_await std::move(shown);
}

} // namespace zedaz
