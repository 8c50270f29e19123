#pragma once
// A modal entry of the overlay that completes with a value: the common ground of dialogs,
// bottom sheets and pop-up menus. It dims what lies beneath with a scrim, closes with
// nothing on a tap outside its content or on Escape, and hands its value to the caller
// that awaits it. Content inside closes its route with ZedazModalRoute::closeFrom().

#include "zedaz_overlay.h"

#include <QColor>
#include <QCoro/QCoroTask>
#include <QVariant>
#include <QVariantAnimation>

#include <memory>

namespace zedaz {

class ZedazModalRoute : public OverlayEntry {
    Q_OBJECT
public:
    explicit ZedazModalRoute(QWidget* parent = nullptr);
    ~ZedazModalRoute() override;

    bool isModal() const override { return true; }

    // Shows the route on `overlay`, animating it in.
    void open(ZedazOverlay* overlay);
    // Completes the route with `value` (an invalid QVariant means nothing) and animates it
    // out. Later calls are ignored.
    void close(const QVariant& value = {});
    bool closed() const { return m_result->done; }

    // The route that holds `inside`, or nullptr.
    static ZedazModalRoute* of(const QWidget* inside);
    // Closes the route that holds `inside` with `value`; false when there is none.
    static bool closeFrom(const QWidget* inside, const QVariant& value = {});

    // The value the route closes with; nothing if it goes away without one.
    static QCoro::Task<QVariant> result(ZedazModalRoute* route);

    // Opening and closing progress, 0 (gone) to 1 (fully shown).
    qreal progress() const { return m_progress; }

signals:
    void finished(const QVariant& value);

protected:
    // The part of the route that is not scrim, in the route's coordinates.
    virtual QRect contentRect() const = 0;
    // Lays the content out for the current progress.
    virtual void layoutContent() = 0;
    // 0 shows and removes the route at once.
    virtual int animationMs() const { return 200; }
    // Whether a tap on the scrim and Escape close the route.
    virtual bool dismissible() const { return true; }
    QColor scrimColor() const;

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    // Escape dismisses; Up and Down, while the route itself has the focus, reach its first or
    // last control.
    void keyPressEvent(QKeyEvent* event) override;
    // Tab and Backtab go round the route's own controls: the screen under the scrim is out of
    // reach while the route shows.
    bool focusNextPrevChild(bool next) override;

private:
    struct Result {
        bool done = false;
        QVariant value;
    };
    void animateTo(qreal target);

    std::shared_ptr<Result> m_result = std::make_shared<Result>();
    QVariantAnimation m_animation;
    qreal m_progress = 0;
    bool m_pressOnScrim = false;
    QPointer<QWidget> m_focusBefore;
};

} // namespace zedaz
