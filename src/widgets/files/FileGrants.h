#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace tessarine::widgets::files {

// The file grants the file widgets keep in the preferences: a bookmark made from a picked or dropped
// file, resolved again later, and the access held while a folder is listed or a file opened. Tests
// hand in a counting double; the program uses platform::Bookmarks.
struct FileGrants {
    // Bookmark bytes for a local file, none when it cannot be made.
    std::function<std::optional<QByteArray>(const QUrl& url)> create;
    // The location the bytes name: none for bytes that are not a bookmark or a target that is gone.
    std::function<std::optional<QUrl>(const QByteArray& bookmark)> resolve;
    // True when access started; each true start is paired with one stop.
    std::function<bool(const QString& path)> startAccess;
    std::function<void(const QString& path)> stopAccess;

    static FileGrants defaults();
};

// Runs `body` while access to `path` is held, when `wanted`; access that did not start is not stopped.
template <typename Body>
auto withAccess(const FileGrants& grants, bool wanted, const QString& path, Body&& body)
{
    const bool started = wanted && grants.startAccess(path);
    struct Stop {
        const FileGrants& grants;
        const QString& path;
        bool started;
        ~Stop()
        {
            if (started)
                grants.stopAccess(path);
        }
    } stop{grants, path, started};
    return body();
}

} // namespace tessarine::widgets::files
