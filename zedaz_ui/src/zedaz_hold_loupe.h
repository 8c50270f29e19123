#pragma once
// The hold loupe around the whole app. A finger pressed on a touch screen and held still for
// the hold time brings up two magnifying lenses, above and below the finger, that follow it
// until it lifts. While the finger rests on the text field that has the keyboard focus, a pill
// says what lifting offers ("Release to copy", "Release to paste", "Release to copy/paste"),
// and lifting opens that field's own context menu with its copy and paste commands.
//
// The loupe only watches: it reads the touch events of its window before the app does and
// never consumes one. Mouse and pen presses are ignored.

#include "kit_timer.h"

#include <QHash>
#include <QPointF>
#include <QPointer>
#include <QWidget>

#include <optional>

class QScrollBar;

namespace zedaz {

class LoupeLayer;

class ZedazHoldLoupe : public QWidget {
    Q_OBJECT
public:
    // A finger that moves further than this in one step before the lenses show is a drag.
    static constexpr qreal stepLimit = 18;
    static constexpr int hintRecheckMs = 150;
    static constexpr int menuDelayMs = 200;
    // Lenses give up after the app scrolls this share of the window's height.
    static constexpr qreal scrollShare = 1.0 / 6;

    // Wraps `child` (the whole app), which fills the loupe.
    ZedazHoldLoupe(QWidget* child, int holdMs, QWidget* parent = nullptr);
    ~ZedazHoldLoupe() override;

    QWidget* child() const { return m_child; }
    int holdDuration() const { return m_holdMs; }
    LoupeLayer* layer() const { return m_layer; }

    // Where the lenses look (the finger, in the loupe's coordinates); none while they are hidden.
    std::optional<QPointF> focus() const { return m_focus; }
    // The pill's text; none without a pill.
    std::optional<QString> hint() const { return m_hint; }

    // The text field that has the keyboard focus inside the loupe, or nullptr.
    QWidget* focusedField() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void touch(QEvent* event);
    void down(int pointer, const QPointF& position);
    void move(const QPointF& position);
    void up(bool lifted);
    void holdElapsed();
    void onScroll(QScrollBar* bar, int value);
    void stop();
    void sayHint();
    void readClipboard();
    void openMenu();
    void showLenses(const QPointF& position);
    void watchScrolling(bool watch);

    QWidget* m_child;
    int m_holdMs;
    LoupeLayer* m_layer = nullptr;

    std::optional<QPointF> m_focus;
    std::optional<QString> m_hint;
    std::optional<int> m_pointer;
    std::optional<QPointF> m_last;
    KitTimer m_holdTimer;
    KitTimer m_recheckTimer;
    KitTimer m_menuTimer;
    qreal m_scrolled = 0;
    bool m_clipboardHasText = false;
    QPointF m_liftedAt;
    QHash<QScrollBar*, int> m_scrollValues;
    QList<QMetaObject::Connection> m_scrollWatches;
};

} // namespace zedaz
