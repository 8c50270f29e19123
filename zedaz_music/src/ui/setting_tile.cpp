#include "setting_tile.h"

#include "focus_ring.h"
#include "setting_metrics.h"
#include "theme.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace zedaz {

namespace {

constexpr int minHeight = 56;

} // namespace

SettingTile::SettingTile(const QString& icon, const QString& title, const QString& subtitle, QWidget* trailing,
                         QWidget* parent)
    : QAbstractButton(parent), m_icon(icon), m_subtitle(subtitle)
{
    setText(title);
    setAccessibleName(title);
    setAccessibleDescription(subtitle);
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setTrailing(trailing);
    FocusRing::follow(this, 12);
    connect(&AppTheme::instance(), &AppTheme::changed, this, qOverload<>(&QWidget::update));
}

void SettingTile::setSubtitle(const QString& subtitle)
{
    if (subtitle == m_subtitle)
        return;
    m_subtitle = subtitle;
    setAccessibleDescription(subtitle);
    updateGeometry();
    update();
}

void SettingTile::setTrailing(QWidget* trailing)
{
    if (m_trailing == trailing)
        return;
    if (m_trailing)
        m_trailing->deleteLater();
    m_trailing = trailing;
    if (m_trailing) {
        m_trailing->setParent(this);
        m_trailing->show();
    }
    // A trailing button (the switch) is the row's one Tab stop; the row is not a second one.
    auto* button = qobject_cast<QAbstractButton*>(m_trailing);
    setFocusPolicy(button && (button->focusPolicy() & Qt::TabFocus) ? Qt::NoFocus : Qt::TabFocus);
    if (button && button->accessibleName().isEmpty())
        button->setAccessibleName(text());
    updateGeometry();
    resizeEvent(nullptr);
    update();
}

int SettingTile::textLeft() const
{
    return setting_metrics::sidePadding + (m_icon.isEmpty() ? 0 : setting_metrics::iconSide + setting_metrics::gap);
}

int SettingTile::textWidth(int width) const
{
    const int trailing = m_trailing ? m_trailing->sizeHint().width() + setting_metrics::gap : 0;
    return std::max(40, width - textLeft() - trailing - setting_metrics::sidePadding);
}

int SettingTile::subtitleHeight(int width) const
{
    if (m_subtitle.isEmpty())
        return 0;
    const QFontMetrics metrics(setting_metrics::subtitleFont());
    return metrics.boundingRect(QRect(0, 0, textWidth(width), 10000), Qt::TextWordWrap, m_subtitle).height();
}

int SettingTile::heightForWidth(int width) const
{
    const int trailing = m_trailing ? m_trailing->sizeHint().height() : 0;
    const int column = setting_metrics::titleLine + subtitleHeight(width);
    return std::max({minHeight, column + 2 * setting_metrics::verticalPadding, trailing + 2 * setting_metrics::verticalPadding});
}

QSize SettingTile::sizeHint() const
{
    return {320, heightForWidth(320)};
}

QSize SettingTile::minimumSizeHint() const
{
    return {textLeft() + 40 + setting_metrics::sidePadding, minHeight};
}

void SettingTile::resizeEvent(QResizeEvent*)
{
    if (!m_trailing)
        return;
    const QSize size = m_trailing->sizeHint();
    m_trailing->setGeometry(width() - setting_metrics::sidePadding - size.width(), (height() - size.height()) / 2, size.width(),
                            size.height());
}

void SettingTile::paintEvent(QPaintEvent*)
{
    const ColorScheme& s = AppTheme::scheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool enabled = isEnabled();
    if (enabled && (isDown() || underMouse())) {
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), 12, 12);
        p.fillPath(clip, AppTheme::withAlpha(s.onSurface, isDown() ? 0.10 : 0.06));
    }
    const auto ink = [enabled](const QColor& c) { return enabled ? c : AppTheme::withAlpha(c, 0.38); };
    const int w = textWidth(width());
    const int column = setting_metrics::titleLine + subtitleHeight(width());
    int y = (height() - column) / 2;
    if (!m_icon.isEmpty())
        AppTheme::drawIcon(p, QRectF(setting_metrics::sidePadding, (height() - setting_metrics::iconSide) / 2.0, setting_metrics::iconSide, setting_metrics::iconSide), m_icon,
                           ink(s.onSurfaceVariant));
    const QFont title = setting_metrics::titleFont();
    p.setFont(title);
    p.setPen(ink(s.onSurface));
    p.drawText(QRect(textLeft(), y, w, setting_metrics::titleLine), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(title).elidedText(text(), Qt::ElideRight, w));
    y += setting_metrics::titleLine;
    if (!m_subtitle.isEmpty()) {
        p.setFont(setting_metrics::subtitleFont());
        p.setPen(ink(s.onSurfaceVariant));
        p.drawText(QRect(textLeft(), y, w, column - setting_metrics::titleLine), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop,
                   m_subtitle);
    }
}

} // namespace zedaz
