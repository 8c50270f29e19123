#include "zedaz_menu_sheet.h"

#include "always_scrollbar.h"
#include "focus_ring.h"
#include "kit_text.h"
#include "rounded_surface.h"
#include "theme.h"
#include "zedaz_icon_circle.h"
#include "zedaz_modal_route.h"

#include <QDebug>
#include <QGraphicsDropShadowEffect>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

namespace zedaz {

namespace {

// A pressable surface that closes its route with its position when tapped.
class ChoiceSurface : public QWidget {
public:
    ChoiceSurface(int index, qreal radius, QWidget* parent = nullptr)
        : QWidget(parent)
        , m_index(index)
        , m_radius(radius)
    {
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
        FocusRing::follow(this, radius);
        connect(&AppTheme::instance(), &AppTheme::changed, this, qOverload<>(&QWidget::update));
    }

    void choose() { ZedazModalRoute::closeFrom(this, m_index); }

protected:
    virtual QColor fill() const { return Qt::transparent; }
    virtual QColor ink() const { return AppTheme::scheme().onSurface; }

    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), m_radius, m_radius);
        painter.fillPath(shape, fill());
        if (m_down || underMouse() || hasFocus()) {
            QColor layer = ink();
            layer.setAlphaF(m_down ? 0.12 : hasFocus() ? 0.10 : 0.08);
            painter.fillPath(shape, layer);
        }
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        m_down = event->button() == Qt::LeftButton;
        update();
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        const bool click = m_down && rect().contains(event->position().toPoint());
        m_down = false;
        update();
        if (click)
            choose();
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)
            choose();
        else if (event->key() == Qt::Key_Down || event->key() == Qt::Key_Up)
            focusNextPrevChild(event->key() == Qt::Key_Down); // the arrows walk the choices as Tab does
        else
            QWidget::keyPressEvent(event);
    }
    void leaveEvent(QEvent*) override
    {
        update();
    }
    void hideEvent(QHideEvent*) override
    {
        m_down = false;
    }

private:
    int m_index;
    qreal m_radius;
    bool m_down = false;
};

class MenuTile : public ChoiceSurface {
public:
    MenuTile(const ZedazMenuTileData& item, int index, QWidget* parent)
        : ChoiceSurface(index, 16, parent)
        , m_destructive(item.destructive)
    {
        setObjectName(QStringLiteral("menuTile"));
        setAccessibleName(item.label);
        setAccessibleDescription(item.subtitle);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(16, 12, 16, 12);
        row->setSpacing(0);
        const QColor accent = item.destructive ? AppTheme::scheme().error : item.color;
        m_circle = new ZedazIconCircle(item.icon, accent, 40, this);
        row->addWidget(m_circle, 0, Qt::AlignVCenter);
        row->addSpacing(16);
        auto* column = new QVBoxLayout;
        column->setSpacing(2);
        auto* label = kitLabel(item.label, TextStyle::titleMedium, 700,
                               item.destructive ? &ColorScheme::error : &ColorScheme::onSurface, this);
        label->setWordWrap(true);
        label->setObjectName(QStringLiteral("tileLabel"));
        column->addWidget(label);
        if (!item.subtitle.isEmpty()) {
            auto* subtitle = kitLabel(item.subtitle, TextStyle::bodySmall, -1, &ColorScheme::onSurfaceVariant, this);
            subtitle->setWordWrap(true);
            column->addWidget(subtitle);
        }
        row->addLayout(column, 1);
        if (item.trailing) {
            if (QWidget* trailing = item.trailing()) {
                row->addSpacing(12);
                row->addWidget(trailing, 0, Qt::AlignVCenter);
            }
        }
        if (item.destructive) {
            connect(&AppTheme::instance(), &AppTheme::changed, this,
                    [this] { m_circle->setColor(AppTheme::scheme().error); });
        }
    }

protected:
    QColor fill() const override
    {
        QColor c = AppTheme::scheme().surfaceContainerHighest;
        c.setAlphaF(0.45);
        return c;
    }
    QColor ink() const override
    {
        return m_destructive ? AppTheme::scheme().error : AppTheme::scheme().onSurface;
    }

private:
    bool m_destructive;
    ZedazIconCircle* m_circle;
};

class MenuRowWidget : public ChoiceSurface {
public:
    MenuRowWidget(const ZedazMenuRowData& data, int index, QWidget* parent)
        : ChoiceSurface(index, 0, parent)
    {
        setObjectName(QStringLiteral("menuRow"));
        setAccessibleName(data.label);
        setFixedHeight(56);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(12, 0, 12, 0);
        row->setSpacing(0);
        if (data.leading) {
            if (QWidget* leading = data.leading()) {
                row->addWidget(leading, 0, Qt::AlignVCenter);
                row->addSpacing(16);
            }
        }
        auto* label = kitLabel(data.label, TextStyle::titleMedium, 600, &ColorScheme::onSurface, this);
        label->setObjectName(QStringLiteral("rowLabel"));
        row->addWidget(label, 1);
    }
};

