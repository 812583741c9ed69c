/*
 * Declares the widget's stored preferences as typed constants, each joining two name strings with
 * a default and, for the row limits, its ranges. The constants hold no current value: callers pass
 * a WidgetSettingsStore to read, write, watch or bind one. Being inline, each is a single object
 * shared by the sources that include it.
 */
#pragma once

#include "settings/SettingDeclaration.h"

// The Google Workspace widget's own settings. The OAuth client secret is a credential: it stays in the
// shared store, which keeps it in the secret store.
namespace tessarine::widgets::team::googleSettings {

// Empty until the user enters one; the settings page keeps its sign-in button disabled while this
// is blank.
inline const settings::DeclaredSetting<QString> oauthClientId{"googleWorkspaceOAuthClientId",
                                                              "googleWorkspace.oauthClientId", QString()};
// Addresses as the user typed them, separated by lines, commas or semicolons.
inline const settings::DeclaredSetting<QString> keyPeopleEmails{"googleWorkspaceKeyPeopleEmails",
                                                                "googleWorkspace.keyPeopleEmails", QString()};
// The settings page repeats these bounds in its stepper, so change both together. The same holds
// for the two limits below.
inline const settings::DeclaredSetting<qint64> maxEvents{"googleWorkspaceMaxEvents", "googleWorkspace.maxEvents", 6,
                                                         settings::SettingRange{1, 20}, settings::SettingRange{1, 20}};
inline const settings::DeclaredSetting<qint64> maxMail{"googleWorkspaceMaxMail", "googleWorkspace.maxMail", 5,
                                                       settings::SettingRange{1, 10}, settings::SettingRange{1, 10}};
inline const settings::DeclaredSetting<qint64> maxTasks{"googleWorkspaceMaxTasks", "googleWorkspace.maxTasks", 8,
                                                        settings::SettingRange{1, 20}, settings::SettingRange{1, 20}};
inline const settings::DeclaredSetting<bool> showCalendar{"googleWorkspaceShowCalendar", "googleWorkspace.showCalendar",
                                                          true};
inline const settings::DeclaredSetting<bool> showMail{"googleWorkspaceShowMail", "googleWorkspace.showMail", true};
inline const settings::DeclaredSetting<bool> showTasks{"googleWorkspaceShowTasks", "googleWorkspace.showTasks", true};
// The settings page writes "line", "bullet" or "space", and finds the selected button by comparing
// this text exactly.
inline const settings::DeclaredSetting<QString> separatorStyle{
    "googleWorkspaceSeparatorStyle", "googleWorkspace.separatorStyle", QStringLiteral("line")};
inline const settings::DeclaredSetting<bool> separatorsEnabled{"googleWorkspaceSeparatorsEnabled",
                                                               "googleWorkspace.separatorsEnabled", true};

} // namespace tessarine::widgets::team::googleSettings
