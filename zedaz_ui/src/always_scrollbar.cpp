#include "always_scrollbar.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QEvent>
#include <QScrollArea>
#include <QVBoxLayout>

namespace zedaz {

namespace {
// Which policies this behaviour set on an area, so it can undo them when the area moves.
constexpr char kApplied[] = "zedazScrollbars";
} // namespace

AppScrollBehavior* AppScrollBehavior::s_instance = nullptr;

QScrollArea* fillWithVerticalScroll(QWidget* owner, QWidget* body)
{
    auto* outer = new QVBoxLayout(owner);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(owner);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // No Tab stop of its own, which would show nothing: Tab goes to the controls inside, and
    // the area scrolls to the one that has the focus.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->viewport()->setAutoFillBackground(false);
    body->setAutoFillBackground(false);
    scroll->setWidget(body);
    outer->addWidget(scroll);
    return scroll;
}

NoScrollbars::NoScrollbars(QWidget* child, QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (child)
        layout->addWidget(child);
}

void AppScrollBehavior::install()
{
    if (s_instance)
        return;
    s_instance = new AppScrollBehavior;
    s_instance->setParent(qApp);
    qApp->installEventFilter(s_instance);
    for (QWidget* w : QApplication::allWidgets())
        if (auto* area = qobject_cast<QAbstractScrollArea*>(w))
            apply(area);
}

void AppScrollBehavior::addBarlessType(const QByteArray& className)
{
    install();
    s_instance->m_barlessTypes.insert(className);
}

bool AppScrollBehavior::barless(const QWidget* area)
{
    if (!area)
        return true;
    if (area->window()->windowType() == Qt::Popup)
        return true;
    const QSet<QByteArray> types = s_instance ? s_instance->m_barlessTypes : QSet<QByteArray>{};
    for (const QWidget* w = area->parentWidget(); w; w = w->parentWidget()) {
        if (qobject_cast<const NoScrollbars*>(w))
            return true;
        for (const QMetaObject* m = w->metaObject(); m && !types.isEmpty(); m = m->superClass())
            if (types.contains(m->className()))
                return true;
    }
    return false;
}

void AppScrollBehavior::apply(QAbstractScrollArea* area)
{
    const QString applied = area->property(kApplied).toString();
    if (barless(area)) {
        if (applied == QLatin1String("off"))
            return;
        area->setProperty(kApplied, QStringLiteral("off"));
        area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        return;
    }
    if (applied == QLatin1String("on"))
        return;
    if (applied == QLatin1String("off")) {
        // Moved out of a bar-less place: back to the usual bars.
        area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    }
    // An area that switched its vertical bar off on purpose (a horizontal strip) keeps it off.
    if (area->verticalScrollBarPolicy() == Qt::ScrollBarAsNeeded)
        area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    area->setProperty(kApplied, QStringLiteral("on"));
}

bool AppScrollBehavior::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if ((type == QEvent::Polish || type == QEvent::ParentChange || type == QEvent::Show) && watched->isWidgetType()) {
        if (auto* area = qobject_cast<QAbstractScrollArea*>(watched))
            apply(area);
    }
    return QObject::eventFilter(watched, event);
}

} // namespace zedaz
