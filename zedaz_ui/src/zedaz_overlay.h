#pragma once
// The window-wide layer above the screens: sheets, dialogs, pop-up menus and the banner
// are widgets stacked over a host widget (the navigation stack or a window), not separate
// windows, so hit tests and walks of the widget tree see them. While a modal entry is on
// top, key presses aimed at the widgets beneath go to that entry instead.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

namespace zedaz {

class ZedazOverlay;

// One widget on the overlay. By default it covers the whole host.
class OverlayEntry : public QWidget {
    Q_OBJECT
public:
    explicit OverlayEntry(QWidget* parent = nullptr);
    ~OverlayEntry() override;

    // The overlay that holds this entry, or nullptr before insertion and after removal.
    ZedazOverlay* overlay() const { return m_overlay; }
    bool inOverlay() const { return m_overlay != nullptr; }

    // Where the entry sits when its host is `hostRect` (host coordinates).
    virtual QRect placeIn(const QRect& hostRect) const { return hostRect; }
    // A modal entry receives the keys meant for the widgets beneath it.
    virtual bool isModal() const { return false; }

    // Lays the entry out again inside its host.
    void relayout();

private:
    friend class ZedazOverlay;
    QPointer<ZedazOverlay> m_overlay;
};

class ZedazOverlay : public QObject {
    Q_OBJECT
public:
    // Gives `host` an overlay (once; later calls return the same one).
    static ZedazOverlay* install(QWidget* host);
    // The overlay of the nearest ancestor of `context` (itself included) that has one.
    static ZedazOverlay* of(const QWidget* context);

    QWidget* host() const { return m_host; }

    // Puts `entry` on top of every other entry and shows it; the overlay's host owns it.
    void insert(OverlayEntry* entry);
    // Takes `entry` off the overlay at once; the caller decides when it is deleted.
    void remove(OverlayEntry* entry);
    bool contains(const OverlayEntry* entry) const;
    // Entries from bottom to top.
    QList<OverlayEntry*> entries() const;
    OverlayEntry* topModal() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit ZedazOverlay(QWidget* host);

    QWidget* m_host;
    QList<QPointer<OverlayEntry>> m_entries;
};

} // namespace zedaz
