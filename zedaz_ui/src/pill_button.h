#pragma once
// A stadium-shaped text button in the kinds of the kit: text, filled, outlined and raised.
// Colours are scheme roles, so the button follows a change of theme.

#include "hover_button.h"
#include <QColor>

#include <optional>

#include "theme.h"

namespace zedaz {

class PillButton : public HoverButton {
    Q_OBJECT
public:
    enum class Kind { text, filled, outlined, raised };
    using Role = QColor ColorScheme::*;

    // How a surrounding control restyles the button (the dialog actions do).
    struct Look {
        std::optional<Role> background;
        std::optional<Role> foreground;
        int weight = 500;
        int minHeight = 40;
        int padding = 12;
    };

    PillButton(const QString& text, Kind kind, QWidget* parent = nullptr);

    Kind kind() const { return m_kind; }
    void setLook(const Look& look);
    const Look& look() const { return m_look; }
    // Fixed colours for this button alone, over the kind's and the look's.
    void setRoles(std::optional<Role> background, std::optional<Role> foreground);
    // A literal glyph colour, for buttons on a surface of the caller's colour (the banner).
    void setForeground(const std::optional<QColor>& color);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont labelFont() const;

    Kind m_kind;
    Look m_look;
    std::optional<Role> m_background;
    std::optional<Role> m_foreground;
    std::optional<QColor> m_literalForeground;
};

} // namespace zedaz