class PopupRoute : public ZedazModalRoute {
public:
    PopupRoute(const QList<ZedazMenuRowData>& rows, QPointer<QWidget> anchor)
        : m_anchor(anchor)
        , m_frame(new QWidget(this))
        , m_card(new RoundedSurface(16, [] { return AppTheme::scheme().surfaceContainerLow; }, m_frame))
    {
        setObjectName(QStringLiteral("zedazPopupMenu"));
        auto* frameLayout = new QVBoxLayout(m_frame);
        frameLayout->setContentsMargins(0, 0, 0, 0);
        frameLayout->addWidget(m_card);
        auto* column = new QVBoxLayout(m_card);
        column->setContentsMargins(0, 8, 0, 8);
        column->setSpacing(0);
        for (int i = 0; i < rows.size(); ++i) {
            auto* row = new MenuRowWidget(rows.at(i), i, m_card);
            m_rows.append(row);
            column->addWidget(row);
        }
        auto* shadow = new QGraphicsDropShadowEffect(m_card);
        shadow->setBlurRadius(12);
        shadow->setOffset(0, 3);
        shadow->setColor(QColor(0, 0, 0, 70));
        m_card->setGraphicsEffect(shadow);
        m_fade = new QGraphicsOpacityEffect(m_frame);
        m_frame->setGraphicsEffect(m_fade);
    }

protected:
    int animationMs() const override { return 150; }
    QRect contentRect() const override { return m_frame->geometry(); }

    void paintEvent(QPaintEvent*) override {}

    void layoutContent() override
    {
        const QSize hint = m_card->sizeHint();
        const int width = qBound(112, hint.width(), 280);
        const int height = qMin(hint.height(), this->height() - 16);
        QRect anchor(QPoint(this->width() - 8, 8), QSize(0, 0));
        if (m_anchor)
            anchor = QRect(m_anchor->mapTo(parentWidget(), QPoint(0, 0)), m_anchor->size());
        // Over the anchor, towards the middle of the window, kept 8 pixels inside it.
        int x = anchor.center().x() > this->width() / 2 ? anchor.right() + 1 - width : anchor.left();
        int y = anchor.top();
        x = qBound(8, x, qMax(8, this->width() - 8 - width));
        y = qBound(8, y, qMax(8, this->height() - 8 - height));
        m_frame->setGeometry(x, y, width, height);
        m_fade->setOpacity(progress());
        m_fade->setEnabled(progress() < 1);
    }

    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Down || event->key() == Qt::Key_Up) {
            if (m_rows.isEmpty())
                return;
            int at = m_rows.indexOf(focusWidget());
            at = event->key() == Qt::Key_Down ? (at + 1) % m_rows.size()
                                               : (at <= 0 ? m_rows.size() - 1 : at - 1);
            m_rows.at(at)->setFocus(Qt::TabFocusReason);
            return;
        }
        ZedazModalRoute::keyPressEvent(event);
    }

private:
    QPointer<QWidget> m_anchor;
    QWidget* m_frame;
    RoundedSurface* m_card;
    QGraphicsOpacityEffect* m_fade = nullptr;
    QList<QWidget*> m_rows;
};

} // namespace

ZedazMenuSheet::ZedazMenuSheet(const QList<ZedazMenuTileData>& items, const QString& title, const QString& subtitle,
                               QWidget* parent)
    : QWidget(parent)
{
    m_body = new QWidget;
    auto* column = new QVBoxLayout(m_body);
    column->setContentsMargins(12, 8, 12, 16);
    column->setSpacing(0);
    auto* header = new QVBoxLayout;
    header->setContentsMargins(8, 4, 8, 12);
    header->setSpacing(0);
    auto* titleLabel = kitElidedLabel(title, TextStyle::titleLarge, 700, &ColorScheme::onSurface, m_body);
    titleLabel->setObjectName(QStringLiteral("sheetTitle"));
    header->addWidget(titleLabel);
    if (!subtitle.isEmpty()) {
        auto* subtitleLabel = kitElidedLabel(subtitle, TextStyle::bodySmall, -1, &ColorScheme::onSurfaceVariant, m_body);
        subtitleLabel->setObjectName(QStringLiteral("sheetSubtitle"));
        header->addWidget(subtitleLabel);
    }
    column->addLayout(header);
    for (int i = 0; i < items.size(); ++i) {
        auto* tile = new MenuTile(items.at(i), i, m_body);
        m_tiles.append(tile);
        column->addSpacing(4);
        column->addWidget(tile);
        column->addSpacing(4);
    }
    column->addStretch(1);
    fillWithVerticalScroll(this, m_body);
}

int ZedazMenuSheet::heightForWidth(int width) const
{
    return m_body->layout()->totalHeightForWidth(width);
}

QSize ZedazMenuSheet::sizeHint() const
{
    return {480, heightForWidth(480)};
}

QCoro::Task<QVariant> showZedazMenuSheetValue(QWidget* context, QList<ZedazMenuTileData> items, QString title,
                                             QString subtitle)
{
    auto builder = [items, title, subtitle] { return new ZedazMenuSheet(items, title, subtitle); };
    co_return co_await zedazSheetValue(context, builder, {.backgroundColor = {}, .dragHandle = true});
}

std::function<QWidget*()> zedazIconCircleMaker(const QString& icon, const QColor& color)
{
    return [icon, color] { return new ZedazIconCircle(icon, color, 40); };
}

QCoro::Task<std::optional<int>> showZedazPopupMenuIndex(QWidget* anchor, QList<ZedazMenuRowData> rows)
{
    ZedazOverlay* overlay = anchor ? ZedazOverlay::of(anchor) : nullptr;
    if (!overlay) {
        qDebug().noquote() << "zedaz: no overlay to show a menu on";
        co_return std::nullopt;
    }
    auto* route = new PopupRoute(rows, anchor);
    route->open(overlay);
    const QVariant chosen = co_await ZedazModalRoute::result(route);
    if (chosen.metaType() != QMetaType::fromType<int>())
        co_return std::nullopt;
    co_return chosen.toInt();
}

} // namespace zedaz
