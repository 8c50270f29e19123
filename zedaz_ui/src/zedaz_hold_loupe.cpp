/*
 * Shows loupe lenses over the wrapped child once a finger has rested on it, and may open a text
 * field's context menu when the finger lifts. An application-wide filter feeds touches to down,
 * move and up without consuming them. No pointer means idle, a pointer without a focus means the
 * hold is still being timed, and a focus means the lenses are showing. stop returns to idle from
 * either of the others, so whatever is needed afterwards must be read before it or kept outside
 * what it clears.
 */
#include "zedaz_hold_loupe.h"

#include "loupe_layer.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QLineF>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointingDevice>
#include <QScrollBar>
#include <QTextEdit>
#include <QTouchEvent>
#include <QVBoxLayout>
#include <QWindow>

namespace zedaz {

namespace {

// What lifting the finger offers on a text field.
struct FieldState {
    bool selected = false;
    bool readOnly = true;
};

// No value means the widget is not a text field, which focusedField uses as its test.
std::optional<FieldState> fieldState(const QWidget* field)
{
    if (const auto* line = qobject_cast<const QLineEdit*>(field)) {
        // A password field offers no copy.
        const bool copyable = line->echoMode() == QLineEdit::Normal;
        // A password selection is reported as none, yet pasting into the field can still be
        // offered.
        return FieldState{copyable && line->hasSelectedText(), line->isReadOnly()};
    }
    if (const auto* text = qobject_cast<const QTextEdit*>(field))
        return FieldState{text->textCursor().hasSelection(), text->isReadOnly()};
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(field))
        return FieldState{plain->textCursor().hasSelection(), plain->isReadOnly()};
    return std::nullopt;
}

} // namespace

ZedazHoldLoupe::ZedazHoldLoupe(QWidget* child, int holdMs, QWidget* parent)
    : QWidget(parent)
    , m_child(child)
    , m_holdMs(holdMs)
{
    setObjectName(QStringLiteral("holdLoupe"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child);
    m_layer = new LoupeLayer(this);
    m_layer->setGeometry(rect());
    m_layer->raise();

    // Each timer is stopped in its own handler, so it acts once per start.
    connect(&m_holdTimer, &KitTimer::timeout, this, [this] {
        m_holdTimer.stop();
        holdElapsed();
    });
    connect(&m_recheckTimer, &KitTimer::timeout, this, [this] {
        m_recheckTimer.stop();
        sayHint();
    });
    connect(&m_menuTimer, &KitTimer::timeout, this, [this] {
        m_menuTimer.stop();
        openMenu();
    });
    qApp->installEventFilter(this);
}

ZedazHoldLoupe::~ZedazHoldLoupe()
{
    qApp->removeEventFilter(this);
    // Disconnects while the members used by onScroll still exist; the child and its scroll bars
    // are deleted later, in the base destructor.
    watchScrolling(false);
}

bool ZedazHoldLoupe::event(QEvent* event)
{
    // The null check matters during construction, where adding the layout and child sends this
    // event before the layer exists. Later children would otherwise lie above the lenses.
    if (event->type() == QEvent::ChildAdded && m_layer)
        m_layer->raise();
    return QWidget::event(event);
}

void ZedazHoldLoupe::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The layer is outside the layout, so its size has to be followed by hand.
    m_layer->setGeometry(rect());
}

bool ZedazHoldLoupe::eventFilter(QObject* watched, QEvent* event)
{
    // The touches reach the window before any widget; the loupe looks and lets them go on.
    switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
        // The application's filter also sees the touch on its way to widgets; accepting only this
        // window's QWindow handles it once.
        if (watched->isWindowType() && watched == window()->windowHandle())
            touch(event);
        break;
    default:
        break;
    }
    return false;
}

void ZedazHoldLoupe::touch(QEvent* event)
{
    const auto* touch = static_cast<QTouchEvent*>(event);
    // Touchpads send touch events too, and those are ignored.
    if (!touch->pointingDevice() || touch->pointingDevice()->type() != QInputDevice::DeviceType::TouchScreen)
        return;
    if (event->type() == QEvent::TouchCancel) {
        if (m_pointer)
            up(false);
        return;
    }
    for (const QEventPoint& point : touch->points()) {
        const QPointF position = mapFrom(window(), point.scenePosition());
        // The first finger pressed is followed and others are ignored until it is released. After
        // stop, a finger still resting is not picked up again, because only a new press starts a
        // hold.
        if (!m_pointer) {
            if (point.state() == QEventPoint::Pressed)
                down(point.id(), position);
            continue;
        }
        if (point.id() != *m_pointer)
            continue;
        if (point.state() == QEventPoint::Released) {
            // Kept apart from the state that stop clears, since openMenu needs it after the delay.
            m_liftedAt = position;
            up(true);
        } else if (point.state() == QEventPoint::Updated) {
            move(position);
        }
    }
}

void ZedazHoldLoupe::down(int pointer, const QPointF& position)
{
    m_pointer = pointer;
    m_last = position;
    m_holdTimer.start(m_holdMs);
}

void ZedazHoldLoupe::move(const QPointF& position)
{
    if (!m_focus) {
        // Measured from the previous event, so a slow drift in small steps goes on.
        if (m_last && QLineF(*m_last, position).length() > stepLimit) {
            // Too large a step before the hold has elapsed is a swipe, and gives up this touch for
            // good.
            stop();
            return;
        }
        m_last = position;
        return;
    }
    // Once the lenses show, the distance moved no longer matters; they follow the finger until it
    // lifts or scrolling ends them.
    showLenses(position);
    sayHint();
}

