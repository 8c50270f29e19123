#include "zedaz_panel.h"

#include "focus_ring.h"
#include "fold_reveal.h"
#include "neon_icon.h"
#include "theme.h"
#include "zedaz_bevel.h"
#include "zedaz_fold_arrow.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace zedaz {

// The tappable header row. It paints the texts itself so they can elide; badge and arrow are
// child widgets.
class PanelHeader : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr QMargins padding{16, 12, 12, 12};
    static constexpr int badgeSide = 38;
    static constexpr int arrowSide = 34;
    static constexpr int gap = 12;
    static constexpr int titleLine = 24;
    static constexpr int subtitleLine = 16;

    PanelHeader(const QString& icon, const QString& title, QWidget* parent)
        : QAbstractButton(parent), m_badge(new ZedazBadge(icon, badgeSide, this)), m_arrow(new ZedazFoldArrow(false, arrowSide, this))
    {
        setText(title);
        setAccessibleName(title);
        setAttribute(Qt::WA_Hover);
        setFocusPolicy(Qt::TabFocus);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        FocusRing::follow(this, 16);
        connect(&AppTheme::instance(), &AppTheme::changed, this, qOverload<>(&QWidget::update));
    }

    QString subtitle;
    bool alert = false;
    bool open = false;

    bool subtitleShown() const { return !subtitle.isEmpty() && (!open || alert); }

    void sync()
    {
        m_badge->setAlert(alert);
        m_arrow->setOpen(open);
        setProperty("expanded", open);
        updateGeometry();
        update();
        QAccessible::State changed;
        changed.expanded = true;
        changed.collapsed = true;
        QAccessibleStateChangeEvent event(this, changed);
        QAccessible::updateAccessibility(&event);
    }

    QSize sizeHint() const override { return QSize(240, heightForWidth(240)); }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        const int column = titleLine + subtitleHeight(textWidth(width));
        return padding.top() + std::max({badgeSide, column, arrowSide}) + padding.bottom();
    }

protected:
    void resizeEvent(QResizeEvent*) override
    {
        const int inner = height() - padding.top() - padding.bottom();
        const int badgeWidget = m_badge->width();
        m_badge->move(padding.left() - ZedazBadge::glowRoom, padding.top() + (inner - badgeWidget) / 2);
        m_arrow->move(width() - padding.right() - arrowSide, padding.top() + (inner - arrowSide) / 2);
    }

    void paintEvent(QPaintEvent*) override
    {
        const ColorScheme& s = AppTheme::scheme();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (isDown() || underMouse()) {
            QPainterPath clip;
            clip.addRoundedRect(QRectF(rect()), 16, 16);
            p.fillPath(clip, AppTheme::withAlpha(s.onSurface, isDown() ? 0.10 : 0.06));
        }
        const int x = textLeft();
        const int w = textWidth(width());
        const int column = titleLine + subtitleHeight(w);
        const int inner = height() - padding.top() - padding.bottom();
        int y = padding.top() + (inner - column) / 2;

        QFont titleFont = AppTheme::font(TextStyle::titleMedium, 700);
        titleFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.2);
        p.setFont(titleFont);
        p.setPen(s.onSurface);
        p.drawText(QRect(x, y, w, titleLine), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetrics(titleFont).elidedText(text(), Qt::ElideRight, w));
        y += titleLine;
        if (!subtitleShown())
            return;
        if (alert) {
            const int glyph = 18;
            const int textX = x + glyph + 4;
            const QStringList lines = alertLines(w - glyph - 4);
            const int block = qMax(glyph, int(lines.size()) * subtitleLine);
            AppTheme::drawIcon(p, QRectF(x, y + (block - glyph) / 2.0, glyph, glyph), QStringLiteral("error_outline"), s.error);
            p.setFont(AppTheme::font(TextStyle::bodySmall, 700));
            p.setPen(s.error);
            int ly = y + (block - int(lines.size()) * subtitleLine) / 2;
            for (const QString& line : lines) {
                p.drawText(QRect(textX, ly, w - glyph - 4, subtitleLine), Qt::AlignLeft | Qt::AlignVCenter, line);
                ly += subtitleLine;
            }
        } else {
            const QFont font = AppTheme::font(TextStyle::bodySmall);
            p.setFont(font);
            p.setPen(s.onSurfaceVariant);
            p.drawText(QRect(x, y, w, subtitleLine), Qt::AlignLeft | Qt::AlignVCenter,
                       QFontMetrics(font).elidedText(subtitle, Qt::ElideRight, w));
        }
    }

