#include "section_card.h"

#include "theme.h"

#include <QPainter>
#include <QVBoxLayout>

namespace zedaz {

SectionCard::SectionCard(QWidget* child, const QMargins& padding, QWidget* parent) : QWidget(parent), m_child(child)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(padding);
    layout->setSpacing(0);
    if (child)
        layout->addWidget(child);
    m_fill = m_to = AppTheme::scheme().surfaceContainerLow;
    m_fade.setDuration(200);
    m_fade.setStartValue(0.0);
    m_fade.setEndValue(1.0);
    connect(&m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        const float t = static_cast<float>(v.toReal());
        auto l = [t](float a, float b) { return a + (b - a) * t; };
        m_fill = QColor::fromRgbF(l(m_from.redF(), m_to.redF()), l(m_from.greenF(), m_to.greenF()),
                                  l(m_from.blueF(), m_to.blueF()));
        update();
    });
    connect(&AppTheme::instance(), &AppTheme::changed, this, [this] {
        m_from = m_fill;
        m_to = AppTheme::scheme().surfaceContainerLow;
        m_fade.stop();
        if (isVisible())
            m_fade.start();
        else
            m_fill = m_to;
    });
}

void SectionCard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(m_fill);
    p.drawRoundedRect(QRectF(rect()), 16, 16);
}

} // namespace zedaz
