#include "search_field.h"

#include "theme.h"

#include <QEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>

namespace zedaz {

namespace {

const QString decorationName = QStringLiteral("searchFieldDecoration");

// The search glyph in front of the text.
class SearchGlyph : public QWidget {
public:
    explicit SearchGlyph(QWidget* parent)
        : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        resize(20, 20);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        AppTheme::drawIcon(painter, QRectF(rect()), QStringLiteral("search"), AppTheme::scheme().onSurfaceVariant);
    }
};

// Keeps the decoration's glyph, clear control and colours in step with the field and theme.
class SearchDecoration : public QObject {
public:
    SearchDecoration(QLineEdit* field, const QColor& fill, QWidget* clear)
        : QObject(field)
        , m_field(field)
        , m_fill(fill)
        , m_clear(clear)
    {
        setObjectName(decorationName);
        field->setPlaceholderText(QStringLiteral("Search songs, artists, albums, playlists"));
        m_search = new SearchGlyph(field);
        m_search->show();
        if (clear) {
            clear->setParent(field);
            clear->show();
        }
        field->installEventFilter(this);
        apply();
        connect(&AppTheme::instance(), &AppTheme::changed, this, [this] { apply(); });
    }
    ~SearchDecoration() override
    {
        delete m_search;
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Resize)
            placeClear();
        return false;
    }

private:
    void apply()
    {
        const ColorScheme& s = AppTheme::scheme();
        m_search->update();
        const int clearWidth = m_clear ? clearSize().width() + 4 : 0;
        m_field->setStyleSheet(
            QStringLiteral("QLineEdit { background: %1; color: %2; border: 1px solid %3; border-radius: 24px;"
                           " padding: 12px %4px 12px 40px; }"
                           " QLineEdit:focus { border: 2px solid %5; padding: 11px %6px 11px 39px; }")
                .arg(m_fill.name(QColor::HexArgb), s.onSurface.name(QColor::HexArgb),
                     s.outlineVariant.name(QColor::HexArgb))
                .arg(12 + clearWidth)
                .arg(s.primary.name(QColor::HexArgb))
                .arg(11 + clearWidth));
        placeClear();
    }

    QSize clearSize() const
    {
        const QSize hint = m_clear->sizeHint();
        return (hint.isValid() ? hint : m_clear->size()).expandedTo(m_clear->minimumSize());
    }

    void placeClear()
    {
        if (m_search)
            m_search->move(12, (m_field->height() - m_search->height()) / 2);
        if (!m_clear)
            return;
        const QSize size = clearSize().boundedTo(m_field->size());
        m_clear->setGeometry(m_field->width() - size.width() - 8, (m_field->height() - size.height()) / 2,
                             size.width(), size.height());
    }

    QLineEdit* m_field;
    QColor m_fill;
    QPointer<QWidget> m_clear;
    QPointer<QWidget> m_search;
};

} // namespace

void decorateSearchField(QLineEdit* field, const QColor& fill, QWidget* clear)
{
    delete field->findChild<QObject*>(decorationName, Qt::FindDirectChildrenOnly);
    new SearchDecoration(field, fill, clear);
}

} // namespace zedaz
