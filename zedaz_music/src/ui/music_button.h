#pragma once
// A stadium-shaped text button of the music screens in their orange accent: filled (white
// text on orange), outlined, plain text, or tonal (compact, bold, deep purple on a light
// orange), with an optional leading icon.

#include "hover_button.h"

#include <QColor>

namespace zedaz {

class MusicButton : public HoverButton {
    Q_OBJECT
public:
    enum class Kind { filled, outlined, text, tonal };

    // `icon` is a Material Icons ligature name, or empty for none.
    MusicButton(Kind kind, const QString& icon, const QString& text, QWidget* parent = nullptr);

    Kind kind() const { return m_kind; }
    QString icon() const { return m_icon; }
    void setMinimumHeightHint(int pixels);
    // The colour of the text and icon while enabled, instead of the kind's (white on the
    // brand gradient).
    void setInk(const QColor& ink);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont labelFont() const;

    Kind m_kind;
    QString m_icon;
    int m_minHeight = 40;
    QColor m_ink;
};

} // namespace zedaz
