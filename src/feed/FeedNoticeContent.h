#pragma once

#include "feed/FeedNoticeStripPresentation.h"

#include <QString>
#include <QUrl>

#include <optional>

namespace tessarine::feed {

class AppStatusManager;

// What the feed notice's strip item and popover show for a presentation. The views only lay these
// out; every choice of text, symbol and link is made here.
struct FeedNoticeContent {
    static constexpr auto kHelpText = "App updates and news from the feed";
    static constexpr auto kSettingsPlaceholderText = "This item appears automatically for app updates and feed news.";
    static constexpr auto kCloseTitle = "Close";
    // The symbol's size in points before the strip's scale.
    static constexpr double kSymbolPointSize = 17.0;

    QString headline;
    QString detail;
    std::optional<QString> primaryTitle;
    // What the primary button opens; none makes the button do nothing.
    std::optional<QUrl> link;

    bool operator==(const FeedNoticeContent&) const = default;

    // Download and website links come from `status`.
    static FeedNoticeContent make(const std::optional<FeedNoticeStripPresentation>& presentation,
                                  const AppStatusManager& status);

    // "bell.badge" with no presentation, "megaphone" for news, "arrow.down.circle" for an update.
    static QString symbolName(const std::optional<FeedNoticeStripPresentation>& presentation);
    // 17 points in the configure window's preview, 17 times the strip's scale on the strip.
    static double symbolPointSize(double menuBarScale, bool configurePreview);
};

} // namespace tessarine::feed
