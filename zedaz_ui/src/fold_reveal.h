#pragma once
// The body of a fold: shows its content from the top down to an animated height, 0 while
// closed and the content's full height while open; the change takes 200 ms. The content keeps
// its own height and is clipped, so it slides in rather than squeezes.

#include <QVariantAnimation>
#include <QWidget>

namespace zedaz {

class FoldReveal : public QWidget {
    Q_OBJECT
public:
    explicit FoldReveal(QWidget* content, bool open, QWidget* parent = nullptr);

    QWidget* content() const { return m_content; }
    bool isOpen() const { return m_open; }
    void setOpen(bool open, bool animate = true);
    bool animating() const { return m_animation.state() == QAbstractAnimation::Running; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int fullHeight() const;
    int contentHeight(int width) const;

    QWidget* m_content;
    bool m_open;
    qreal m_shown; // 0..1 of the full height
    QVariantAnimation m_animation;
};

} // namespace zedaz
