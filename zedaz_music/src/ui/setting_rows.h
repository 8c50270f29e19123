#pragma once
// A long list of rows inside a settings card (music folders, removed songs): each row has a
// leading icon, a one-line title, a subtitle of up to a set number of lines and one action
// (an icon button with a tooltip, or a text button). Rows are painted by a delegate and
// read from the caller only when they come into view, so thousands of them cost nothing
// until the user scrolls to them. The list is as tall as its rows and never scrolls itself:
// the screen around it does. The rows' icon buttons take part in the hints.

#include "always_scrollbar.h"
#include "painted_controls.h"

#include <QListView>

#include <functional>

namespace zedaz {

class SettingRowsModel;
class SettingRowDelegate;

struct SettingRow {
    QString title;
    QString subtitle;
};

class SettingRows : public NoScrollbars, public PaintedControls {
    Q_OBJECT
    Q_INTERFACES(zedaz::PaintedControls)
public:
    enum class Action { iconButton, textButton };

    // `actionIcon` is the icon of an icon button (its tooltip is `actionLabel`); a text
    // button shows `actionLabel`.
    SettingRows(const QString& icon, int subtitleLines, Action action, const QString& actionIcon,
                const QString& actionLabel, QWidget* parent = nullptr);

    // Shows `count` rows; row i is read from `rowAt(i)` when it is painted.
    void setRows(int count, std::function<SettingRow(int)> rowAt);
    int count() const;
    SettingRow row(int i) const;
    int rowHeight() const;

    QListView* view() const { return m_view; }
    // The action button of row i, in the view's viewport coordinates.
    QRect actionRect(int row) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    QWidget* paintedSurface() const override;
    // The icon buttons of the rows; a text button says what it does itself and has no tooltip.
    QList<Control> paintedControls() const override;

signals:
    void actionClicked(int row);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    SettingRowsModel* m_model;
    SettingRowDelegate* m_delegate;
    QListView* m_view;
};

} // namespace zedaz
