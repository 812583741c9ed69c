#pragma once

#include "settings/SettingDeclaration.h"

// The Jira widget's own settings. The API token is a credential: it stays in the shared store, which
// keeps it in the secret store.
namespace tessarine::widgets::team::jiraSettings {

inline const settings::DeclaredSetting<QString> siteURL{"jiraSiteURL", "jira.siteURL", QString()};
inline const settings::DeclaredSetting<QString> email{"jiraEmail", "jira.email", QString()};
inline const settings::DeclaredSetting<bool> useScopedApiToken{"jiraUseScopedApiToken", "jira.useScopedApiToken",
                                                               false};
inline const settings::DeclaredSetting<QString> jql{"jiraJql", "jira.jql", QString()};
inline const settings::DeclaredSetting<qint64> maxIssues{"jiraMaxIssues", "jira.maxIssues", 25,
                                                         settings::SettingRange{5, 50}, settings::SettingRange{5, 50}};
inline const settings::DeclaredSetting<bool> includeDoneAssigned{"jiraIncludeDoneAssigned", "jira.includeDoneAssigned",
                                                                 false};
// The issue the strip item shows; none until the first board arrives.
inline const settings::DeclaredSetting<std::optional<QString>> selectedIssueKey{"jiraSelectedIssueKey",
                                                                                "jira.selectedIssueKey", std::nullopt};

} // namespace tessarine::widgets::team::jiraSettings
