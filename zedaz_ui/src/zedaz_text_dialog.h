#pragma once
// The dialog that asks for one text: a focused field with a floating label, "Cancel" and a
// confirming button that stays disabled while the text is blank. It closes its route with
// the trimmed text; a blank text is never returned.

#include <QWidget>

class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace zedaz {

class PillButton;
class ZedazDialogFrame;

enum class ZedazTextKind { plain };

class ZedazTextDialog : public QWidget {
    Q_OBJECT
public:
    struct Options {
        QString title;
        QString label;
        QString initial;
        QString okLabel;
        ZedazTextKind kind = ZedazTextKind::plain;
        bool multiline = false;
    };

    explicit ZedazTextDialog(const Options& options, QWidget* parent = nullptr);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

    QString text() const;
    // "Type something." while the text is blank, otherwise empty.
    QString error() const;
    bool touched() const { return m_touched; }
    // The error shown under the field (empty while hidden).
    QString shownError() const;
    PillButton* okButton() const { return m_ok; }
    QWidget* field() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    void ok();

    Options m_options;
    ZedazDialogFrame* m_frame = nullptr;
    QLineEdit* m_line = nullptr;
    QPlainTextEdit* m_lines = nullptr;
    QLabel* m_label = nullptr;
    QLabel* m_error = nullptr;
    PillButton* m_ok = nullptr;
    bool m_touched = false;
    bool m_focused = false;
};

} // namespace zedaz
