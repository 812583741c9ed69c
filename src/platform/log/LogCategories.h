#pragma once

#include <QLoggingCategory>

// One logging category per area. Areas the program's own subsystems log under carry the application id
// as their prefix, so `QT_LOGGING_RULES="vantorel.Tessarine.*=true"` turns all of them on at once.
// Other areas add their category here, next to the ones below.
//
// Never log a secret (token, password, client secret) or a value read from the secret store: log the
// key or the step instead.
namespace tessarine::platform {

Q_DECLARE_LOGGING_CATEGORY(lcAppStatus)       // "tessarine.appstatus"
Q_DECLARE_LOGGING_CATEGORY(lcCalendar)        // "tessarine.calendar"
Q_DECLARE_LOGGING_CATEGORY(lcArtwork)         // "tessarine.artwork"
Q_DECLARE_LOGGING_CATEGORY(lcGit)             // "tessarine.git"
Q_DECLARE_LOGGING_CATEGORY(lcGoogleWorkspace) // "tessarine.googleworkspace"
Q_DECLARE_LOGGING_CATEGORY(lcJira)            // "tessarine.jira"
Q_DECLARE_LOGGING_CATEGORY(lcSlack)           // "tessarine.slack"
Q_DECLARE_LOGGING_CATEGORY(lcStocks)          // "tessarine.stocks"
Q_DECLARE_LOGGING_CATEGORY(lcWeather)         // "tessarine.weather"
Q_DECLARE_LOGGING_CATEGORY(lcClipboard)       // "tessarine.clipboard"
Q_DECLARE_LOGGING_CATEGORY(lcEmoji)           // "tessarine.emoji"

// The platform layer's own areas.
Q_DECLARE_LOGGING_CATEGORY(lcPreferences) // "tessarine.preferences"
Q_DECLARE_LOGGING_CATEGORY(lcSecrets)     // "tessarine.secrets"
Q_DECLARE_LOGGING_CATEGORY(lcPaths)       // "tessarine.paths"
Q_DECLARE_LOGGING_CATEGORY(lcBookmarks)   // "tessarine.bookmarks"
Q_DECLARE_LOGGING_CATEGORY(lcLocation)    // "tessarine.location"
Q_DECLARE_LOGGING_CATEGORY(lcWorkspace)   // "tessarine.workspace"

} // namespace tessarine::platform
