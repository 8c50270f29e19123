#include "zedaz_sheets.h"

#include "theme.h"
#include "zedaz_modal_route.h"

#include <QAbstractSlider>
#include <QApplication>
#include <QDebug>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace zedaz {

namespace {

constexpr int maxSheetWidth = 640;
constexpr int handleHeight = 36;
constexpr int dragSlop = 8;

class SheetPanel : public QWidget {
public:
    SheetPanel(QWidget* content, const ZedazSheetOptions& options, QWidget* parent)
        : QWidget(parent)
        , m_content(content)
        , m_options(options)
    {
        setObjectName(QStringLiteral("zedazSheet"));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, options.dragHandle ? handleHeight : 0, 0, 0);
        layout->addWidget(content);
        content->setParent(this);
    }

    // Called when the content asks for another size, so the sheet can take it.
    void setOnResizeWanted(std::function<void()> wanted) { m_resizeWanted = std::move(wanted); }

    int preferredHeight(int width) const
    {
        const int content = m_content->hasHeightForWidth() ? m_content->heightForWidth(width)
                                                           : m_content->sizeHint().height();
        return content + (m_options.dragHandle ? handleHeight : 0);
    }

protected:
    bool event(QEvent* event) override
    {
        const bool handled = QWidget::event(event);
        if (event->type() == QEvent::LayoutRequest && m_resizeWanted)
            m_resizeWanted();
        return handled;
    }

    void paintEvent(QPaintEvent*) override
    {
        const ColorScheme& s = AppTheme::scheme();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        const QRectF box(rect());
        shape.addRoundedRect(box.adjusted(0, 0, 0, 24), 24, 24);
        painter.setClipRect(rect());
        painter.fillPath(shape, m_options.backgroundColor.value_or(s.surfaceContainerLow));
        if (m_options.dragHandle) {
            QColor handle = s.onSurfaceVariant;
            handle.setAlphaF(0.4);
            painter.setPen(Qt::NoPen);
            painter.setBrush(handle);
            painter.drawRoundedRect(QRectF(width() / 2.0 - 16, 16, 32, 4), 2, 2);
        }
    }

private:
    QWidget* m_content;
    ZedazSheetOptions m_options;
    std::function<void()> m_resizeWanted;
};

class SheetRoute : public ZedazModalRoute {
public:
    SheetRoute(QWidget* content, const ZedazSheetOptions& options)
        : m_panel(new SheetPanel(content, options, this))
    {
        qApp->installEventFilter(this);
        m_panel->setOnResizeWanted([this] { layoutContent(); });
        m_settle.setDuration(200);
        m_settle.setEasingCurve(QEasingCurve::OutCubic);
        connect(&m_settle, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            m_drag = v.toInt();
            layoutContent();
        });
    }

protected:
    int animationMs() const override { return 250; }
    QRect contentRect() const override { return m_panel->geometry(); }

    void layoutContent() override
    {
        const int width = qMin(maxSheetWidth, this->width());
        const int height = qMin(m_panel->preferredHeight(width), this->height());
        const int top = this->height() - qRound(height * progress()) + qMax(0, m_drag);
        m_panel->setGeometry((this->width() - width) / 2, top, width, height);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const auto type = event->type();
        if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
            return false;
        auto* target = qobject_cast<QWidget*>(watched);
        if (!target || closed() || !(target == m_panel || m_panel->isAncestorOf(target)))
            return false;
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QPointF global = mouse->globalPosition();
        switch (type) {
        case QEvent::MouseButtonPress:
            m_pressed = mouse->button() == Qt::LeftButton && !grabsDrags(target, global);
            m_dragging = false;
            m_pressAt = global;
            m_clock.start();
            return false;
        case QEvent::MouseMove:
            if (!m_pressed)
                return false;
            if (!m_dragging) {
                const QPointF moved = global - m_pressAt;
                if (moved.y() < dragSlop || qAbs(moved.x()) > moved.y())
                    return false;
                m_dragging = true;
                m_settle.stop();
            }
            m_drag = qMax(0, qRound(global.y() - m_pressAt.y()));
            layoutContent();
            return true;
        default: {
            const bool wasDragging = m_dragging;
            m_pressed = m_dragging = false;
            if (!wasDragging)
                return false;
            const qreal seconds = qMax<qint64>(1, m_clock.elapsed()) / 1000.0;
            const bool fling = m_drag / seconds > 700;
            if (m_drag > m_panel->height() / 3 || fling) {
                close();
            } else {
                m_settle.setStartValue(m_drag);
                m_settle.setEndValue(0);
                m_settle.start();
            }
            return true;
        }
        }
    }

private:
    // Controls that use a drag themselves keep it.
    static bool grabsDrags(QWidget* w, const QPointF& global)
    {
        for (; w; w = w->parentWidget()) {
            if (qobject_cast<QAbstractSlider*>(w) || qobject_cast<QLineEdit*>(w) || qobject_cast<QTextEdit*>(w)
                || qobject_cast<QPlainTextEdit*>(w))
                return true;
            if (const auto* owner = dynamic_cast<const ZedazOwnDrags*>(w);
                owner && owner->ownsDragAt(w->mapFromGlobal(global).toPoint()))
                return true;
        }
        return false;
    }

    SheetPanel* m_panel;
    QVariantAnimation m_settle;
    QElapsedTimer m_clock;
    QPointF m_pressAt;
    int m_drag = 0;
    bool m_pressed = false;
    bool m_dragging = false;
};

} // namespace

QCoro::Task<QVariant> zedazSheetValue(QWidget* context, std::function<QWidget*()> builder, ZedazSheetOptions options)
{
    ZedazOverlay* overlay = context ? ZedazOverlay::of(context) : nullptr;
    if (!overlay) {
        qDebug().noquote() << "zedaz: no overlay to show a sheet on";
        co_return QVariant();
    }
    QWidget* content = builder ? builder() : nullptr;
    if (!content)
        co_return QVariant();
    auto* route = new SheetRoute(content, options);
    route->open(overlay);
    co_return co_await ZedazModalRoute::result(route);
}

} // namespace zedaz
