#pragma once
// The controls the look tool renders. To add a control, add one entry to the list in
// look_catalog.cpp: a file name, a size (empty: the control's own size hint) and a function
// that builds the control. Each entry is rendered once per theme, after the theme is applied.

#include <QSize>
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

namespace zedaz::look {

struct Entry {
    QString name;
    QSize size;
    std::function<QWidget*()> make;
    // Runs after the control is shown and laid out (focus, opening a popup, ...); may return
    // another widget to capture instead (a popup the control opened).
    std::function<QWidget*(QWidget* shown)> prepare = {};
};

const std::vector<Entry>& entries();

} // namespace zedaz::look
