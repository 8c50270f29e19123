#pragma once
// A 38-pixel ring holding a white 22-pixel icon, with a short white bold label under it: the
// look of the play-mode and shuffle buttons on the brand gradient. Disabled, it is drawn at
// opacity 0.4 and ignores taps.

#include "scaled_button.h"

#include <QColor>

namespace zedaz {

class RingButton : public ScaledButton {
    Q_OBJECT
public:
    explicit RingButton(QWidget* parent = nullptr);

    QString icon() const { return m_icon; }
    QString label() const { return m_label; }
    void setIcon(const QString& icon);
    void setLabel(const QString& label);
    // The ring's fill and border colours.
    void setRing(const QColor& fill, const QColor& border);

    QSize naturalSize() const override;

protected:
    void paintNatural(QPainter& painter) override;
    qreal focusRingRadius() const override { return 12; }

private:
    QString m_icon;
    QString m_label;
    QColor m_fill = Qt::transparent;
    QColor m_border = Qt::white;
};

} // namespace zedaz
