#include "platform/log/LogCategories.h"

namespace tessarine::platform {

// Debug lines stay off unless a logging rule asks for them; warnings and errors always show.
Q_LOGGING_CATEGORY(lcAppStatus, "tessarine.appstatus", QtInfoMsg)
Q_LOGGING_CATEGORY(lcCalendar, "tessarine.calendar", QtInfoMsg)
Q_LOGGING_CATEGORY(lcArtwork, "tessarine.artwork", QtInfoMsg)
Q_LOGGING_CATEGORY(lcGit, "tessarine.git", QtInfoMsg)
Q_LOGGING_CATEGORY(lcGoogleWorkspace, "tessarine.googleworkspace", QtInfoMsg)
Q_LOGGING_CATEGORY(lcJira, "tessarine.jira", QtInfoMsg)
Q_LOGGING_CATEGORY(lcSlack, "tessarine.slack", QtInfoMsg)
Q_LOGGING_CATEGORY(lcStocks, "tessarine.stocks", QtInfoMsg)
Q_LOGGING_CATEGORY(lcWeather, "tessarine.weather", QtInfoMsg)
Q_LOGGING_CATEGORY(lcClipboard, "tessarine.clipboard", QtInfoMsg)
Q_LOGGING_CATEGORY(lcEmoji, "tessarine.emoji", QtInfoMsg)

Q_LOGGING_CATEGORY(lcPreferences, "tessarine.preferences", QtInfoMsg)
Q_LOGGING_CATEGORY(lcSecrets, "tessarine.secrets", QtInfoMsg)
Q_LOGGING_CATEGORY(lcPaths, "tessarine.paths", QtInfoMsg)
Q_LOGGING_CATEGORY(lcBookmarks, "tessarine.bookmarks", QtInfoMsg)
Q_LOGGING_CATEGORY(lcLocation, "tessarine.location", QtInfoMsg)
Q_LOGGING_CATEGORY(lcWorkspace, "tessarine.workspace", QtInfoMsg)

} // namespace tessarine::platform
