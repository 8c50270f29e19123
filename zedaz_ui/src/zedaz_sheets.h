#pragma once
// The one way the app opens a bottom sheet: a modal panel that slides up from the bottom of
// the window over a scrim, sized by its content up to the full height, and dismissed with
// nothing by a tap outside it, a drag downwards or Escape.

#include <QColor>
#include <QCoro/QCoroTask>
#include <QVariant>

#include <functional>
#include <optional>

class QPoint;
class QWidget;

namespace zedaz {

struct ZedazSheetOptions {
    // Absent: the theme's sheet colour (surface-container-low).
    std::optional<QColor> backgroundColor;
    bool dragHandle = false;
};

// A control that starts drags of its own at some of its points (the handle of a reorderable
// row) implements this, so that a sheet holding it leaves those drags to it instead of
// dragging itself down.
class ZedazOwnDrags {
public:
    // `point` is in the control's coordinates.
    virtual bool ownsDragAt(const QPoint& point) const = 0;

protected:
    ~ZedazOwnDrags() = default;
};

// Opens a sheet whose content is `builder()` on the overlay that encloses `context` and
// completes with the value its content closed it with (ZedazModalRoute::closeFrom), or an
// invalid QVariant when it was dismissed or there is no overlay.
QCoro::Task<QVariant> zedazSheetValue(QWidget* context, std::function<QWidget*()> builder,
                                      ZedazSheetOptions options = {});

template<typename T>
QCoro::Task<std::optional<T>> zedazSheet(QWidget* context, std::function<QWidget*()> builder,
                                         ZedazSheetOptions options = {})
{
    const QVariant value = co_await zedazSheetValue(context, std::move(builder), options);
    if (value.metaType() != QMetaType::fromType<T>())
        co_return std::nullopt;
    co_return value.value<T>();
}

} // namespace zedaz
