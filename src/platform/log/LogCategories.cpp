#include "platform/log/LogCategories.h"

namespace tessarine::platform {

// Debug lines stay off unless a logging rule asks for them; warnings and errors always show.
Q_LOGGING_CATEGORY(lcAppStatus, "vantorel.Tessarine.AppStatus", QtInfoMsg)
Q_LOGGING_CATEGORY(lcCalendar, "vantorel.Tessarine.Calendar", QtInfoMsg)
Q_LOGGING_CATEGORY(lcArtwork, "vantorel.Tessarine.Artwork", QtInfoMsg)
Q_LOGGING_CATEGORY(lcGit, "vantorel.Tessarine.Git", QtInfoMsg)
Q_LOGGING_CATEGORY(lcGoogleWorkspace, "vantorel.Tessarine.GoogleWorkspace", QtInfoMsg)
Q_LOGGING_CATEGORY(lcJira, "vantorel.Tessarine.Jira", QtInfoMsg)
Q_LOGGING_CATEGORY(lcSlack, "vantorel.Tessarine.Slack", QtInfoMsg)
Q_LOGGING_CATEGORY(lcStocks, "vantorel.Tessarine.Stocks", QtInfoMsg)
Q_LOGGING_CATEGORY(lcWeather, "vantorel.Tessarine.Weather", QtInfoMsg)
Q_LOGGING_CATEGORY(lcClipboard, "vantorel.Tessarine.Clipboard", QtInfoMsg)
Q_LOGGING_CATEGORY(lcEmoji, "vantorel.Tessarine.Emoji", QtInfoMsg)

Q_LOGGING_CATEGORY(lcPreferences, "vantorel.Tessarine.Preferences", QtInfoMsg)
Q_LOGGING_CATEGORY(lcSecrets, "vantorel.Tessarine.Secrets", QtInfoMsg)
Q_LOGGING_CATEGORY(lcPaths, "vantorel.Tessarine.Paths", QtInfoMsg)
Q_LOGGING_CATEGORY(lcBookmarks, "vantorel.Tessarine.Bookmarks", QtInfoMsg)
Q_LOGGING_CATEGORY(lcLocation, "vantorel.Tessarine.Location", QtInfoMsg)
Q_LOGGING_CATEGORY(lcWorkspace, "vantorel.Tessarine.Workspace", QtInfoMsg)

} // namespace tessarine::platform
