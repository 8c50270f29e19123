#pragma once
// A round tinted icon: the fill and ink of ZedazTint for one colour, ringed in the ink. Menu
// rows and tiles take the tap; the circle has none. Colour changes fade over 200 ms.

#include <QColor>
#include <QVariantAnimation>
#include <QWidget>

namespace zedaz {

class ZedazIconCircle : public QWidget {
    Q_OBJECT
public:
    ZedazIconCircle(const QString& icon, const QColor& color, qreal size = 40, QWidget* parent = nullptr);

    QString icon() const { return m_icon; }
    void setIcon(const QString& icon);
    QColor color() const { return m_color; }
    void setColor(const QColor& color);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void fadeTo(const QColor& fill, const QColor& ink);

    QString m_icon;
    QColor m_color;
    qreal m_size;
    QColor m_fill, m_ink;          // shown now
    QColor m_fromFill, m_fromInk;  // at the start of the fade
    QColor m_toFill, m_toInk;
    QVariantAnimation m_fade;
};

} // namespace zedaz
