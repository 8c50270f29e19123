#include "zedaz_overlay.h"

#include <QApplication>
#include <QKeyEvent>

namespace zedaz {

OverlayEntry::OverlayEntry(QWidget* parent)
    : QWidget(parent)
{
}

OverlayEntry::~OverlayEntry()
{
    if (m_overlay)
        m_overlay->remove(this);
}

void OverlayEntry::relayout()
{
    if (m_overlay)
        setGeometry(placeIn(m_overlay->host()->rect()));
}

ZedazOverlay::ZedazOverlay(QWidget* host)
    : QObject(host)
    , m_host(host)
{
    host->installEventFilter(this);
    qApp->installEventFilter(this);
}

ZedazOverlay* ZedazOverlay::install(QWidget* host)
{
    if (auto* existing = host->findChild<ZedazOverlay*>(QString(), Qt::FindDirectChildrenOnly))
        return existing;
    return new ZedazOverlay(host);
}

ZedazOverlay* ZedazOverlay::of(const QWidget* context)
{
    for (const QWidget* w = context; w; w = w->parentWidget()) {
        if (auto* overlay = w->findChild<ZedazOverlay*>(QString(), Qt::FindDirectChildrenOnly))
            return overlay;
    }
    return nullptr;
}

void ZedazOverlay::insert(OverlayEntry* entry)
{
    if (entry->m_overlay)
        entry->m_overlay->remove(entry);
    entry->setParent(m_host);
    entry->m_overlay = this;
    m_entries.append(entry);
    entry->relayout();
    entry->show();
    entry->raise();
}

void ZedazOverlay::remove(OverlayEntry* entry)
{
    m_entries.removeAll(entry);
    m_entries.removeAll(nullptr);
    if (entry->m_overlay == this)
        entry->m_overlay = nullptr;
}

bool ZedazOverlay::contains(const OverlayEntry* entry) const
{
    for (const auto& e : m_entries) {
        if (e == entry)
            return true;
    }
    return false;
}

QList<OverlayEntry*> ZedazOverlay::entries() const
{
    QList<OverlayEntry*> list;
    for (const auto& e : m_entries) {
        if (e)
            list.append(e);
    }
    return list;
}

OverlayEntry* ZedazOverlay::topModal() const
{
    for (auto it = m_entries.crbegin(); it != m_entries.crend(); ++it) {
        if (*it && (*it)->isModal())
            return *it;
    }
    return nullptr;
}

bool ZedazOverlay::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_host) {
        if (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest) {
            for (OverlayEntry* entry : entries())
                entry->relayout();
        } else if (event->type() == QEvent::ChildAdded) {
            // A screen added later must not cover the entries.
            for (OverlayEntry* entry : entries())
                entry->raise();
        }
        return false;
    }
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
        return false;
    auto* target = qobject_cast<QWidget*>(watched);
    if (!target || !m_host->isAncestorOf(target))
        return false;
    OverlayEntry* modal = topModal();
    if (!modal || modal == target || modal->isAncestorOf(target))
        return false;
    if (event->type() == QEvent::KeyPress)
        QCoreApplication::sendEvent(modal, event);
    return true;
}

} // namespace zedaz
