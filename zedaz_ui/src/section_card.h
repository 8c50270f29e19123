#pragma once
// A flat card of the full available width in surface-container-low, radius 16, holding one
// child with padding. Its colour follows a change of theme over 200 ms.

#include <QColor>
#include <QMargins>
#include <QVariantAnimation>
#include <QWidget>

namespace zedaz {

class SectionCard : public QWidget {
    Q_OBJECT
public:
    explicit SectionCard(QWidget* child, const QMargins& padding = {16, 16, 16, 16}, QWidget* parent = nullptr);

    QWidget* child() const { return m_child; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QWidget* m_child;
    QColor m_fill, m_from, m_to;
    QVariantAnimation m_fade;
};

} // namespace zedaz
