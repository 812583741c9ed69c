/*
 * Finds the installed Slack application, takes its icon, and opens it or one of its conversations.
 * All outside effects go through the functions in SlackApplicationServices, so the same logic runs
 * on the real desktop or on substitutes. slackApplicationFile answers from what the entry cache
 * knows now, while openSlackApp waits for the lookup. openSlackChannel prefers a deep link and
 * falls back to openSlackApp.
 */
#include "widgets/team/SlackApplication.h"

#include "platform/workspace/Workspace.h"
#include "platform/workspace/DesktopOpener.h"
#include "strip/EntryCache.h"
#include "strip/PictureCache.h"

namespace tessarine::widgets::team {

// The functions keep a reference to the workspace and a pointer to the cache, so both must outlive
// the returned services and any copy of them.
SlackApplicationServices SlackApplicationServices::onWorkspace(platform::Workspace& workspace,
                                                               strip::EntryCache& entries,
                                                               std::function<void(const QUrl&)> openUrl)
{
    SlackApplicationServices services;
    services.entries = &entries;
    services.launch = [&workspace](const QString& entryFile) { return workspace.launch(entryFile); };
    services.openUrl = std::move(openUrl);
    services.iconForFile = [&workspace](const QString& entryFile) {
        return strip::applicationIcon(workspace, entryFile);
    };
    return services;
}

SlackApplicationServices SlackApplicationServices::desktop()
{
    return onWorkspace(platform::Workspace::shared(), strip::EntryCache::shared(),
                       [](const QUrl& url) { platform::openWithDesktopHandler(url); });
}

std::optional<QString> slackApplicationFile(const SlackApplicationServices& services)
{
    if (!services.entries)
        return std::nullopt;
    const strip::EntryCache::Entries installed = services.entries->installed(kSlackDesktopEntryIds).entries;
    if (installed.isEmpty())
        return std::nullopt;
    return installed.first().filePath;
}

void openSlackApp(const SlackApplicationServices& services)
{
    // The services are captured by copy because this may run after openSlackApp has returned, when
    // the caller's object may be gone.
    const auto open = [services](const strip::EntryCache::Entries& installed) {
        if (!installed.isEmpty()) {
            if (services.launch)
                services.launch(installed.first().filePath);
            return;
        }
        if (services.openUrl)
            services.openUrl(QUrl(QStringLiteral("slack://open")));
    };
    // Without a cache to ask, Slack counts as not installed and the URL is tried.
    if (!services.entries) {
        open({});
        return;
    }
    services.entries->whenInstalled(kSlackDesktopEntryIds, services.entries, open);
}

QIcon slackAppIcon(const SlackApplicationServices& services)
{
    if (const std::optional<QString> file = slackApplicationFile(services); file && services.iconForFile) {
        const QIcon icon = services.iconForFile(*file);
        if (!icon.isNull())
            return icon;
    }
    return {};
}

std::optional<QUrl> slackChannelDeepLink(const QString& teamId, const QString& conversationId)
{
    QUrl url(QStringLiteral("slack://channel"));
    // Each value fully encoded, so an "&" or "#" in an id cannot add a query item or a fragment.
    const QByteArray query =
        "team=" + QUrl::toPercentEncoding(teamId) + "&id=" + QUrl::toPercentEncoding(conversationId);
    // The query is already percent-encoded ASCII, so Latin-1 loses nothing and strict parsing
    // takes it without repairs. A team id "T1&x" arrives here as "team=T1%26x".
    url.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

void openSlackChannel(const SlackApplicationServices& services, const std::optional<QString>& teamId,
                      const std::optional<QString>& conversationId)
{
    // An id that is present but empty counts as missing. Once a link is built the function ends
    // inside this block, so Slack is not started a second time.
    if (teamId && !teamId->isEmpty() && conversationId && !conversationId->isEmpty()) {
        if (const std::optional<QUrl> link = slackChannelDeepLink(*teamId, *conversationId)) {
            if (services.openUrl)
                services.openUrl(*link);
            return;
        }
    }
    openSlackApp(services);
}

} // namespace tessarine::widgets::team
