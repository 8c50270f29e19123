#include "collapsible_card.h"

#include "focus_ring.h"
#include "fold_reveal.h"
#include "section_card.h"
#include "theme.h"
#include "zedaz_fold_arrow.h"
#include "zedaz_folds.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace zedaz {
namespace {

// The tile's header: title and subtitle on the left, the trailing row on the right.
class TileHeader : public QAbstractButton {
public:
    TileHeader(const QString& title, const QString& subtitle, QWidget* parent)
        : QAbstractButton(parent), m_subtitle(subtitle)
    {
        setText(title);
        setAccessibleName(title);
        setAttribute(Qt::WA_Hover);
        setFocusPolicy(Qt::TabFocus);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(24, 0, 8, 0);
        row->setSpacing(8);
        row->addStretch(1);
        m_trailing = row;
        FocusRing::follow(this, 16);
        connect(&AppTheme::instance(), &AppTheme::changed, this, qOverload<>(&QWidget::update));
    }

    void addTrailing(QWidget* w) { m_trailing->addWidget(w, 0, Qt::AlignVCenter); }
    void setSubtitle(const QString& subtitle)
    {
        m_subtitle = subtitle;
        update();
    }

    QSize sizeHint() const override { return QSize(240, m_subtitle.isEmpty() ? 56 : 72); }

protected:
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
        int trailingLeft = width() - 8;
        for (int i = 0; i < m_trailing->count(); ++i)
            if (QWidget* w = m_trailing->itemAt(i)->widget())
                trailingLeft = qMin(trailingLeft, w->x());
        const int w = qMax(0, trailingLeft - 16 - 24);
        const QFont title = AppTheme::font(TextStyle::titleMedium, 700);
        const QFont sub = AppTheme::font(TextStyle::bodyMedium);
        const int titleH = 24, subH = m_subtitle.isEmpty() ? 0 : 20;
        int y = (height() - titleH - subH) / 2;
        p.setFont(title);
        p.setPen(s.onSurface);
        p.drawText(QRect(24, y, w, titleH), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetrics(title).elidedText(text(), Qt::ElideRight, w));
        if (subH) {
            p.setFont(sub);
            p.setPen(s.onSurfaceVariant);
            p.drawText(QRect(24, y + titleH, w, subH), Qt::AlignLeft | Qt::AlignVCenter,
                       QFontMetrics(sub).elidedText(m_subtitle, Qt::ElideRight, w));
        }
    }

private:
    QString m_subtitle;
    QHBoxLayout* m_trailing;
};

} // namespace

CollapsibleCard::CollapsibleCard(const QString& id, const QString& title, const QString& subtitle,
                                 const QList<QWidget*>& children, const QList<QWidget*>& trailing, QWidget* parent)
    : QWidget(parent), m_id(id)
{
    ZedazFolds::load();
    m_open = ZedazFolds::isOpen(id);

    auto* tile = new QWidget;
    auto* column = new QVBoxLayout(tile);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new TileHeader(title, subtitle, tile);
    for (QWidget* w : trailing)
        header->addTrailing(w);
    m_arrow = new ZedazFoldArrow(m_open, 32);
    header->addTrailing(m_arrow);
    m_header = header;
    column->addWidget(header);

    auto* content = new QWidget;
    auto* list = new QVBoxLayout(content);
    list->setContentsMargins(24, 0, 24, 16);
    for (QWidget* child : children)
        list->addWidget(child);
    m_reveal = new FoldReveal(content, m_open, tile);
    column->addWidget(m_reveal);

    auto* card = new SectionCard(tile, QMargins(0, 0, 0, 0), this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(card);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

    connect(header, &QAbstractButton::clicked, this, [this] { setExpanded(!m_open); });
}

void CollapsibleCard::setSubtitle(const QString& subtitle) { static_cast<TileHeader*>(m_header)->setSubtitle(subtitle); }

void CollapsibleCard::setExpanded(bool open)
{
    if (open == m_open)
        return;
    m_open = open;
    m_arrow->setOpen(open);
    m_reveal->setOpen(open);
    ZedazFolds::set(m_id, open);
}

} // namespace zedaz
