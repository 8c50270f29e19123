#include "setting_rows.h"

#include "focus_ring.h"
#include "setting_metrics.h"
#include "row_taps.h"
#include "theme.h"
#include "visible_rows.h"

#include <QAbstractListModel>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyledItemDelegate>
#include <QTextLayout>
#include <QToolTip>

#include <algorithm>

namespace zedaz {

namespace {

constexpr int subtitleLine = 20;
constexpr int iconButtonSide = 40;
constexpr int textButtonHeight = 40;

QFont buttonFont() { return AppTheme::font(TextStyle::labelLarge, 600); }

// `text` in at most `lines` lines of `width`, the last one elided.
QStringList wrapped(const QString& text, const QFont& font, int width, int lines)
{
    QStringList out;
    if (text.isEmpty() || width <= 0)
        return out;
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        if (out.size() == lines - 1) {
            out << QFontMetrics(font).elidedText(text.mid(line.textStart()), Qt::ElideRight, width);
            break;
        }
        out << text.mid(line.textStart(), line.textLength());
    }
    layout.endLayout();
    return out;
}

} // namespace

class SettingRowsModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    void setRows(int count, std::function<SettingRow(int)> rowAt)
    {
        beginResetModel();
        m_count = std::max(0, count);
        m_rowAt = std::move(rowAt);
        endResetModel();
    }
    SettingRow row(int i) const { return i >= 0 && i < m_count && m_rowAt ? m_rowAt(i) : SettingRow{}; }

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : m_count; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= m_count)
            return {};
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
            return row(index.row()).title;
        if (role == Qt::AccessibleDescriptionRole || role == Qt::ToolTipRole)
            return row(index.row()).subtitle;
        return {};
    }

private:
    int m_count = 0;
    std::function<SettingRow(int)> m_rowAt;
};

class SettingRowDelegate : public QStyledItemDelegate {
public:
    SettingRowDelegate(const QString& icon, int subtitleLines, SettingRows::Action action, const QString& actionIcon,
                       const QString& actionLabel, SettingRowsModel& model, QObject* parent)
        : QStyledItemDelegate(parent), m_icon(icon), m_lines(std::max(1, subtitleLines)), m_action(action),
          m_actionIcon(actionIcon), m_actionLabel(actionLabel), m_model(model)
    {
    }

    int rowHeight() const { return std::max(56, setting_metrics::titleLine + m_lines * subtitleLine + 2 * setting_metrics::verticalPadding); }

    QRect actionRect(const QRect& row) const
    {
        if (m_action == SettingRows::Action::iconButton)
            return QRect(row.right() - setting_metrics::sidePadding + 8 - iconButtonSide + 1, row.center().y() - iconButtonSide / 2 + 1,
                         iconButtonSide, iconButtonSide);
        const int width = QFontMetrics(buttonFont()).horizontalAdvance(m_actionLabel) + 24;
        return QRect(row.right() - setting_metrics::sidePadding + 8 - width + 1, row.center().y() - textButtonHeight / 2 + 1, width,
                     textButtonHeight);
    }

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return {200, rowHeight()}; }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const ColorScheme& s = AppTheme::scheme();
        const SettingRow row = m_model.row(index.row());
        const QRect box = option.rect;
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        const QRect action = actionRect(box);
        const bool overAction = m_hoverRow == index.row() && m_hoverAction;
        const bool pressed = m_taps.holding(index.row(), 0);
        if (option.state & QStyle::State_HasFocus)
            FocusRing::paint(*p, QRectF(box), 12);
        AppTheme::drawIcon(*p, QRectF(box.left() + setting_metrics::sidePadding, box.center().y() - setting_metrics::iconSide / 2.0 + 1, setting_metrics::iconSide, setting_metrics::iconSide),
                           m_icon, s.onSurfaceVariant);
        const int x = box.left() + setting_metrics::sidePadding + setting_metrics::iconSide + setting_metrics::gap;
        const int w = std::max(0, action.left() - 8 - x);
        const QStringList sub = wrapped(row.subtitle, setting_metrics::subtitleFont(), w, m_lines);
        const int column = setting_metrics::titleLine + int(sub.size()) * subtitleLine;
        int y = box.top() + (box.height() - column) / 2;
        const QFont title = setting_metrics::titleFont();
        p->setFont(title);
        p->setPen(s.onSurface);
        p->drawText(QRect(x, y, w, setting_metrics::titleLine), Qt::AlignLeft | Qt::AlignVCenter,
                    QFontMetrics(title).elidedText(row.title, Qt::ElideRight, w));
        y += setting_metrics::titleLine;
        p->setFont(setting_metrics::subtitleFont());
        p->setPen(s.onSurfaceVariant);
        for (const QString& line : sub) {
            p->drawText(QRect(x, y, w, subtitleLine), Qt::AlignLeft | Qt::AlignVCenter, line);
            y += subtitleLine;
        }

        if (overAction || pressed) {
            p->setPen(Qt::NoPen);
            const QColor layer = m_action == SettingRows::Action::iconButton ? s.onSurfaceVariant : s.primary;
            p->setBrush(AppTheme::withAlpha(layer, pressed ? 0.12 : 0.08));
            const qreal radius = action.height() / 2.0;
            p->drawRoundedRect(QRectF(action), radius, radius);
        }
        if (m_action == SettingRows::Action::iconButton) {
            AppTheme::drawIcon(*p, QRectF(action.center().x() - 11.5, action.center().y() - 11.5, 24, 24), m_actionIcon,
                               s.onSurfaceVariant);
        } else {
            p->setFont(buttonFont());
            p->setPen(s.primary);
            p->drawText(action, Qt::AlignCenter, m_actionLabel);
        }
        p->restore();
    }

    bool editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override
    {
        const QMouseEvent* mouse = RowTaps::leftButton(event);
        if (!mouse)
            return false;
        const int part = actionRect(option.rect).contains(mouse->position().toPoint()) ? 0 : RowTaps::inert;
        if (event->type() == QEvent::MouseButtonPress) {
            m_taps.press(index.row(), part);
            return part == 0;
        }
        if (event->type() == QEvent::MouseButtonDblClick)
            return m_taps.doubleClick();
        const RowTaps::Outcome outcome = m_taps.release(index.row(), part);
        if (outcome.clickedRow >= 0)
            m_clicked(outcome.clickedRow);
        return outcome.handled;
    }

    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override
    {
        if (event->type() == QEvent::ToolTip && index.isValid()) {
            const QRect action = actionRect(option.rect);
            if (action.contains(event->pos()) && m_action == SettingRows::Action::iconButton) {
                QToolTip::showText(event->globalPos(), m_actionLabel, view->viewport(), action);
                return true;
            }
            QToolTip::hideText();
            event->ignore();
            return true;
        }
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    }

    // Where the pointer is, for the hover layer of the action; true when that changed.
    bool hover(int row, bool overAction)
    {
        if (row == m_hoverRow && overAction == m_hoverAction)
            return false;
        m_hoverRow = row;
        m_hoverAction = overAction;
        return true;
    }
    int hoverRow() const { return m_hoverRow; }

    bool hasTooltip() const { return m_action == SettingRows::Action::iconButton; }
    const QString& actionLabel() const { return m_actionLabel; }

    std::function<void(int)> m_clicked;

