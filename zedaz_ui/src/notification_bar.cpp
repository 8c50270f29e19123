/*
 * Shows one message banner at a time in the overlay found from the caller's widget. show()
 * replaces the banner on display, inserts the new one and announces it to screen readers. Unless
 * it is sticky, a banner holds a countdown that calls dismiss() when its time is up; the Dismiss
 * button takes the same path and then runs the caller's callback. s_entry and s_shownText describe
 * the banner on display and must change together.
 */
#include "notification_bar.h"

#include "icon_button.h"
#include "kit_timer.h"
#include "pill_button.h"
#include "theme.h"
#include "zedaz_overlay.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>

namespace zedaz {

namespace {

constexpr int tickMs = 250;

// The countdown of one banner: a pause/resume button and the seconds left.
class Countdown : public QWidget {
public:
    // Takes its surroundings as functions: the colour is asked for at each refresh, so a changed
    // theme is picked up, and onScreen decides whether a tick counts.
    Countdown(int totalMs, std::function<QColor()> color, std::function<bool()> onScreen,
              std::function<void()> onDone, QWidget* parent)
        : QWidget(parent)
        , m_left(totalMs)
        , m_color(std::move(color))
        , m_onScreen(std::move(onScreen))
        , m_onDone(std::move(onDone))
        , m_button(new IconButton(QStringLiteral("pause"), QString(), this, 36))
        , m_text(new QLabel(this))
    {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        m_button->setIconSize(20);
        m_button->setObjectName(QStringLiteral("countdownButton"));
        m_text->setObjectName(QStringLiteral("countdownText"));
        m_text->setFont(AppTheme::font(TextStyle::labelLarge));
        row->addWidget(m_button);
        row->addWidget(m_text);
        connect(m_button, &QAbstractButton::clicked, this, [this] { togglePause(); });
        connect(&m_timer, &KitTimer::timeout, this, [this] { tick(); });
        refresh();
        run();
    }

private:
    void run()
    {
        // Starts a full interval, so the part of a tick that had passed before a pause is not
        // counted.
        m_timer.stop();
        m_timer.start(tickMs);
    }

    void tick()
    {
        // Time stands still while the banner is outside the overlay; the timer keeps running and
        // counting resumes once it is back.
        if (!m_onScreen())
            return;
        // Time is spent in whole ticks, so a total is rounded up to the next 250 ms. 1000 ms ends
        // on the fourth tick; 1100 ms goes 850, 600, 350, 100 and ends on the fifth, after 1250
        // ms.
        const int left = m_left - tickMs;
        if (left > 0) {
            m_left = left;
            refresh();
            return;
        }
        // Stopped first, so no further tick can call onDone again before the countdown is deleted.
        m_timer.stop();
        m_onDone();
    }

    void togglePause()
    {
        m_paused = !m_paused;
        if (m_paused)
            m_timer.stop();
        else
            run();
        refresh();
    }

    void refresh()
    {
        // Rounds up: 3750 ms left shows 4, 3000 shows 3 and 250 shows 1. The text never reaches 0,
        // because tick() finishes without a refresh.
        const int seconds = (m_left + 999) / 1000;
        const QColor color = m_color();
        m_button->setIcon(m_paused ? QStringLiteral("play_arrow") : QStringLiteral("pause"));
        m_button->setTip(m_paused ? QStringLiteral("Resume the countdown") : QStringLiteral("Pause the countdown"));
        m_button->setColor(color);
        QPalette palette = m_text->palette();
        palette.setColor(QPalette::WindowText, color);
        m_text->setPalette(palette);
        m_text->setText(QString::number(seconds) + QLatin1Char('s'));
        const QString spoken = QString::number(seconds) + QStringLiteral(" seconds left");
        m_text->setAccessibleName(m_paused ? QStringLiteral("Paused, ") + spoken : spoken);
    }

    int m_left;
    bool m_paused = false;
    std::function<QColor()> m_color;
    std::function<bool()> m_onScreen;
    std::function<void()> m_onDone;
    IconButton* m_button;
    QLabel* m_text;
    KitTimer m_timer;
};

class OverlayBanner : public OverlayEntry {
public:
    OverlayBanner(const QString& message, bool sticky, std::function<void()> onDismissed)
        : m_message(message)
        , m_onDismissed(std::move(onDismissed))
    {
        setObjectName(QStringLiteral("notificationBanner"));
        setAccessibleName(message);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(12, 4, 4, 4);
        row->setSpacing(4);
        m_text = new QLabel(message, this);
        m_text->setWordWrap(true);
        m_text->setTextFormat(Qt::PlainText);
        m_text->setFont(AppTheme::font(TextStyle::bodyMedium));
        row->addWidget(m_text, 1);
        // A sticky banner gets no countdown and stays until it is dismissed or replaced.
        if (!sticky) {
            row->addWidget(new Countdown(
                NotificationBar::timeFor(message), [] { return AppTheme::scheme().onInverseSurface; },
                [this] { return inOverlay(); }, [this] { dismiss(); }, this));
        }
        m_dismissButton = new PillButton(QStringLiteral("Dismiss"), PillButton::Kind::text, this);
        row->addWidget(m_dismissButton);
        connect(m_dismissButton, &QAbstractButton::clicked, this, [this] {
            // The callback runs only for this button, not when time runs out or another banner
            // takes over. It comes after dismiss() has cleared s_entry, so it may show a new
            // banner, even one with the same text.
            auto onDismissed = m_onDismissed;
            dismiss();
            if (onDismissed)
                onDismissed();
        });
        auto* shadow = new QGraphicsDropShadowEffect(this);
        shadow->setBlurRadius(16);
        shadow->setOffset(0, 4);
        shadow->setColor(QColor(0, 0, 0, 90));
        setGraphicsEffect(shadow);
        applyColors();
        connect(&AppTheme::instance(), &AppTheme::changed, this, [this] { applyColors(); });
    }

