/*
 * Asks the user for a piece of text in a dialog with a label, a field, an error line and two
 * buttons. Each edit runs refresh(), which takes its verdict from error() and brings the error
 * line, the OK button and the field's outline into step. ok() checks once more and closes the
 * route with the trimmed text. askText() wraps the single-line form as a coroutine.
 */
#include "zedaz_text_dialog.h"

#include "kit_text.h"
#include "pill_button.h"
#include "zedaz_dialogs.h"
#include "zedaz_modal_route.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace zedaz {

ZedazTextDialog::ZedazTextDialog(const Options& options, QWidget* parent)
    : QWidget(parent)
    , m_options(options)
{
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 4, 0, 0);
    column->setSpacing(4);
    m_label = kitLabel(options.label, TextStyle::bodySmall, -1, &ColorScheme::primary, content);
    column->addWidget(m_label);
    QWidget* field = nullptr;
    if (options.multiline) {
        m_lines = new QPlainTextEdit(options.initial, content);
        const int line = m_lines->fontMetrics().lineSpacing();
        // The field grows between one and five lines, plus 28 pixels: with a line spacing of 20,
        // from 48 to 128.
        m_lines->setMinimumHeight(line + 28);
        m_lines->setMaximumHeight(5 * line + 28);
        m_lines->selectAll();
        // Tab moves on to the buttons instead of typing a tab into the text.
        m_lines->setTabChangesFocus(true);
        // Connected after the initial text is in place, so only later changes count as touching
        // the field.
        connect(m_lines, &QPlainTextEdit::textChanged, this, [this] { m_touched = true; refresh(); });
        field = m_lines;
    } else {
        m_line = new QLineEdit(options.initial, content);
        m_line->selectAll();
        connect(m_line, &QLineEdit::textChanged, this, [this] { m_touched = true; refresh(); });
        connect(m_line, &QLineEdit::returnPressed, this, [this] { ok(); });
        field = m_line;
    }
    field->setAccessibleName(options.label);
    field->setFont(AppTheme::font(TextStyle::bodyLarge));
    column->addWidget(field);
    m_error = kitLabel(QString(), TextStyle::bodySmall, -1, &ColorScheme::error, content);
    m_error->setWordWrap(true);
    m_error->setMaximumHeight(2 * m_error->fontMetrics().lineSpacing());
    m_error->setObjectName(QStringLiteral("fieldError"));
    column->addWidget(m_error);

    auto* cancel = new PillButton(QStringLiteral("Cancel"), PillButton::Kind::text);
    m_ok = new PillButton(options.okLabel, PillButton::Kind::filled);
    connect(cancel, &QAbstractButton::clicked, this, [this] { ZedazModalRoute::closeFrom(this); });
    connect(m_ok, &QAbstractButton::clicked, this, [this] { ok(); });

    m_frame = new ZedazDialogFrame(kitLabel(options.title, TextStyle::titleLarge, 700, &ColorScheme::onSurface),
                                   content, {cancel, m_ok}, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_frame);
    connect(&AppTheme::instance(), &AppTheme::changed, this, [this] { refresh(); });
    // Sets the starting state: with an empty initial text OK is disabled, but no error shows
    // because the field is untouched.
    refresh();
}

QWidget* ZedazTextDialog::field() const
{
    // The constructor creates just one of the two editors, depending on options.multiline.
    return m_line ? static_cast<QWidget*>(m_line) : m_lines;
}

QString ZedazTextDialog::text() const
{
    return m_line ? m_line->text() : m_lines->toPlainText();
}

QString ZedazTextDialog::error() const
{
    // Text made up only of spaces counts as empty, in line with the trimming in ok().
    return text().trimmed().isEmpty() ? QStringLiteral("Type something.") : QString();
}

QString ZedazTextDialog::shownError() const
{
    return m_error->text();
}

int ZedazTextDialog::heightForWidth(int width) const
{
    return m_frame->heightForWidth(width);
}

QSize ZedazTextDialog::sizeHint() const
{
    return m_frame->sizeHint();
}

void ZedazTextDialog::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Focus is set on the first show only, so showing the dialog again leaves it where the user
    // had it.
    if (!m_focused) {
        m_focused = true;
        field()->setFocus(Qt::OtherFocusReason);
    }
}

void ZedazTextDialog::refresh()
{
    const QString err = error();
    const bool shown = m_touched && !err.isEmpty();
    m_error->setText(shown ? err : QString());
    // isVisibleTo() also answers correctly before the dialog is on screen, when isVisible() would
    // be false for every child. Layout is touched only when the line really appears or disappears.
    if (m_error->isVisibleTo(this) != shown) {
        m_error->setVisible(shown);
        // The dialog's card takes its height from this widget's size hint.
        updateGeometry();
    }
    m_ok->setEnabled(err.isEmpty());
    // The kit's style draws the field's outline in the error colour while this is set.
    field()->setProperty("error", shown);
    field()->update();
}

void ZedazTextDialog::ok()
{
    // Enter in the line edit gets here even while the OK button is disabled, hence the second
    // check. A refused attempt counts as touching the field, which brings up the error.
    if (error().isEmpty()) {
        ZedazModalRoute::closeFrom(this, text().trimmed());
        return;
    }
    m_touched = true;
    refresh();
}

QCoro::Task<std::optional<QString>> askText(QWidget* context, QString label, QString okLabel, QString title,
                                            QString initial)
{
    ZedazDialogParts parts;
    // Captures the strings by value, so the builder holds its own copies whenever it is run.
    parts.builder = [=] {
        return new ZedazTextDialog({.title = title, .label = label, .initial = initial, .okLabel = okLabel,
                                    .kind = ZedazTextKind::plain, .multiline = false});
    };
    co_return co_await zedazDialog<QString>(context, std::move(parts));
}

} // namespace zedaz
