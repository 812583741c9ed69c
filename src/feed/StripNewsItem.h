#pragma once

#include "feed/AppStatusPayload.h"

#include <QString>
#include <QUrl>

#include <optional>

namespace tessarine::feed {

// A link taken from the network, usable only when it is an absolute http or https address: anything
// else (file:, custom schemes, relative text) would hand local files or programs to the desktop's
// opener.
std::optional<QUrl> webLink(const QString& text);

// The news item the strip announces. The title is never empty; message and url are never empty when
// present, and url is always a web link (see webLink).
struct StripNewsItem {
    QString title;
    std::optional<QString> message;
    std::optional<QString> url;

    bool operator==(const StripNewsItem&) const = default;

    // What the notice shows at most; longer texts are cut with an ellipsis.
    static constexpr qsizetype kMaxTitleLength = 200;
    static constexpr qsizetype kMaxMessageLength = 2000;

    // Trims the fields; a missing title with a message becomes "News"; a link alone makes no item.
    static std::optional<StripNewsItem> fromNewsBlock(const std::optional<AppStatusPayload::NewsBlock>& news);
};

} // namespace tessarine::feed
