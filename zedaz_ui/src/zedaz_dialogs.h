#pragma once
// Every dialog of the app: one frame (a rounded card at most 460 wide with a bold title, a
// scrolling message and pill buttons) shown modally on the overlay of the window, and three
// entry points that callers await: zedazDialog, zedazConfirm and askText.

#include <QCoro/QCoroTask>
#include <QList>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <optional>

class QScrollArea;

namespace zedaz {

// The buttons of a dialog, restyled for dialogs: one or two side by side at equal widths,
// three or more stacked at the dialog's width.
class ZedazDialogActions : public QWidget {
    Q_OBJECT
public:
    explicit ZedazDialogActions(const QList<QWidget*>& actions, QWidget* parent = nullptr);
    QList<QWidget*> actions() const { return m_actions; }

private:
    QList<QWidget*> m_actions;
};

// Title, content and actions in one column; the content scrolls when the dialog is short.
class ZedazDialogFrame : public QWidget {
    Q_OBJECT
public:
    ZedazDialogFrame(QWidget* title, QWidget* content, const QList<QWidget*>& actions, QWidget* parent = nullptr);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

    QWidget* title() const { return m_title; }
    QWidget* content() const { return m_content; }
    ZedazDialogActions* actions() const { return m_actions; }

private:
    QWidget* m_title = nullptr;
    QWidget* m_content = nullptr;
    QScrollArea* m_scroll = nullptr;
    ZedazDialogActions* m_actions = nullptr;
};

// What a dialog shows: `builder`, when given, makes the whole content; otherwise a
// ZedazDialogFrame of `title`, `content` and `actions`. The dialog takes ownership.
struct ZedazDialogParts {
    QWidget* title = nullptr;
    QWidget* content = nullptr;
    QList<QWidget*> actions;
    std::function<QWidget*()> builder;
};

// Shows a modal dialog on the overlay that encloses `context` and completes with the value
// its content closed it with (ZedazModalRoute::closeFrom), or an invalid QVariant when it
// was dismissed by a tap outside or Escape, or when there is no overlay.
QCoro::Task<QVariant> zedazDialogValue(QWidget* context, ZedazDialogParts parts);

template<typename T>
QCoro::Task<std::optional<T>> zedazDialog(QWidget* context, ZedazDialogParts parts)
{
    const QVariant value = co_await zedazDialogValue(context, std::move(parts));
    if (value.metaType() != QMetaType::fromType<T>())
        co_return std::nullopt;
    co_return value.value<T>();
}

// A yes/no question whose yes is a red "Delete"; true only when "Delete" was pressed.
QCoro::Task<bool> zedazConfirm(QWidget* context, QString title, QString message);

// One line of text; the trimmed text, or nothing when cancelled or dismissed. Made with the
// text dialog (zedaz_text_dialog.cpp), which builds on the frame above.
QCoro::Task<std::optional<QString>> askText(QWidget* context, QString label, QString okLabel, QString title,
                                            QString initial = {});

} // namespace zedaz
