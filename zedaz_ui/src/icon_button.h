#pragma once
// A round icon-only button drawn with a Material Icons ligature. Its tooltip is required:
// the hints overlay reads it, and it is the button's accessible name.

#include "hover_button.h"
#include <QColor>
#include <optional>

namespace zedaz {

class IconButton : public HoverButton {
    Q_OBJECT
public:
    // `icon` is a ligature name ("arrow_back"); `size` is the button's side in pixels.
    IconButton(const QString& icon, const QString& tooltip, QWidget* parent = nullptr, int size = 48);

    QString icon() const { return m_icon; }
    void setIcon(const QString& icon);
    void setTip(const QString& tooltip);
    // The glyph colour; absent means on-surface-variant of the theme in force.
    void setColor(const std::optional<QColor>& color);
    void setIconSize(qreal pixels);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    QRectF focusRingRect() const override;

private:
    QString m_icon;
    std::optional<QColor> m_color;
    int m_size;
    qreal m_iconSize = 24;
};

} // namespace zedaz
