#pragma once

#include "settings/SettingDeclaration.h"

// The Slack widget's own settings. The user token is a credential: it stays in the shared store, which
// keeps it in the secret store.
namespace tessarine::widgets::team::slackSettings {

// The workspace the token belongs to, as the last check reported it.
inline const settings::DeclaredSetting<std::optional<QString>> teamId{"slackTeamId", "slack.teamId", std::nullopt};
// The conversation the strip item opens and sends to.
inline const settings::DeclaredSetting<std::optional<QString>> selectedChannelId{
    "slackSelectedChannelId", "slack.selectedChannelId", std::nullopt};

// Takes a token the user entered. The team and conversation belong to the token they were chosen with,
// so a different token forgets both; a token arriving from the secret store at start is not the user's
// change and goes no way through here.
inline void replaceUserToken(settings::WidgetSettingsStore& store, const QString& token)
{
    const bool changed = store.slackUserToken() != token;
    store.setSlackUserToken(token);
    if (!changed)
        return;
    teamId.set(store, std::nullopt);
    selectedChannelId.set(store, std::nullopt);
}

} // namespace tessarine::widgets::team::slackSettings
