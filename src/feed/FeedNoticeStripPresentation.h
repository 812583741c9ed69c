#pragma once

#include <QString>

#include <optional>
#include <variant>

namespace tessarine::feed {

class AppStatusManager;

// What the strip's automatic notice announces: an available update, or the feed's news item.
struct FeedNoticeStripPresentation {
    struct UpdateAvailable {
        QString latestVersion;
        bool operator==(const UpdateAvailable&) const = default;
    };
    struct News {
        QString title;
        std::optional<QString> message;
        std::optional<QString> url;
        bool operator==(const News&) const = default;
    };
    using Kind = std::variant<UpdateAvailable, News>;

    Kind kind;

    bool operator==(const FeedNoticeStripPresentation&) const = default;
};

// An available update goes before news; none when the feed has neither.
std::optional<FeedNoticeStripPresentation> feedNoticePresentation(const AppStatusManager& status);

} // namespace tessarine::feed
