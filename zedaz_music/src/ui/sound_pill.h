#pragma once
// A preset button of the song sound panel: a fully rounded pill filled white at 0.2 with white
// 12-pixel text and 12 pixels of space at each side of it.

#include "hover_button.h"

namespace zedaz {

class SoundPill : public HoverButton {
    Q_OBJECT
public:
    explicit SoundPill(const QString& label, QWidget* parent = nullptr);

    static constexpr int height = 34;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace zedaz