private:
    QString m_icon;
    int m_lines;
    SettingRows::Action m_action;
    QString m_actionIcon;
    QString m_actionLabel;
    SettingRowsModel& m_model;
    RowTaps m_taps;
    int m_hoverRow = -1;
    bool m_hoverAction = false;
};

SettingRows::SettingRows(const QString& icon, int subtitleLines, Action action, const QString& actionIcon,
                         const QString& actionLabel, QWidget* parent)
    : NoScrollbars(nullptr, parent)
{
    m_model = new SettingRowsModel(this);
    m_delegate = new SettingRowDelegate(icon, subtitleLines, action, actionIcon, actionLabel, *m_model, this);
    m_delegate->m_clicked = [this](int row) { emit actionClicked(row); };
    m_view = new QListView(this);
    m_view->setModel(m_model);
    m_view->setItemDelegate(m_delegate);
    m_view->setUniformItemSizes(true);
    m_view->setSelectionMode(QAbstractItemView::NoSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setMouseTracking(true);
    m_view->setFocusPolicy(Qt::TabFocus);
    m_view->setAutoFillBackground(false);
    m_view->viewport()->setAutoFillBackground(false);
    m_view->viewport()->installEventFilter(this);
    m_view->installEventFilter(this);
    layout()->addWidget(m_view);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(&AppTheme::instance(), &AppTheme::changed, m_view->viewport(), qOverload<>(&QWidget::update));
}

void SettingRows::setRows(int count, std::function<SettingRow(int)> rowAt)
{
    const bool resized = count != m_model->rowCount();
    m_model->setRows(count, std::move(rowAt));
    m_delegate->hover(-1, false);
    if (resized)
        updateGeometry();
}

int SettingRows::count() const
{
    return m_model->rowCount();
}

SettingRow SettingRows::row(int i) const
{
    return m_model->row(i);
}

int SettingRows::rowHeight() const
{
    return m_delegate->rowHeight();
}

QRect SettingRows::actionRect(int row) const
{
    return m_delegate->actionRect(m_view->visualRect(m_model->index(row)));
}

QWidget* SettingRows::paintedSurface() const
{
    return m_view->viewport();
}

QList<PaintedControls::Control> SettingRows::paintedControls() const
{
    QList<Control> controls;
    if (!m_delegate->hasTooltip())
        return controls;
    const auto [first, last] = visibleRows(m_view);
    for (int row = first; row <= last; ++row) {
        const QRect rect = actionRect(row).intersected(m_view->viewport()->rect());
        if (!rect.isEmpty())
            controls.append({rect, m_delegate->actionLabel()});
    }
    return controls;
}

QSize SettingRows::sizeHint() const
{
    return {200, count() * rowHeight()};
}

QSize SettingRows::minimumSizeHint() const
{
    return sizeHint();
}

bool SettingRows::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_view->viewport()) {
        if (event->type() == QEvent::MouseMove || event->type() == QEvent::Leave) {
            int row = -1;
            bool overAction = false;
            if (event->type() == QEvent::MouseMove) {
                const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
                const QModelIndex index = m_view->indexAt(at);
                row = index.isValid() ? index.row() : -1;
                overAction = row >= 0 && actionRect(row).contains(at);
            }
            const int before = m_delegate->hoverRow();
            if (m_delegate->hover(row, overAction)) {
                for (const int r : {before, row})
                    if (r >= 0)
                        m_view->viewport()->update(m_view->visualRect(m_model->index(r)));
            }
        }
    } else if (watched == m_view && event->type() == QEvent::KeyPress) {
        // Enter acts on the focused row, as a tap on its button would.
        const auto* key = static_cast<QKeyEvent*>(event);
        const QModelIndex current = m_view->currentIndex();
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Space)
            && current.isValid()) {
            emit actionClicked(current.row());
            return true;
        }
    }
    return NoScrollbars::eventFilter(watched, event);
}

} // namespace zedaz
