/*
 * Finds each service address by asking the environment first and falling back to a default.
 * Defaults on the web host are joined from the origin that makerWebBaseURL() normalises and a
 * path.
 */
#include "feed/ServiceAddresses.h"

#include <QtGlobal>

#ifndef TESSARINE_WEB_HOST
#define TESSARINE_WEB_HOST ""
#endif

namespace tessarine::feed {

namespace {

QString fromEnvironment(const char* current, const char* legacy, const QString& fallback)
{
    if (qEnvironmentVariableIsSet(current))
        return qEnvironmentVariable(current);
    if (qEnvironmentVariableIsSet(legacy))
        return qEnvironmentVariable(legacy);
    return fallback;
}

// Without a configured host the defaults are empty texts, which no caller accepts as an address.
QString onWebHost(const QString& path)
{
    const QString base = makerWebBaseURL();
    return base.isEmpty() ? QString() : base + path;
}

} // namespace

QString makerWebBaseURL()
{
    QString host = QString::fromUtf8(TESSARINE_WEB_HOST).trimmed();
    while (host.endsWith(QLatin1Char('/')))
        host.chop(1);
    if (host.isEmpty())
        return {};
    if (!host.contains(QLatin1String("://")))
        host.prepend(QLatin1String("https://"));
    return host;
}

QString downloadBaseURL()
{
    return makerWebBaseURL();
}

QString appStatusFeedURL()
{
    return fromEnvironment("TESSARINE_APP_STATUS_URL", "QUORIN_APP_STATUS_URL",
                           onWebHost(QStringLiteral("/app-status.json")));
}

QString websiteURL()
{
    // The empty path gives the bare origin.
    return fromEnvironment("TESSARINE_WEBSITE_URL", "QUORIN_WEBSITE_URL", onWebHost(QString()));
}

QString feedbackEndpointPath()
{
    return fromEnvironment("TESSARINE_FEEDBACK_BETA_PATH", "QUORIN_FEEDBACK_BETA_PATH",
                           QStringLiteral("api/feedback/beta"));
}

} // namespace tessarine::feed
