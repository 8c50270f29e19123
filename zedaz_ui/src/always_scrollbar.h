#pragma once
// Scrollbars that always show: installed once for the whole application, every scroll area
// keeps its vertical bar on (and its horizontal bar as needed) with the kit's bar style
// (ZedazStyle draws 8 px vertical and 4 px horizontal bars, with room beside the content).
// Scroll areas get no bar at all inside pop-up windows (menus, combo and completer lists),
// under a NoScrollbars marker, or under a widget of a registered bar-less type.

#include <QObject>
#include <QSet>
#include <QWidget>

class QAbstractScrollArea;
class QScrollArea;

namespace zedaz {

// Fills `owner` with a frameless area that scrolls `body` up and down (never sideways) and
// lets the owner's background show through.
QScrollArea* fillWithVerticalScroll(QWidget* owner, QWidget* body);

// Shows its child; no scroll area inside it gets a scrollbar.
class NoScrollbars : public QWidget {
    Q_OBJECT
public:
    explicit NoScrollbars(QWidget* child = nullptr, QWidget* parent = nullptr);
};

class AppScrollBehavior : public QObject {
    Q_OBJECT
public:
    // Installs the behaviour on the application once; later calls do nothing.
    static void install();
    // Marks a widget class (by its meta-object class name, e.g. "zedaz::ZedazHints") as
    // bar-less: scroll areas inside one get no scrollbar.
    static void addBarlessType(const QByteArray& className);
    // Whether the scroll area gets no scrollbar where it sits now.
    static bool barless(const QWidget* area);
    // Sets the scroll area's bars for where it sits now.
    static void apply(QAbstractScrollArea* area);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    AppScrollBehavior() = default;
    static AppScrollBehavior* s_instance;
    QSet<QByteArray> m_barlessTypes;
};

} // namespace zedaz
