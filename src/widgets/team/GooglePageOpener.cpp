/*
 * Builds web addresses from the configured hosts and sends them through one private helper,
 * focusOrOpen, which chooses between the browser's open tabs and the default browser. Home pages
 * pass navigateFound as false, while a single message or an event link passes true.
 * openInDefaultBrowser alone skips the tab search.
 */
#include "widgets/team/GooglePageOpener.h"

#include "platform/browser/BrowserTabs.h"

namespace tessarine::widgets::team {

GooglePageOpener::GooglePageOpener(GoogleEndpoints endpoints, platform::BrowserTabs* tabs, UrlOpener openDefault)
    : m_endpoints(std::move(endpoints)), m_tabs(tabs), m_openDefault(std::move(openDefault))
{
}

void GooglePageOpener::focusOrOpen(const QUrl& url, const QStringList& hosts, bool navigateFound)
{
    if (!url.isValid())
        return;
    if (!m_tabs || !m_tabs->port()) {
        m_openDefault(url);
        return;
    }
    // The callback copies the address and the opening function instead of capturing this, so a
    // late answer does not need the GooglePageOpener to be alive still. An answer of false falls
    // back to the default browser.
    m_tabs->focusOrOpen(url, hosts, navigateFound, [url, open = m_openDefault](bool handled) {
        if (!handled)
            open(url);
    });
}

void GooglePageOpener::openGmailInbox()
{
    focusOrOpen(QUrl(QStringLiteral("https://%1/mail/u/0/#inbox").arg(m_endpoints.gmailWebHost)),
                {m_endpoints.gmailWebHost}, false);
}

void GooglePageOpener::openGoogleCalendar()
{
    focusOrOpen(QUrl(QStringLiteral("https://%1").arg(m_endpoints.calendarWebHost)), {m_endpoints.calendarWebHost},
                false);
}

void GooglePageOpener::openGoogleTasks()
{
    focusOrOpen(QUrl(QStringLiteral("https://%1").arg(m_endpoints.tasksWebHost)), {m_endpoints.tasksWebHost}, false);
}

QUrl GooglePageOpener::gmailMessageUrl(const QString& messageId) const
{
    return QUrl(QStringLiteral("https://%1/mail/u/0/#inbox/").arg(m_endpoints.gmailWebHost) + messageId);
}

void GooglePageOpener::openGmailMessage(const QString& messageId)
{
    focusOrOpen(gmailMessageUrl(messageId), {m_endpoints.gmailWebHost}, true);
}

void GooglePageOpener::openEventLink(const QUrl& link)
{
    focusOrOpen(link, {m_endpoints.calendarWebHost, m_endpoints.meetWebHost}, true);
}

void GooglePageOpener::openInDefaultBrowser(const QUrl& url)
{
    if (url.isValid())
        m_openDefault(url);
}

} // namespace tessarine::widgets::team