void ZedazHoldLoupe::holdElapsed()
{
    if (!m_pointer || !m_last)
        return;
    m_scrolled = 0;
    showLenses(*m_last);
    watchScrolling(true);
    // Forgets the answer of an earlier hold, so the first hint offers no paste until readClipboard
    // has looked and said it again.
    m_clipboardHasText = false;
    sayHint();
    readClipboard();
    // A second look shortly afterwards catches a focus or selection that changed after the hold
    // began; the clipboard is not read again.
    m_recheckTimer.start(hintRecheckMs);
}

void ZedazHoldLoupe::showLenses(const QPointF& position)
{
    m_focus = position;
    // The position serves for the child as well, since the layout has no margins and the child
    // starts at the same corner. Near an edge only the part inside the child is grabbed, and
    // beyond it the pixmap is empty.
    const QRect source = LoupeLayer::sourceRect(position).toAlignedRect() & m_child->rect();
    m_layer->setFocus(position, source.isEmpty() ? QPixmap() : m_child->grab(source), source);
}

void ZedazHoldLoupe::readClipboard()
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    m_clipboardHasText = data && data->hasText() && !data->text().isEmpty();
    sayHint();
}

QWidget* ZedazHoldLoupe::focusedField() const
{
    // Climbs from the focused widget, so focus on an inner part still leads to its field. The loop
    // ends at the loupe, which is not its own ancestor.
    for (QWidget* w = QApplication::focusWidget(); w && isAncestorOf(w); w = w->parentWidget()) {
        if (fieldState(w))
            return w;
        if (w->isWindow())
            break;
    }
    return nullptr;
}

void ZedazHoldLoupe::sayHint()
{
    std::optional<QString> hint;
    QWidget* field = m_focus ? focusedField() : nullptr;
    // The focused field must also be under the finger; elsewhere the hint is cleared.
    if (field && field->isVisible() && QRect(field->mapTo(this, QPoint()), field->size()).contains(m_focus->toPoint())) {
        const FieldState state = *fieldState(field);
        // A read-only field can offer only copying, and with nothing selected it has no hint and
        // therefore no menu.
        const bool canPaste = !state.readOnly && m_clipboardHasText;
        if (state.selected && canPaste)
            hint = QStringLiteral("Release to copy/paste");
        else if (state.selected)
            hint = QStringLiteral("Release to copy");
        else if (canPaste)
            hint = QStringLiteral("Release to paste");
    }
    m_hint = hint;
    m_layer->setHint(hint);
}

void ZedazHoldLoupe::up(bool lifted)
{
    // Read first, because stop clears the hint. A cancelled touch passes false and opens no menu.
    const bool offer = m_hint && lifted;
    stop();
    if (offer)
        m_menuTimer.start(menuDelayMs);
}

void ZedazHoldLoupe::openMenu()
{
    // Looked up again because the focus may have moved during the delay.
    QWidget* field = focusedField();
    if (!field || !field->isVisible())
        return;
    // Scroll areas take a pointer's context menu on their viewport.
    QWidget* target = field;
    if (auto* area = qobject_cast<QAbstractScrollArea*>(field))
        target = area->viewport();
    const QRect inside = target->rect();
    QPoint at = target->mapFrom(this, m_liftedAt.toPoint());
    // The finger may lift outside the target: in one 100 wide, x 120 becomes 99 and -5 becomes 0.
    at.setX(std::clamp(at.x(), inside.left(), inside.right()));
    at.setY(std::clamp(at.y(), inside.top(), inside.bottom()));
    QContextMenuEvent menu(QContextMenuEvent::Mouse, at, target->mapToGlobal(at));
    QCoreApplication::sendEvent(target, &menu);
}

void ZedazHoldLoupe::watchScrolling(bool watch)
{
    // Old connections go first in either case, so watching twice does not count a scroll twice.
    for (const QMetaObject::Connection& connection : std::as_const(m_scrollWatches))
        disconnect(connection);
    m_scrollWatches.clear();
    m_scrollValues.clear();
    if (!watch)
        return;
    for (QScrollBar* bar : m_child->findChildren<QScrollBar*>()) {
        m_scrollValues.insert(bar, bar->value());
        m_scrollWatches.append(connect(bar, &QScrollBar::valueChanged, this, [this, bar](int value) { onScroll(bar, value); }));
    }
}

void ZedazHoldLoupe::onScroll(QScrollBar* bar, int value)
{
    // An unknown bar falls back to the new value and gives 0. Distance adds up in both directions:
    // from 100 to 130 and back makes 60.
    const int delta = std::abs(value - m_scrollValues.value(bar, value));
    m_scrollValues.insert(bar, value);
    if (delta == 0 || !m_focus)
        return;
    qreal height = window()->height();
    if (height <= 0)
        height = bar->pageStep();
    // Shared by all watched bars, and set back to 0 when a hold elapses.
    m_scrolled += delta;
    if (m_scrolled > height * scrollShare)
        stop();
}

// Leaves the menu timer alone, as up starts it right after this call. Calling it when idle does no
// harm.
void ZedazHoldLoupe::stop()
{
    m_holdTimer.stop();
    m_recheckTimer.stop();
    m_pointer.reset();
    m_last.reset();
    m_focus.reset();
    m_hint.reset();
    watchScrolling(false);
    m_layer->setFocus(std::nullopt);
    m_layer->setHint(std::nullopt);
}

} // namespace zedaz
