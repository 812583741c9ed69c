#pragma once

#include <QLoggingCategory>

// One logging category per area. Areas the program's own subsystems log under carry the application id
// as their prefix, so `QT_LOGGING_RULES="vantorel.Tessarine.*=true"` turns all of them on at once.
// Other areas add their category here, next to the ones below.
//
// Never log a secret (token, password, client secret) or a value read from the secret store: log the
// key or the step instead.
namespace tessarine::platform {

Q_DECLARE_LOGGING_CATEGORY(lcAppStatus)       // "vantorel.Tessarine.AppStatus"
Q_DECLARE_LOGGING_CATEGORY(lcCalendar)        // "vantorel.Tessarine.Calendar"
Q_DECLARE_LOGGING_CATEGORY(lcArtwork)         // "vantorel.Tessarine.Artwork"
Q_DECLARE_LOGGING_CATEGORY(lcGit)             // "vantorel.Tessarine.Git"
Q_DECLARE_LOGGING_CATEGORY(lcGoogleWorkspace) // "vantorel.Tessarine.GoogleWorkspace"
Q_DECLARE_LOGGING_CATEGORY(lcJira)            // "vantorel.Tessarine.Jira"
Q_DECLARE_LOGGING_CATEGORY(lcSlack)           // "vantorel.Tessarine.Slack"
Q_DECLARE_LOGGING_CATEGORY(lcStocks)          // "vantorel.Tessarine.Stocks"
Q_DECLARE_LOGGING_CATEGORY(lcWeather)         // "vantorel.Tessarine.Weather"
Q_DECLARE_LOGGING_CATEGORY(lcClipboard)       // "vantorel.Tessarine.Clipboard"
Q_DECLARE_LOGGING_CATEGORY(lcEmoji)           // "vantorel.Tessarine.Emoji"

// The platform layer's own areas.
Q_DECLARE_LOGGING_CATEGORY(lcPreferences)     // "vantorel.Tessarine.Preferences"
Q_DECLARE_LOGGING_CATEGORY(lcSecrets)         // "vantorel.Tessarine.Secrets"
Q_DECLARE_LOGGING_CATEGORY(lcPaths)           // "vantorel.Tessarine.Paths"
Q_DECLARE_LOGGING_CATEGORY(lcBookmarks)       // "vantorel.Tessarine.Bookmarks"
Q_DECLARE_LOGGING_CATEGORY(lcLocation)        // "vantorel.Tessarine.Location"
Q_DECLARE_LOGGING_CATEGORY(lcWorkspace)       // "vantorel.Tessarine.Workspace"

} // namespace tessarine::platform
