/*
 * Makes the team widgets' managers and the Google page opener on first request and hands out the
 * same object from then on. The managers are QObject children of the module held by raw pointer,
 * while the stores and browser tabs they lean on are held by unique_ptr. Slack and Google start
 * their periodic work as they are made; Jira is only constructed here.
 */
#include "widgets/team/TeamModule.h"

#include "platform/browser/BrowserTabs.h"
#include "platform/secrets/KeychainSecretStore.h"
#include "strip/TessarineNotificationManager.h"
#include "widgets/team/GoogleOAuth.h"
#include "widgets/team/GooglePageOpener.h"
#include "widgets/team/GoogleWorkspaceManager.h"
#include "widgets/team/JiraManager.h"
#include "widgets/team/SlackApplication.h"
#include "widgets/team/SlackManager.h"
#include "platform/workspace/DesktopOpener.h"

namespace tessarine::widgets::team {

TeamModule::TeamModule(settings::WidgetServices services, QObject* parent) : QObject(parent), m_services(services)
{
}

// Deleting the managers in the body puts them ahead of the unique_ptr members. Left to the parent,
// they would go in the QObject destructor, after those members. Deleting a child takes it off its
// parent's list, so it is not deleted twice, and a manager that was never asked for is null, which
// delete accepts.
TeamModule::~TeamModule()
{
    // The managers go first: the Google manager lets go of the refresh-token store it follows.
    delete m_google;
    delete m_jira;
    delete m_slack;
}

SlackManager& TeamModule::slack()
{
    if (!m_slack) {
        m_slack = new SlackManager(m_services.store, m_services.http, SlackConnection::fromEnvironment(),
                                   SlackApplicationServices::desktop(), platform::scheduleOnTimer, this);
        m_slack->startPeriodicRefresh();
    }
    return *m_slack;
}

JiraManager& TeamModule::jira()
{
    if (!m_jira) {
        m_jira = new JiraManager(
            m_services.store, m_services.http, strip::TessarineNotificationManager::shared(),
            JiraConnection::fromEnvironment(), [](const QUrl& url) { platform::openWithDesktopHandler(url); }, this);
    }
    return *m_jira;
}

GoogleWorkspaceManager& TeamModule::google()
{
    if (!m_google) {
        // Each step refers to the one before: the token store to the secrets, the manager to the
        // token store. Members are destroyed in reverse order of declaration, so the token store
        // goes before the secrets.
        m_googleSecrets =
            std::make_unique<platform::KeychainSecretStore>(QString::fromLatin1(GoogleRefreshTokenStore::kService));
        m_googleTokens = std::make_unique<GoogleRefreshTokenStore>(*m_googleSecrets);
        m_google = new GoogleWorkspaceManager(GoogleWorkspaceManager::Services{m_services.store,
                                                                               m_services.http,
                                                                               *m_googleTokens,
                                                                               m_services.clock,
                                                                               GoogleEndpoints::fromEnvironment(),
                                                                               {}},
                                              this);
        m_google->startRefreshing();
    }
    return *m_google;
}

GooglePageOpener& TeamModule::googlePages()
{
    if (!m_googlePages) {
        m_browserTabs = std::make_unique<platform::BrowserTabs>(m_services.http,
                                                                [] { return platform::BrowserTabs::configuredPort(); });
        // The opener gets a bare pointer to the tabs; m_browserTabs is declared earlier, so it is
        // destroyed later.
        m_googlePages =
            std::make_unique<GooglePageOpener>(GoogleEndpoints::fromEnvironment(), m_browserTabs.get(),
                                               [](const QUrl& url) { platform::openWithDesktopHandler(url); });
    }
    return *m_googlePages;
}

} // namespace tessarine::widgets::team

#include "moc_TeamModule.cpp"
