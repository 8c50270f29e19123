#pragma once
// The top bar of every screen: Back/Forward (or a 16-pixel gap), the title, and the screen's
// actions. Movable actions (BarAction) fold into a "More" menu when the bar is too narrow;
// every other control stays in the bar. With `hints`, the bar adds a "Show hints" action.

#include <QColor>
#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <variant>

class QHBoxLayout;

namespace zedaz {

class IconButton;
class NavButtons;

// An action the bar may move into its "More" menu: an icon button with the tooltip `label`,
// or a menu row of `icon` and `label`.
struct BarAction {
    QString icon;
    QString label;
    std::function<void()> onPressed;
    // Always a row of the "More" menu, never a button of the bar.
    bool menuOnly = false;
};

// A row that the app puts at the end of the "More" menu of every bar with hints, whatever the
// screen (the keyboard shortcuts). `run` is given the bar.
struct AppMenuAction {
    QString icon;
    QString label;
    std::function<void(QWidget* bar)> run;
};

// An empty box of a set width (or none) between actions.
struct BarSpacer {
    std::optional<int> width;
};

// A fixed control (any widget: it always stays in the bar), a spacer or a movable action.
using BarItem = std::variant<BarAction, BarSpacer, QWidget*>;

struct ZedazAppBarOptions {
    QString title{};
    QWidget* titleChild = nullptr;
    QList<BarItem> actions{};
    bool hints = false;
    bool showNav = false;
    std::optional<QColor> backgroundColor{};
    std::optional<QColor> foregroundColor{};
};

class ZedazAppBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int height = 56;

    explicit ZedazAppBar(ZedazAppBarOptions options, QWidget* parent = nullptr);

    QSize sizeHint() const override { return {360, height}; }
    QSize minimumSizeHint() const override { return {0, height}; }

    // The width the overflow rule reserves for one item.
    static double widthOf(const BarItem& item);

    // The controls of the action area as laid out now, the "More" button included.
    QList<QWidget*> actionWidgets() const;
    IconButton* moreButton() const { return m_more; }
    // The labels of the actions in the "More" menu, in order.
    QStringList overflowLabels() const;
    NavButtons* navButtons() const { return m_nav; }
    QWidget* titleArea() const { return m_titleArea; }

    // Replaces what "Show hints" does, given the bar (tests); empty gives back the default,
    // ZedazHints::show on the bar.
    static void setHintsHandler(std::function<void(QWidget*)> handler);
    // Runs this bar's "Show hints" action, as a click on it does (F1); false without one.
    bool showHints();
    // The rows every bar with hints adds to its "More" menu; bars made afterwards show them.
    static void setAppMenuActions(QList<AppMenuAction> actions);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    struct Fit {
        QList<int> kept;     // positions in the items
        QList<int> overflow; // positions of BarActions in the items
    };

    QList<BarItem> withHints() const;
    Fit fit(const QList<BarItem>& items, double maxWidth) const;
    QList<QWidget*> withMenu(const QList<BarItem>& items, const QList<QWidget*>& kept) const;
    QWidget* widgetFor(int index);
    void layoutActions();
    void applyColors();
    static QCoro::Task<void> openMenu(QPointer<ZedazAppBar> bar, QList<BarAction> overflow);

    ZedazAppBarOptions m_options;
    QList<BarItem> m_items;
    QList<QWidget*> m_widgets; // one per item, made on first need
    QList<int> m_overflow;
    QWidget* m_titleArea = nullptr;
    QWidget* m_titleText = nullptr;
    NavButtons* m_nav = nullptr;
    IconButton* m_more = nullptr;
    QHBoxLayout* m_actionRow = nullptr;
    int m_laidOutFor = -1;
};

} // namespace zedaz
