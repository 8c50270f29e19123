#pragma once
// The hints overlay: over a dimmed copy of the screen, one label per hint beside its control,
// joined to it by a short arrow; the hints that find no place are numbered on their controls
// and listed in a panel at the bottom. A tap on a label brings it to the front with a white
// border; a tap anywhere else, the closing pill or Escape closes the overlay.

#include "hint_layout.h"
#include "zedaz_modal_route.h"

#include <QList>
#include <QWidget>

#include <optional>

class QAbstractButton;

namespace zedaz {

class HintsView : public QWidget {
    Q_OBJECT
public:
    static constexpr auto closeText = "Tap anywhere to close hints";

    explicit HintsView(QList<Hint> hints, QWidget* parent = nullptr);

    const QList<Hint>& hints() const { return m_hints; }
    // The layout for the view's present size.
    const HintLayout& layout() const { return m_layout; }
    std::optional<int> selected() const { return m_selected; }
    QAbstractButton* closePill() const { return m_pill; }
    // The fade, 0 (gone) to 1.
    void setOpacity(qreal opacity);
    qreal opacity() const { return m_opacity; }

signals:
    void closeRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void relayout();
    std::optional<int> labelAt(const QPointF& point) const;
    void paintLabel(QPainter& painter, int index, const QColor& fill, const QColor& ink) const;
    void paintBadge(QPainter& painter, const QRectF& box, int number, const QColor& fill, const QColor& ink) const;
    void paintPanel(QPainter& painter, const QColor& fill, const QColor& ink) const;

    QList<Hint> m_hints;
    HintLayout m_layout;
    std::optional<int> m_selected;
    QAbstractButton* m_pill = nullptr;
    qreal m_opacity = 1;
    bool m_pressed = false;
};

// The overlay as a route over the screen: it fades in and out over 150 ms, or comes and goes
// at once when the desktop asks for less motion.
class HintsRoute : public ZedazModalRoute {
    Q_OBJECT
public:
    HintsRoute(QList<Hint> hints, bool reduceMotion, QWidget* parent = nullptr);

    HintsView* view() const { return m_view; }
    bool reducesMotion() const { return m_reduceMotion; }

protected:
    QRect contentRect() const override { return rect(); }
    void layoutContent() override;
    int animationMs() const override { return m_reduceMotion ? 0 : 150; }
    void paintEvent(QPaintEvent* event) override;

private:
    HintsView* m_view;
    bool m_reduceMotion;
};

} // namespace zedaz
