#pragma once

#include <QIcon>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>

namespace tessarine::platform {
class Workspace;
}
namespace tessarine::strip {
class EntryCache;
}

namespace tessarine::widgets::team {

// The desktop entries the Slack application installs as (the distribution package, the Flatpak and
// the Snap), in the order they are tried.
inline const QStringList kSlackDesktopEntryIds = {QStringLiteral("slack"), QStringLiteral("com.slack.Slack"),
                                                  QStringLiteral("slack_slack")};

// What finding, starting and linking to the Slack application reaches out to; tests record it.
struct SlackApplicationServices {
    // Where the installed applications are looked up, on its workers.
    strip::EntryCache* entries = nullptr;
    // Starts the application of an entry file from its Exec line, never through a shell.
    std::function<bool(const QString& entryFile)> launch;
    // Hands a URL to whatever the desktop has registered for its scheme.
    std::function<void(const QUrl& url)> openUrl;
    // The entry's icon from the icon theme (or its file).
    std::function<QIcon(const QString& entryFile)> iconForFile;

    // Over the applications `entries` finds, launched by a workspace, opening URLs with `openUrl`.
    static SlackApplicationServices onWorkspace(platform::Workspace& workspace, strip::EntryCache& entries,
                                                std::function<void(const QUrl&)> openUrl);
    // The program's: the desktop's workspace and its URL handlers.
    static SlackApplicationServices desktop();
};

// The entry file of the installed Slack application, trying the ids in order, as known now: none while
// it is being looked up (the views showing it hear entriesChanged when it is in).
std::optional<QString> slackApplicationFile(const SlackApplicationServices& services);

// Starts Slack, once it is looked up; without it installed, asks the desktop to open "slack://open".
// Failures are left to the desktop.
void openSlackApp(const SlackApplicationServices& services);

// The installed application's icon; null when it is not installed (the caller shows the speech-bubbles
// symbol, drawn on the workers, in its own colour).
QIcon slackAppIcon(const SlackApplicationServices& services);

// "slack://channel?team=<team>&id=<conversation>", both encoded as query values.
std::optional<QUrl> slackChannelDeepLink(const QString& teamId, const QString& conversationId);

// Opens the conversation in Slack when both ids are there, else Slack itself.
void openSlackChannel(const SlackApplicationServices& services, const std::optional<QString>& teamId,
                      const std::optional<QString>& conversationId);

} // namespace tessarine::widgets::team
