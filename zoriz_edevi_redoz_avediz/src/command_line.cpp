#include "command_line.h"

#include <QHostAddress>

namespace zedaz {

CommandLine::CommandLine()
    : m_catalogOption(QStringLiteral("catalog-url"),
                      QStringLiteral("Address of the song catalog server (https). Overrides %1.")
                          .arg(QString::fromLatin1(catalogVariable)),
                      QStringLiteral("address"))
{
    m_parser.setApplicationDescription(QStringLiteral("Zoriz Edevi Redoz Avediz: a player for your music, sounds and videos."));
    m_parser.addOption(m_catalogOption);
}

std::optional<QUrl> CommandLine::catalogAddress(const QString& text, QString* why)
{
    auto refuse = [why](const QString& reason) -> std::optional<QUrl> {
        if (why)
            *why = reason;
        return std::nullopt;
    };
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    if (text.trimmed().isEmpty())
        return refuse(QStringLiteral("the address is empty"));
    if (!url.isValid())
        return refuse(url.errorString());
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("https") && scheme != QLatin1String("http"))
        return refuse(QStringLiteral("the address must begin with https://"));
    if (url.host().isEmpty())
        return refuse(QStringLiteral("the address has no host name"));
    if (!url.userInfo().isEmpty() || url.hasQuery() || url.hasFragment())
        return refuse(QStringLiteral("the address may not hold a user name, a query or a fragment"));
    if (scheme == QLatin1String("http")) {
        // Songs are only fetched without encryption from this machine (a development server).
        const QHostAddress host(url.host());
        const bool local = url.host().compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0
                           || (!host.isNull() && host.isLoopback());
        if (!local)
            return refuse(QStringLiteral("plain http is only accepted for this machine; use https://"));
    }
    return url.adjusted(QUrl::NormalizePathSegments);
}

bool CommandLine::parse(const QStringList& arguments, const QProcessEnvironment& environment)
{
    m_error.clear();
    m_warnings.clear();
    m_catalog.reset();
    if (!m_parser.parse(arguments)) {
        m_error = m_parser.errorText();
        return false;
    }
    if (m_parser.isSet(m_catalogOption)) {
        QString why;
        m_catalog = catalogAddress(m_parser.value(m_catalogOption), &why);
        if (!m_catalog) {
            m_error = QStringLiteral("--catalog-url %1: %2").arg(m_parser.value(m_catalogOption), why);
            return false;
        }
        return true;
    }
    const QString variable = QString::fromLatin1(catalogVariable);
    if (environment.contains(variable)) {
        QString why;
        m_catalog = catalogAddress(environment.value(variable), &why);
        if (!m_catalog)
            m_warnings.append(QStringLiteral("%1 ignored (%2): %3").arg(variable, environment.value(variable), why));
    }
    return true;
}

} // namespace zedaz
