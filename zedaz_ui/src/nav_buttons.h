#pragma once
// The Back and Forward buttons of the app bar, following the navigation history: Back when
// the screen can go back (a screen below it or something to close in it), Forward when a
// screen left with Back can be opened again.

#include <QColor>
#include <QWidget>

#include <optional>

namespace zedaz {

class IconButton;

class NavButtons : public QWidget {
    Q_OBJECT
public:
    explicit NavButtons(std::optional<QColor> color = {}, QWidget* parent = nullptr);

    void setColor(std::optional<QColor> color);
    IconButton* backButton() const { return m_back; }
    IconButton* forwardButton() const { return m_forward; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();

    IconButton* m_back;
    IconButton* m_forward;
    bool m_watchingStack = false;
};

} // namespace zedaz
