#pragma once

#include <QByteArray>
#include <QString>

#include <expected>
#include <optional>

namespace tessarine::feed {

// The status document the maker publishes. Every member and field may be absent or null; a member of
// the wrong JSON type anywhere makes the whole document unreadable, so a half-understood document is
// never applied.
struct AppStatusPayload {
    struct ReleaseBlock {
        std::optional<QString> latestVersion;
        bool operator==(const ReleaseBlock&) const = default;
    };
    struct NewsBlock {
        std::optional<QString> title;
        std::optional<QString> message;
        std::optional<QString> url;
        bool operator==(const NewsBlock&) const = default;
    };

    std::optional<ReleaseBlock> release;
    std::optional<NewsBlock> news;

    bool operator==(const AppStatusPayload&) const = default;

    // The error text names what was wrong, for the log.
    static std::expected<AppStatusPayload, QString> fromJson(const QByteArray& json);
    // Compact JSON with absent fields left out and only the known members.
    QByteArray toJson() const;
};

} // namespace tessarine::feed
