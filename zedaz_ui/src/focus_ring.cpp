#include "focus_ring.h"

#include "theme.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QWidget>

namespace zedaz::FocusRing {

QColor color()
{
    return AppTheme::scheme().primary;
}

void paint(QPainter& painter, const QRectF& box, qreal radius)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    // A thin line of the surface colour around the ring keeps it clear of the background where
    // the control sits on colour (the now-playing bar's gradient).
    const auto rounded = [&](qreal inset, qreal pen, const QColor& color) {
        const QRectF line = box.adjusted(inset, inset, -inset, -inset);
        const qreal r = qMax<qreal>(0, qMin(radius, qMin(box.width(), box.height()) / 2) - inset);
        painter.setPen(QPen(color, pen));
        painter.drawRoundedRect(line, r, r);
    };
    rounded(0.5, 1, AppTheme::withAlpha(AppTheme::scheme().surface, 0.9));
    rounded(1 + width / 2, width, color());
    painter.restore();
}

bool byKeyboard(Qt::FocusReason reason)
{
    return reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
}

namespace {

// Whether the user works with the keyboard now: true at start, false after a press of the
// pointer, true again after a key.
bool keyboardInUse = true;

class InputWatch : public QObject {
protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::TouchBegin:
        case QEvent::TabletPress:
            keyboardInUse = false;
            break;
        case QEvent::KeyPress:
            switch (static_cast<QKeyEvent*>(event)->key()) {
            case Qt::Key_Shift:
            case Qt::Key_Control:
            case Qt::Key_Alt:
            case Qt::Key_Meta:
                break; // held for a click as well
            default:
                keyboardInUse = true;
            }
            break;
        default:
            break;
        }
        return false;
    }
};

void watchInput()
{
    static QPointer<InputWatch> watch;
    if (watch || !QCoreApplication::instance())
        return;
    watch = new InputWatch;
    watch->setParent(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(watch);
}

} // namespace

bool shows(Qt::FocusReason reason)
{
    watchInput();
    if (byKeyboard(reason))
        return true;
    if (reason == Qt::MouseFocusReason)
        return false;
    return keyboardInUse;
}

namespace {

// Watches a control's focus and draws its ring after the control (or its parent) has painted.
class RingFollower : public QObject {
public:
    RingFollower(QWidget* control, qreal radius, qreal outset)
        : QObject(control), m_control(control), m_radius(radius), m_outset(outset)
    {
        setObjectName(QStringLiteral("focusRingFollower"));
        control->installEventFilter(this);
        watchParents();
    }

    bool shown() const
    {
        return m_keyboard && m_control->hasFocus() && m_control->isEnabled() && m_control->isVisible();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_control) {
            switch (event->type()) {
            case QEvent::FocusIn: {
                const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
                m_keyboard = shows(reason);
                repaint();
                break;
            }
            case QEvent::FocusOut:
            case QEvent::EnabledChange:
            case QEvent::Hide:
                repaint();
                break;
            case QEvent::Move:
            case QEvent::Resize:
                if (QWidget* on = host())
                    on->update(); // where the ring was and where it is now
                break;
            case QEvent::ParentChange:
            case QEvent::Show: // by now the control sits in the screen it is shown in
                watchParents();
                break;
            case QEvent::KeyPress:
                if (auto* button = qobject_cast<QAbstractButton*>(m_control)) {
                    const auto* key = static_cast<QKeyEvent*>(event);
                    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
                        && !(key->modifiers() & ~Qt::KeypadModifier) && button->isEnabled()) {
                        button->click();
                        return true;
                    }
                }
                break;
            case QEvent::Paint:
                if (m_outset <= 0 && !m_painting)
                    return paintOver(event);
                break;
            default:
                break;
            }
        } else if (event->type() == QEvent::Paint && !m_painting && watched == host()) {
            return paintAround(event);
        }
        return false;
    }

private:
    // A ring around the control is drawn on the nearest widget up its parents that holds the
    // whole ring (a switch at the edge of its row is ringed on the card around the row); the
    // ones in between are see-through there.
    void watchParents()
    {
        if (m_outset <= 0)
            return;
        for (const QPointer<QWidget>& up : std::as_const(m_parents)) {
            if (up)
                up->removeEventFilter(this);
        }
        m_parents.clear();
        for (QWidget* up = m_control->parentWidget(); up; up = up->isWindow() ? nullptr : up->parentWidget()) {
            up->installEventFilter(this);
            m_parents.append(up);
        }
    }

    QWidget* host() const
    {
        QWidget* last = nullptr;
        for (const QPointer<QWidget>& up : m_parents) {
            if (!up)
                break;
            last = up;
            if (QRectF(up->rect()).contains(ringBox(up)))
                break;
        }
        return last;
    }

    QRectF ringBox(const QWidget* on = nullptr) const
    {
        if (!on)
            return QRectF(m_control->rect());
        return QRectF(QRect(m_control->mapTo(on, QPoint()), m_control->size()))
            .adjusted(-m_outset, -m_outset, m_outset, m_outset);
    }

    qreal radius(const QRectF& box) const
    {
        return m_radius < 0 ? qMin(box.width(), box.height()) / 2 : m_radius + qMax<qreal>(0, m_outset);
    }

    void repaint()
    {
        if (m_outset <= 0)
            m_control->update();
        else if (QWidget* on = host())
            on->update(ringBox(on).toAlignedRect().adjusted(-1, -1, 1, 1));
    }

    // The control paints first, the ring over it. The event is sent again rather than handed
    // to the control, so that other filters (a child's ring drawn on it) still see it.
    bool paintOver(QEvent* event)
    {
        m_painting = true;
        QCoreApplication::sendEvent(m_control, event);
        m_painting = false;
        if (shown()) {
            QPainter painter(m_control);
            const QRectF box = ringBox();
            paint(painter, box, radius(box));
        }
        return true;
    }

    // The widget under the ring paints first, the ring around the control on it.
    bool paintAround(QEvent* event)
    {
        QWidget* on = host();
        m_painting = true;
        QCoreApplication::sendEvent(on, event);
        m_painting = false;
        if (shown()) {
            QPainter painter(on);
            const QRectF box = ringBox(on);
            paint(painter, box, radius(box));
        }
        return true;
    }

    QWidget* m_control;
    QList<QPointer<QWidget>> m_parents;
    qreal m_radius;
    qreal m_outset;
    bool m_keyboard = false;
    bool m_painting = false;
};

RingFollower* followerOf(const QWidget* control)
{
    return control ? control->findChild<RingFollower*>(QStringLiteral("focusRingFollower"), Qt::FindDirectChildrenOnly)
                   : nullptr;
}

} // namespace

void follow(QWidget* control, qreal radius, qreal outset)
{
    if (!control || followerOf(control))
        return;
    new RingFollower(control, radius, outset);
}

bool shown(const QWidget* control)
{
    const RingFollower* follower = followerOf(control);
    return follower && follower->shown();
}

} // namespace zedaz::FocusRing
