#pragma once
// The rows of a list view that lie on screen, first to last; {0, -1} when none do.

#include <QListView>

#include <utility>

namespace zedaz {

inline std::pair<int, int> visibleRows(const QListView* view)
{
    const int count = view->model() ? view->model()->rowCount() : 0;
    if (count == 0 || !view->isVisible())
        return {0, -1};
    const QRect area = view->viewport()->rect();
    const QModelIndex first = view->indexAt(QPoint(0, area.top()));
    if (!first.isValid())
        return {0, -1};
    const QModelIndex last = view->indexAt(QPoint(0, area.bottom()));
    return {first.row(), last.isValid() ? last.row() : count - 1};
}

} // namespace zedaz
