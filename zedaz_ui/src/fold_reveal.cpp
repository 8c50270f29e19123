/*
 * Turns an open flag into a layout height: setOpen moves m_shown between 0 and 1, at once or
 * through the animation, both size hints multiply it by the content's full height, and
 * updateGeometry makes the parent layout ask again. The Fixed vertical policy makes that hint
 * binding. The content is reparented to this widget, which therefore owns and clips it.
 */
#include "fold_reveal.h"

#include <QEvent>

namespace zedaz {

FoldReveal::FoldReveal(QWidget* content, bool open, QWidget* parent)
    : QWidget(parent), m_content(content), m_open(open), m_shown(open ? 1.0 : 0.0)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    if (m_content) {
        m_content->setParent(this);
        m_content->installEventFilter(this);
        m_content->setVisible(open);
    }
    m_animation.setDuration(200);
    m_animation.setEasingCurve(QEasingCurve::InOutCubic);
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_shown = v.toReal();
        updateGeometry();
    });
    connect(&m_animation, &QVariantAnimation::finished, this, [this] {
        // Hiding waits for the end of a close, so the content stays visible while it slides out.
        if (!m_open && m_content)
            m_content->hide();
    });
}

void FoldReveal::setOpen(bool open, bool animate)
{
    if (open == m_open)
        return;
    m_open = open;
    m_animation.stop();
    if (open && m_content)
        m_content->show();
    if (!animate || !isVisible()) {
        m_shown = open ? 1.0 : 0.0;
        if (!open && m_content)
            m_content->hide();
        updateGeometry();
        return;
    }
    // Starting from m_shown lets a reversal continue from the current height: closing at 0.4 runs
    // from 0.4 to 0, not from 1.
    m_animation.setStartValue(m_shown);
    m_animation.setEndValue(open ? 1.0 : 0.0);
    m_animation.start();
}

int FoldReveal::contentHeight(int width) const
{
    if (!m_content)
        return 0;
    if (m_content->hasHeightForWidth() && width > 0)
        return m_content->heightForWidth(width);
    return m_content->sizeHint().height();
}

int FoldReveal::fullHeight() const { return contentHeight(width()); }

QSize FoldReveal::sizeHint() const
{
    const int w = m_content ? m_content->sizeHint().width() : 0;
    return QSize(w, qRound(fullHeight() * m_shown));
}

QSize FoldReveal::minimumSizeHint() const
{
    const int w = m_content ? m_content->minimumSizeHint().width() : 0;
    return QSize(w, qRound(fullHeight() * m_shown));
}

void FoldReveal::resizeEvent(QResizeEvent*)
{
    if (m_content)
        m_content->setGeometry(0, 0, width(), contentHeight(width()));
}

bool FoldReveal::eventFilter(QObject* watched, QEvent* event)
{
    // No resize need follow when only the content's wishes change, so its geometry is set here
    // too.
    if (watched == m_content && event->type() == QEvent::LayoutRequest) {
        m_content->setGeometry(0, 0, width(), contentHeight(width()));
        updateGeometry();
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace zedaz
