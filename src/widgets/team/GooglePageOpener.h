#pragma once

#include "widgets/team/GoogleWorkspaceRecords.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

namespace tessarine::platform {
class BrowserTabs;
}

namespace tessarine::widgets::team {

// Opens Google's web pages, reusing a browser tab that already shows the application when the user's
// Chrome or Chromium answers on its debugging port; otherwise the default browser opens the address.
class GooglePageOpener {
public:
    using UrlOpener = std::function<void(const QUrl&)>;

    // `tabs` may be null (no browser reachable); `openDefault` hands an address to the default browser.
    GooglePageOpener(GoogleEndpoints endpoints, platform::BrowserTabs* tabs, UrlOpener openDefault);

    void openGmailInbox();
    void openGoogleCalendar();
    void openGoogleTasks();
    void openGmailMessage(const QString& messageId);
    // An event's call or calendar link, preferring a Calendar or Meet tab, which is pointed at it.
    void openEventLink(const QUrl& link);
    // Straight to the default browser, no tab reuse.
    void openInDefaultBrowser(const QUrl& url);

    // "https://<gmail host>/mail/u/0/#inbox/<id>", the id appended as it is.
    QUrl gmailMessageUrl(const QString& messageId) const;
    const GoogleEndpoints& endpoints() const { return m_endpoints; }

private:
    void focusOrOpen(const QUrl& url, const QStringList& hosts, bool navigateFound);

    GoogleEndpoints m_endpoints;
    platform::BrowserTabs* m_tabs;
    UrlOpener m_openDefault;
};

} // namespace tessarine::widgets::team
