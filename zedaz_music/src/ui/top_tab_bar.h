#pragma once
// The music page's strip of tabs: each tab shows a 22-pixel icon above its label in bold
// 10-pixel type, 46 pixels high; the selected tab is orange with an orange indicator under
// the whole tab. The strip scrolls when it does not fit and draws no divider. From the
// keyboard it is one Tab stop; Left and Right choose the tab, which shows the focus ring.

#include <QTabBar>

namespace zedaz {

class TopTabBar : public QTabBar {
    Q_OBJECT
public:
    explicit TopTabBar(QWidget* parent = nullptr);

    // Adds a tab of `icon` (a Material Icons ligature name) and `label`.
    int addTopTab(const QString& icon, const QString& label);

protected:
    QSize tabSizeHint(int index) const override;
    QSize minimumTabSizeHint(int index) const override { return tabSizeHint(index); }
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    bool m_keyboardFocus = false;
    static QFont labelFont();
    QStringList m_icons;
};

} // namespace zedaz
