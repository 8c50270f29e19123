#include "zedaz_permissions_card.h"

#include "kit_text.h"
#include "pill_button.h"
#include "theme.h"
#include "zedaz_fold_card.h"
#include "zedaz_panel.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace zedaz {

namespace {

// An icon drawn in the icon font, in on-surface-variant.
class AccessIcon : public QWidget {
public:
    explicit AccessIcon(const QString& icon, QWidget* parent = nullptr) : QWidget(parent), m_icon(icon)
    {
        setFixedSize(24, 24);
        connect(&AppTheme::instance(), &AppTheme::changed, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        AppTheme::drawIcon(p, QRectF(rect()), m_icon, AppTheme::scheme().onSurfaceVariant);
    }

private:
    QString m_icon;
};

bool needsAsking(ZedazAccessState state)
{
    return state == ZedazAccessState::denied || state == ZedazAccessState::notAsked;
}

} // namespace

ZedazPermissionsCard::ZedazPermissionsCard(Options options, QWidget* parent)
    : QWidget(parent), m_options(std::move(options))
{
    setObjectName(QStringLiteral("permissionsCard"));
    auto* body = new QWidget;
    auto* rows = new QVBoxLayout(body);
    rows->setContentsMargins(4, 0, 4, 0);
    rows->setSpacing(12);
    for (const ZedazPermission& permission : m_options.permissions)
        m_entries.append(Entry{permission});
    for (Entry& entry : m_entries)
        rows->addWidget(buildRow(entry));

    m_card = new ZedazFoldCard(m_options.id, QStringLiteral("verified_user"), QStringLiteral("Permissions"), QString(), body);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(m_options.padding);
    outer->addWidget(m_card);

    reread();
    m_foreground = connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            reread();
    });
}

ZedazPermissionsCard::~ZedazPermissionsCard()
{
    disconnect(m_foreground);
}

QWidget* ZedazPermissionsCard::buildRow(Entry& entry)
{
    const ZedazAccessInfo& info = infoOf(entry.permission.access);
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(16);
    line->addWidget(new AccessIcon(info.icon), 0, Qt::AlignTop);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(kitLabel(info.title, TextStyle::titleSmall, 700, &ColorScheme::onSurface));
    QLabel* reason = kitLabel(entry.permission.reason, TextStyle::bodyMedium, -1, &ColorScheme::onSurfaceVariant);
    reason->setWordWrap(true);
    texts->addWidget(reason);
    entry.missing = kitLabel(info.withoutIt, TextStyle::bodySmall, -1, &ColorScheme::error);
    entry.missing->setWordWrap(true);
    texts->addWidget(entry.missing);
    entry.stateLabel = kitLabel(QString(), TextStyle::labelMedium, 600, &ColorScheme::onSurfaceVariant);
    texts->addWidget(entry.stateLabel);
    line->addLayout(texts, 1);

    auto* allow = new PillButton(QStringLiteral("Allow"), PillButton::Kind::filled);
    allow->setAccessibleName(QStringLiteral("Allow ") + info.title);
    const ZedazAccess access = entry.permission.access;
    connect(allow, &QAbstractButton::clicked, this, [this, access] { ask(access); });
    entry.allow = allow;
    line->addWidget(allow, 0, Qt::AlignVCenter);
    return row;
}

QString ZedazPermissionsCard::wordsFor(ZedazAccessState state)
{
    switch (state) {
    case ZedazAccessState::allowed:
        return QStringLiteral("Allowed");
    case ZedazAccessState::denied:
        return QStringLiteral("Not allowed");
    case ZedazAccessState::notAsked:
        return QStringLiteral("Not asked yet");
    case ZedazAccessState::unavailable:
        return QStringLiteral("Not offered here");
    }
    return {};
}

void ZedazPermissionsCard::reread()
{
    ZedazAccessPlatform& platform = ZedazAccessPlatform::instance();
    for (Entry& entry : m_entries) {
        entry.state = platform.state(entry.permission.access);
        show(entry);
    }
    summarise();
}

void ZedazPermissionsCard::show(Entry& entry)
{
    entry.stateLabel->setText(wordsFor(entry.state));
    entry.missing->setVisible(needsAsking(entry.state));
    entry.allow->setVisible(needsAsking(entry.state));
}

void ZedazPermissionsCard::summarise()
{
    int offered = 0;
    int allowed = 0;
    std::optional<ZedazAccess> missingRequired;
    for (const Entry& entry : m_entries) {
        if (entry.state == ZedazAccessState::unavailable)
            continue;
        ++offered;
        if (entry.state == ZedazAccessState::allowed)
            ++allowed;
        else if (infoOf(entry.permission.access).required && !missingRequired)
            missingRequired = entry.permission.access;
    }
    const bool alert = missingRequired.has_value();
    QString summary;
    if (alert)
        summary = infoOf(*missingRequired).title + QStringLiteral(" is not allowed. ") + infoOf(*missingRequired).withoutIt;
    else if (allowed == offered)
        summary = QStringLiteral("All allowed");
    else
        summary = QStringLiteral("%1 of %2 allowed").arg(allowed).arg(offered);
    if (m_card->panel()->subtitle() != summary)
        m_card->setSubtitle(summary);
    if (m_card->panel()->alert() != alert)
        m_card->setAlert(alert);
    if (m_options.hideWhenAllowed)
        setVisible(allowed < offered);
}

void ZedazPermissionsCard::ask(ZedazAccess access)
{
    QPointer<ZedazPermissionsCard> self(this);
    auto asking = [](QPointer<ZedazPermissionsCard> card, ZedazAccess wanted) -> QCoro::Task<void> {
        QCoro::Task<ZedazAccessState> request = ZedazAccessPlatform::instance().request(wanted);
        co_await std::move(request);
        if (card)
            card->reread();
    };
    asking(self, access);
}

std::optional<ZedazAccessState> ZedazPermissionsCard::stateOf(ZedazAccess access) const
{
    for (const Entry& entry : m_entries)
        if (entry.permission.access == access)
            return entry.state;
    return std::nullopt;
}

QAbstractButton* ZedazPermissionsCard::allowButton(ZedazAccess access) const
{
    for (const Entry& entry : m_entries)
        if (entry.permission.access == access)
            return entry.allow;
    return nullptr;
}

QString ZedazPermissionsCard::stateText(ZedazAccess access) const
{
    for (const Entry& entry : m_entries)
        if (entry.permission.access == access)
            return entry.stateLabel->text();
    return {};
}

} // namespace zedaz