private:
    int textLeft() const { return padding.left() + badgeSide + gap; }
    int textWidth(int width) const { return qMax(0, width - textLeft() - arrowSide - padding.right()); }

    int subtitleHeight(int w) const
    {
        if (!subtitleShown())
            return 0;
        if (!alert)
            return subtitleLine;
        return qMax(18, int(alertLines(w - 22).size()) * subtitleLine);
    }

    // The alert summary in at most two lines, the second one elided.
    QStringList alertLines(int w) const
    {
        if (w <= 0)
            return {subtitle};
        const QFont font = AppTheme::font(TextStyle::bodySmall, 700);
        QTextLayout layout(subtitle, font);
        layout.beginLayout();
        QStringList lines;
        while (true) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(w);
            if (lines.size() == 1) {
                lines << QFontMetrics(font).elidedText(subtitle.mid(line.textStart()).simplified(), Qt::ElideRight, w);
                break;
            }
            lines << subtitle.mid(line.textStart(), line.textLength()).trimmed();
        }
        layout.endLayout();
        return lines;
    }

    ZedazBadge* m_badge;
    ZedazFoldArrow* m_arrow;
};

namespace {

// Screen readers hear the header as a button named by the title that is expanded or collapsed.
class PanelHeaderAccessible : public QAccessibleWidget {
public:
    explicit PanelHeaderAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::Button) {}

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        const bool open = widget()->property("expanded").toBool();
        s.expandable = true;
        s.expanded = open;
        s.collapsed = !open;
        return s;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& action) override
    {
        if (action == pressAction())
            static_cast<QAbstractButton*>(widget())->click();
    }
};

QAccessibleInterface* panelHeaderAccessible(const QString& key, QObject* object)
{
    if (key == QLatin1String("zedaz::PanelHeader") && object && object->isWidgetType())
        return new PanelHeaderAccessible(static_cast<QWidget*>(object));
    return nullptr;
}

} // namespace

ZedazPanel::ZedazPanel(const QString& icon, const QString& title, const QString& subtitle, QWidget* body, bool open,
                       bool alert, QWidget* parent)
    : QWidget(parent), m_body(body)
{
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(panelHeaderAccessible);
        return true;
    }();
    Q_UNUSED(factoryInstalled);

    auto* face = new QWidget;
    auto* column = new QVBoxLayout(face);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_header = new PanelHeader(icon, title, face);
    m_header->subtitle = subtitle;
    m_header->alert = alert;
    m_header->open = open;
    m_header->sync();
    column->addWidget(m_header);

    auto* padded = new QWidget;
    auto* padding = new QVBoxLayout(padded);
    padding->setContentsMargins(12, 0, 12, 16);
    padding->setSpacing(0);
    if (body)
        padding->addWidget(body);
    m_reveal = new FoldReveal(padded, open, face);
    column->addWidget(m_reveal);

    m_bevel = new ZedazBevel(face, 16, this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_bevel);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

    connect(m_header, &QAbstractButton::clicked, this, &ZedazPanel::tapped);
}

QString ZedazPanel::title() const { return m_header->text(); }
QString ZedazPanel::subtitle() const { return m_header->subtitle; }
bool ZedazPanel::alert() const { return m_header->alert; }
bool ZedazPanel::isOpen() const { return m_header->open; }
bool ZedazPanel::subtitleShown() const { return m_header->subtitleShown(); }
QWidget* ZedazPanel::header() const { return m_header; }
QWidget* ZedazPanel::body() const { return m_body; }

void ZedazPanel::setSubtitle(const QString& subtitle)
{
    m_header->subtitle = subtitle;
    m_header->sync();
}

void ZedazPanel::setAlert(bool alert)
{
    m_header->alert = alert;
    m_header->sync();
}

void ZedazPanel::setOpen(bool open)
{
    if (open == m_header->open)
        return;
    m_header->open = open;
    m_header->sync();
    m_reveal->setOpen(open);
}

} // namespace zedaz

#include "zedaz_panel.moc"
