#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QUrl>

#include <expected>

namespace tessarine::platform {

// File grants that outlive a run. There is no sandbox here, so a bookmark is an encoded record of the
// file's absolute path and its device and inode numbers; resolving checks the file is still there and
// is still the same file. Starting and stopping access grant nothing but keep the original's result
// flag and pairing, so callers keep their shape.
class Bookmarks {
public:
    enum class Error {
        NotAFileUrl,  // the URL given to encode is not a local file
        FileNotFound, // nothing at the path (encoding or resolving)
        Malformed,    // the bytes are not a bookmark
    };

    struct Resolved {
        // The path as text; for a name that is no valid text, with U+FFFD where its bytes were.
        QString path;
        // The file at the path is not the one that was bookmarked (replaced, or a different volume at
        // the same mount point). The path is still given; callers that ignore staleness use it.
        bool isStale = false;
        // The path's bytes, for a name that is no valid text; empty otherwise.
        QByteArray nativePath;
        // The file's URL, which keeps the bytes of any name.
        QUrl url() const;
    };

    // From a file URL, whatever bytes its name holds.
    static std::expected<QByteArray, Error> create(const QUrl& fileUrl);
    static std::expected<QByteArray, Error> createFromPath(const QString& path);
    static std::expected<Resolved, Error> resolve(const QByteArray& bookmark);

    // Begins access to a resolved location: true when the location exists. Every true result is to be
    // paired with stopAccessing.
    static bool startAccessing(const QString& path);
    static void stopAccessing(const QString& path);
    // How many started accesses to path have not been stopped (for tests and leak checks).
    static int activeAccessCount(const QString& path);

    static QString errorMessage(Error error);
};

} // namespace tessarine::platform
