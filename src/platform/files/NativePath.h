#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

namespace tessarine::platform {

// File names are bytes. A QString path spells only the names that are valid text in the locale's
// encoding (UTF-8): any other byte turns into U+FFFD and the path names no file. A file URL keeps
// every byte (percent-encoded), so these names travel as URLs, and their bytes are taken back out of
// the URL where a file is touched.

// The URL of a local path given as bytes: the usual one when the bytes are text, else the bytes
// percent-encoded, which file managers and openers read back byte for byte.
QUrl fileUrlFromNativePath(const QByteArray& native);
// The bytes a local file URL names; empty for any other URL.
QByteArray nativePathOf(const QUrl& url);
// Whether the URL's path is text, so url.toLocalFile() names the file for every Qt file class.
bool hasTextPath(const QUrl& url);
// What a program that takes a path or a URL (xdg-open, an Exec line's %u) is given for a local file:
// its path when that is text, else its URL.
QString pathOrUrlArgument(const QUrl& url);

struct NativeFileStatus {
    bool exists = false;
    bool isRegularFile = false;
    bool isDirectory = false;
    quint64 device = 0;
    quint64 inode = 0;
};
// stat() of the bytes, following links.
NativeFileStatus nativeFileStatus(const QByteArray& native);

} // namespace tessarine::platform
