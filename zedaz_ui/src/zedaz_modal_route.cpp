#include "zedaz_modal_route.h"

#include "focus_ring.h"
#include "theme.h"

#include <QApplication>
#include <QCoro/QCoroSignal>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace zedaz {

ZedazModalRoute::ZedazModalRoute(QWidget* parent)
    : OverlayEntry(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    m_animation.setEasingCurve(QEasingCurve::OutCubic);
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_progress = v.toReal();
        layoutContent();
        update();
    });
    connect(&m_animation, &QVariantAnimation::finished, this, [this] {
        if (m_result->done)
            deleteLater();
    });
    connect(&AppTheme::instance(), &AppTheme::changed, this, qOverload<>(&QWidget::update));
}

ZedazModalRoute::~ZedazModalRoute()
{
    if (!m_result->done) {
        m_result->done = true;
        emit finished({});
    }
}

void ZedazModalRoute::open(ZedazOverlay* overlay)
{
    m_focusBefore = QApplication::focusWidget();
    overlay->insert(this);
    layoutContent();
    // Content that took the focus as it was shown (a dialog's text field) keeps it.
    QWidget* inner = focusWidget();
    if (!inner || inner == this || !isAncestorOf(inner)) {
        setFocus(Qt::OtherFocusReason);
        // Opened while the user works with the keyboard: the first control takes the focus
        // and shows its ring, as a menu opened with a key highlights its first item.
        if (FocusRing::shows(Qt::OtherFocusReason))
            focusNextPrevChild(true);
    }
    animateTo(1);
}

void ZedazModalRoute::close(const QVariant& value)
{
    if (m_result->done)
        return;
    m_result->done = true;
    m_result->value = value;
    if (overlay())
        overlay()->remove(this);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    if (m_focusBefore && m_focusBefore->isVisible())
        m_focusBefore->setFocus(Qt::OtherFocusReason);
    else
        clearFocus();
    emit finished(value);
    animateTo(0);
}

void ZedazModalRoute::animateTo(qreal target)
{
    m_animation.stop();
    if (animationMs() <= 0) {
        // No animation: shown and removed at once.
        m_progress = target;
        layoutContent();
        update();
        if (m_result->done) {
            hide();
            deleteLater();
        }
        return;
    }
    m_animation.setStartValue(m_progress);
    m_animation.setEndValue(target);
    m_animation.setDuration(qMax(1, int(animationMs() * qAbs(target - m_progress))));
    m_animation.start();
}

ZedazModalRoute* ZedazModalRoute::of(const QWidget* inside)
{
    for (const QWidget* w = inside; w; w = w->parentWidget()) {
        if (auto* route = qobject_cast<ZedazModalRoute*>(const_cast<QWidget*>(w)))
            return route;
    }
    return nullptr;
}

bool ZedazModalRoute::closeFrom(const QWidget* inside, const QVariant& value)
{
    ZedazModalRoute* route = of(inside);
    if (!route)
        return false;
    route->close(value);
    return true;
}

namespace {

// Wakes the caller that awaits a route. It lives in the caller's frame: the awaited signal is
// delivered queued and only while its receiver lives, and a route may finish in its own
// destructor.
class RouteWaiter : public QObject {
    Q_OBJECT
signals:
    void settled();
};

} // namespace

QCoro::Task<QVariant> ZedazModalRoute::result(ZedazModalRoute* route)
{
    if (!route)
        co_return QVariant();
    std::shared_ptr<Result> result = route->m_result;
    if (!result->done) {
        RouteWaiter waiter;
        QObject::connect(route, &ZedazModalRoute::finished, &waiter, &RouteWaiter::settled, Qt::DirectConnection);
        // Named, not awaited in place: GCC 12 destroys temporaries of a co_await expression twice.
        auto settled = qCoro(&waiter, &RouteWaiter::settled);
        co_await std::move(settled);
    }
    co_return result->value;
}

QColor ZedazModalRoute::scrimColor() const
{
    QColor c = AppTheme::scheme().scrim;
    c.setAlphaF(0.32 * m_progress);
    return c;
}

void ZedazModalRoute::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), scrimColor());
}

void ZedazModalRoute::resizeEvent(QResizeEvent*)
{
    layoutContent();
}

void ZedazModalRoute::mousePressEvent(QMouseEvent* event)
{
    m_pressOnScrim = !contentRect().contains(event->position().toPoint());
    event->accept();
}

void ZedazModalRoute::mouseReleaseEvent(QMouseEvent* event)
{
    const bool onScrim = !contentRect().contains(event->position().toPoint());
    if (m_pressOnScrim && onScrim && dismissible())
        close();
    m_pressOnScrim = false;
    event->accept();
}

void ZedazModalRoute::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The second press of a double-click is the rest of a click that came before: when that
    // click opened this route it lands wherever the opener was, which is usually the scrim.
    // It never dismisses; a separate tap does.
    m_pressOnScrim = false;
    event->accept();
}

void ZedazModalRoute::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && dismissible()) {
        close();
        return;
    }
    if ((event->key() == Qt::Key_Down || event->key() == Qt::Key_Up) && hasFocus()) {
        focusNextPrevChild(event->key() == Qt::Key_Down);
        return;
    }
    event->accept();
}

bool ZedazModalRoute::focusNextPrevChild(bool next)
{
    if (m_result->done)
        return QWidget::focusNextPrevChild(next);
    QList<QWidget*> stops;
    for (QWidget* w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
        if (isAncestorOf(w) && w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)
            && !w->focusProxy() && !stops.contains(w))
            stops.append(w);
    }
    if (stops.isEmpty())
        return true;
    const QWidget* focused = QApplication::focusWidget();
    qsizetype at = -1;
    for (qsizetype i = 0; i < stops.size(); ++i) {
        if (stops.at(i) == focused || stops.at(i)->isAncestorOf(focused))
            at = i;
    }
    const qsizetype count = stops.size();
    const qsizetype to = at < 0 ? (next ? 0 : count - 1) : (at + (next ? 1 : count - 1)) % count;
    stops.at(to)->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

} // namespace zedaz

#include "zedaz_modal_route.moc"
