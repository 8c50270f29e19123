#pragma once
// Glyphs that glow in the soft gradient: NeonIcon paints a Material Icons glyph through the
// gradient; ZedazBadge rings one in a gradient circle with a pink glow.

#include <QWidget>

namespace zedaz {

class NeonIcon : public QWidget {
    Q_OBJECT
public:
    NeonIcon(const QString& icon, qreal size, QWidget* parent = nullptr);

    QString icon() const { return m_icon; }
    void setIcon(const QString& icon);
    qreal iconSize() const { return m_size; }

    // Draws the gradient glyph into `box` (also used by the badge).
    static void paintGlyph(QPainter& painter, const QRectF& box, const QString& icon);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString m_icon;
    qreal m_size;
};

class ZedazBadge : public QWidget {
    Q_OBJECT
public:
    // The glow reaches this far beyond the circle; the widget keeps room for it on every side.
    static constexpr int glowRoom = 10;

    ZedazBadge(const QString& icon, qreal size = 38, QWidget* parent = nullptr);

    void setIcon(const QString& icon);
    // A 12-pixel dot in the error colour at the top-right corner.
    void setAlert(bool alert);
    bool alert() const { return m_alert; }
    qreal circleSize() const { return m_size; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString m_icon;
    qreal m_size;
    bool m_alert = false;
};

} // namespace zedaz
