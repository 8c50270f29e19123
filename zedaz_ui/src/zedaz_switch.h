#pragma once
// The kit's on/off switch (Material 3): a 52 x 32 track; the thumb grows from 16 to 24 pixels
// and carries a check glyph of 16 while on. The thumb slides over 200 ms. Its focus ring is
// drawn 4 pixels around the track; Space and Enter flip it.

#include <QAbstractButton>
#include <QVariantAnimation>

namespace zedaz {

class ZedazSwitch : public QAbstractButton {
    Q_OBJECT
public:
    explicit ZedazSwitch(QWidget* parent = nullptr);

    QSize sizeHint() const override { return QSize(52, 32); }
    // 0 off, 1 on; in between while sliding.
    qreal position() const { return m_position; }

protected:
    void paintEvent(QPaintEvent*) override;
    void checkStateSet() override;
    void nextCheckState() override;

private:
    void slideTo(bool on);

    qreal m_position = 0;
    QVariantAnimation m_slide;
};

} // namespace zedaz
