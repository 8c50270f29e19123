#pragma once
// The music page's strip of tabs: each tab shows a 22-pixel icon above its label in bold
// 10-pixel type, 46 pixels high; the selected tab is orange with an orange indicator under
// the whole tab. The strip scrolls when it does not fit and draws no divider.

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

private:
    static QFont labelFont();
    QStringList m_icons;
};

} // namespace zedaz
