#pragma once

#include "settings/WidgetRegistrar.h"

#include <QObject>

#include <memory>

namespace tessarine::platform {
class BrowserTabs;
class SecretStore;
} // namespace tessarine::platform

namespace tessarine::widgets::team {

class GooglePageOpener;
class GoogleRefreshTokenStore;
class GoogleWorkspaceManager;
class JiraManager;
class SlackManager;

// The team folder's working parts over the services handed to its registration: one per program,
// made at registration and reached by every view and page the registration makes. Each manager is
// made on first use (a strip without the widget never starts its refreshes), then lives as long as
// the module.
class TeamModule : public QObject {
    Q_OBJECT
public:
    explicit TeamModule(settings::WidgetServices services, QObject* parent = nullptr);
    ~TeamModule() override;

    const settings::WidgetServices& services() const { return m_services; }

    // Starts the periodic refresh and a first refresh.
    SlackManager& slack();
    JiraManager& jira();
    // Starts the 120 s timer and one refresh on the next turn of the event loop.
    GoogleWorkspaceManager& google();
    GooglePageOpener& googlePages();

private:
    settings::WidgetServices m_services;
    SlackManager* m_slack = nullptr;
    JiraManager* m_jira = nullptr;
    GoogleWorkspaceManager* m_google = nullptr;
    std::unique_ptr<platform::SecretStore> m_googleSecrets;
    std::unique_ptr<GoogleRefreshTokenStore> m_googleTokens;
    std::unique_ptr<platform::BrowserTabs> m_browserTabs;
    std::unique_ptr<GooglePageOpener> m_googlePages;
};

} // namespace tessarine::widgets::team