    QString message() const { return m_message; }

    QRect placeIn(const QRect& hostRect) const override
    {
        // The message wraps, so the height depends on the width: a narrow host gets a taller
        // banner across its top edge.
        const int height = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(hostRect.width())
                                                          : layout()->totalSizeHint().height();
        return {hostRect.left(), hostRect.top(), hostRect.width(), height};
    }

    // Defined further down, because it uses s_entry, which can only be declared after this class.
    void dismiss();

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), AppTheme::scheme().inverseSurface);
    }

private:
    void applyColors()
    {
        const QColor ink = AppTheme::scheme().onInverseSurface;
        QPalette palette = m_text->palette();
        palette.setColor(QPalette::WindowText, ink);
        m_text->setPalette(palette);
        m_dismissButton->setForeground(ink);
        update();
    }

    QString m_message;
    std::function<void()> m_onDismissed;
    QLabel* m_text = nullptr;
    PillButton* m_dismissButton = nullptr;
};

// Becomes null by itself if the banner is destroyed along with its overlay. The text is not
// cleared then, so it counts only while s_entry is set.
QPointer<OverlayBanner> s_entry;
QString s_shownText;

// Screen readers see the banner as an alert, so its text is read out when it appears.
QAccessibleInterface* bannerAccessible(const QString&, QObject* object)
{
    auto* widget = qobject_cast<QWidget*>(object);
    if (widget && widget->objectName() == QLatin1String("notificationBanner"))
        return new QAccessibleWidget(widget, QAccessible::AlertMessage, widget->accessibleName());
    // A null answer leaves other objects to the remaining accessibility factories.
    return nullptr;
}

void OverlayBanner::dismiss()
{
    // Makes a second call harmless, such as a click after the time has run out.
    if (!inOverlay())
        return;
    overlay()->remove(this);
    if (s_entry == this) {
        s_entry = nullptr;
        s_shownText.clear();
    }
    hide();
    // Deletion is deferred because the call comes from a child's click or timer handler, which
    // must still be able to return.
    deleteLater();
}

} // namespace

int NotificationBar::timeFor(const QString& message)
{
    // Allows 100 ms per character, held between 1 and 4 seconds: 5 characters give 1000, 25 give
    // 2500 and 60 give 4000. Capping the length at 1000 first keeps the cast and the product
    // within int.
    return qBound(1000, int(qMin<qsizetype>(message.size(), 1000)) * 100, 4000);
}

QWidget* NotificationBar::current()
{
    return s_entry && s_entry->inOverlay() ? s_entry.data() : nullptr;
}

void NotificationBar::show(QWidget* context, const QString& message, std::function<void()> onDismissed, bool sticky)
{
    ZedazOverlay* overlay = context ? ZedazOverlay::of(context) : nullptr;
    if (!overlay)
        return;
    // Repeating the message on display leaves that banner and its countdown as they are; the new
    // callback and sticky flag are dropped.
    if (s_entry && message == s_shownText && s_entry->inOverlay())
        return;
    if (s_entry) {
        // A replaced banner leaves without its onDismissed being called.
        if (s_entry->overlay())
            s_entry->overlay()->remove(s_entry);
        s_entry->hide();
        s_entry->deleteLater();
        s_entry = nullptr;
    }
    // A static initialiser runs once per process, so the factory is installed a single time, and
    // before the first banner is announced.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(bannerAccessible);
        return true;
    }();
    Q_UNUSED(factoryInstalled);

    auto* banner = new OverlayBanner(message, sticky, std::move(onDismissed));
    s_entry = banner;
    s_shownText = message;
    overlay->insert(banner);
    // Sent after the insert, so the alert refers to a banner already in the overlay; the text read
    // out is its accessible name.
    QAccessibleEvent announcement(banner, QAccessible::Alert);
    QAccessible::updateAccessibility(&announcement);
}

} // namespace zedaz
