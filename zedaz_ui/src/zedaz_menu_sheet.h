#pragma once
// Choosing from a list, in two looks that match: a menu sheet (a title over large rounded
// tiles, each with a tinted icon circle) and pop-up menu rows (an icon circle and a label).
// Both are awaited and complete with the chosen value, or nothing when dismissed.

#include "zedaz_modal_route.h"
#include "zedaz_sheets.h"

#include <QColor>
#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace zedaz {

template<typename T>
struct ZedazMenuItem {
    T value{};
    QString label{};
    QString icon{};
    QColor color{};
    QString subtitle{};
    bool destructive = false;
    // Made when the tile is built: a check mark or a direction hint at the tile's right end.
    std::function<QWidget*()> trailing{};
};

// A menu item without its value type; the sheet answers with the item's position.
struct ZedazMenuTileData {
    QString label;
    QString icon;
    QColor color;
    QString subtitle;
    bool destructive = false;
    std::function<QWidget*()> trailing;
};

// The content of a menu sheet: a header and one tile per item. A tile closes the route that
// holds the sheet with the item's position (an int).
class ZedazMenuSheet : public QWidget {
    Q_OBJECT
public:
    ZedazMenuSheet(const QList<ZedazMenuTileData>& items, const QString& title, const QString& subtitle = {},
                   QWidget* parent = nullptr);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

    // The tiles, in order.
    QList<QWidget*> tiles() const { return m_tiles; }

private:
    QWidget* m_body = nullptr;
    QList<QWidget*> m_tiles;
};

// What the menu sheet closed with: a tile's position (an int), what a control inside it closed
// it with, or an invalid QVariant when it was dismissed.
QCoro::Task<QVariant> showZedazMenuSheetValue(QWidget* context, QList<ZedazMenuTileData> items, QString title,
                                             QString subtitle = {});

// A value that a control inside a menu sheet (a small button at a tile's end) chose in place
// of the tile's own value.
template<typename T>
struct ZedazMenuChoice {
    T value{};
};

// Closes the menu sheet that holds `control`; showZedazMenuSheet<T> completes with `value`.
template<typename T>
bool zedazCloseMenuSheet(const QWidget* control, T value)
{
    return ZedazModalRoute::closeFrom(control, QVariant::fromValue(ZedazMenuChoice<T>{std::move(value)}));
}

template<typename T>
QCoro::Task<std::optional<T>> showZedazMenuSheet(QWidget* context, QList<ZedazMenuItem<T>> items, QString title,
                                                 QString subtitle = {})
{
    QList<ZedazMenuTileData> tiles;
    for (const ZedazMenuItem<T>& item : items)
        tiles.append({item.label, item.icon, item.color, item.subtitle, item.destructive, item.trailing});
    const QVariant chosen = co_await showZedazMenuSheetValue(context, std::move(tiles), std::move(title),
                                                             std::move(subtitle));
    if (chosen.metaType() == QMetaType::fromType<ZedazMenuChoice<T>>())
        co_return chosen.value<ZedazMenuChoice<T>>().value;
    if (chosen.metaType() != QMetaType::fromType<int>())
        co_return std::nullopt;
    const int at = chosen.toInt();
    if (at < 0 || at >= items.size())
        co_return std::nullopt;
    co_return items.at(at).value;
}

// One row of a pop-up menu: `leading` (made when the menu opens), 16 pixels, then `label`.
template<typename T>
struct ZedazMenuRow {
    T value;
    std::function<QWidget*()> leading;
    QString label;
};

template<typename T>
ZedazMenuRow<T> zedazMenuRow(T value, std::function<QWidget*()> leading, QString label)
{
    return {std::move(value), std::move(leading), std::move(label)};
}

// A row whose leading part is an icon circle of `icon` tinted with `color`, size 40.
std::function<QWidget*()> zedazIconCircleMaker(const QString& icon, const QColor& color);

template<typename T>
ZedazMenuRow<T> zedazIconMenuItem(const QString& icon, const QColor& color, const QString& label, T value)
{
    return zedazMenuRow(std::move(value), zedazIconCircleMaker(icon, color), label);
}

struct ZedazMenuRowData {
    std::function<QWidget*()> leading;
    QString label;
};

// Opens a pop-up menu next to `anchor` on its overlay; the chosen row's position.
QCoro::Task<std::optional<int>> showZedazPopupMenuIndex(QWidget* anchor, QList<ZedazMenuRowData> rows);

template<typename T>
QCoro::Task<std::optional<T>> showZedazPopupMenu(QWidget* anchor, QList<ZedazMenuRow<T>> rows)
{
    QList<ZedazMenuRowData> data;
    for (const ZedazMenuRow<T>& row : rows)
        data.append({row.leading, row.label});
    const std::optional<int> chosen = co_await showZedazPopupMenuIndex(anchor, std::move(data));
    if (!chosen || *chosen < 0 || *chosen >= rows.size())
        co_return std::nullopt;
    co_return rows.at(*chosen).value;
}

} // namespace zedaz
