/*
 * Picks the one notice to show from the status at the moment of the call and keeps no state of its
 * own.
 */
#include "feed/FeedNoticeStripPresentation.h"

#include "feed/AppStatusManager.h"

namespace tessarine::feed {

std::optional<FeedNoticeStripPresentation> feedNoticePresentation(const AppStatusManager& status)
{
    const std::optional<QString> version = status.latestVersionFromFeed();
    // The flag needs a version text beside it, or the choice falls through to news.
    if (status.isUpdateAvailable() && version && !version->isEmpty())
        return FeedNoticeStripPresentation{FeedNoticeStripPresentation::UpdateAvailable{*version}};
    if (const std::optional<StripNewsItem> news = status.activeStripNews())
        return FeedNoticeStripPresentation{FeedNoticeStripPresentation::News{news->title, news->message, news->url}};
    return std::nullopt;
}

} // namespace tessarine::feed
