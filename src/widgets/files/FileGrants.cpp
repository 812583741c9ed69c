/*
 * Connects the grant functions to the platform's bookmarks, turning each failed create or resolve
 * into an empty optional, so callers learn that it failed but not why.
 */
#include "widgets/files/FileGrants.h"

#include "platform/bookmarks/Bookmarks.h"

namespace tessarine::widgets::files {

FileGrants FileGrants::defaults()
{
    using platform::Bookmarks;
    // The fields are filled by position, so the order must stay create, resolve, startAccess,
    // stopAccess.
    return {
        [](const QUrl& url) -> std::optional<QByteArray> {
            auto made = Bookmarks::create(url);
            return made ? std::optional<QByteArray>(*made) : std::nullopt;
        },
        [](const QByteArray& bookmark) -> std::optional<QUrl> {
            // A stale bookmark (the same path, another file) is used as it is.
            auto resolved = Bookmarks::resolve(bookmark);
            return resolved ? std::optional<QUrl>(resolved->url()) : std::nullopt;
        },
        [](const QString& path) { return Bookmarks::startAccessing(path); },
        [](const QString& path) { Bookmarks::stopAccessing(path); },
    };
}

} // namespace tessarine::widgets::files
