/*
 * Copies, deletes, names and identifies files through POSIX calls; the tree walks use raw path
 * bytes, so names that are not valid text survive. copyItem() hands over to copyItemFromNative(),
 * which checks the destination, walks the source with copyTree() and clears a failed or cancelled
 * copy with removeTree(). removeItemInsideFolder() resolves links in the parent path before it
 * lets removeTree() run.
 */
#include "widgets/files/ShareZoneFileUtilities.h"

#include "platform/files/BoundedFile.h"
#include "platform/files/NativePath.h"
#include "platform/files/UniqueDescriptor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <climits>
#include <cstring>
#include <cstdlib>
#include <limits>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tessarine::widgets::files {

namespace {

const QRegularExpression& uuidPrefixExpression()
{
    // At least one character must follow the last hyphen, so a bare prefix does not match.
    static const QRegularExpression expression(
        QStringLiteral("^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}-(.+)$"));
    return expression;
}

std::optional<QString> realPath(const QString& path)
{
    char resolved[PATH_MAX];
    if (!::realpath(QFile::encodeName(path).constData(), resolved))
        return std::nullopt;
    return QFile::decodeName(resolved);
}

bool isInside(const QString& path, const QString& folder)
{
    // The slash stops a mere shared beginning from counting: "/a/bc" is not inside "/a/b". A
    // folder is not inside itself either.
    return path.startsWith(folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/'));
}

// The names in a folder as bytes (Qt's listing leaves out names that are no valid text), without
// "." and ".."; none when the folder cannot be read.
std::optional<QList<QByteArray>> namesIn(const QByteArray& folder)
{
    DIR* dir = ::opendir(folder.constData());
    if (!dir)
        return std::nullopt;
    QList<QByteArray> names;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names.append(name);
    }
    ::closedir(dir);
    return names;
}

// Deletes without ever following a link; `path`'s folders are already known to be inside the folder.
bool removeTree(const QByteArray& path)
{
    struct stat info {};
    if (::lstat(path.constData(), &info) != 0)
        return false;
    if (S_ISDIR(info.st_mode)) {
        const std::optional<QList<QByteArray>> names = namesIn(path);
        // An unreadable folder counts as not emptied, which skips the rmdir. In the loop the
        // recursive call stands before "&& emptied", so one failed entry does not keep the others
        // from being deleted.
        bool emptied = names.has_value();
        // A link is never descended into.
        for (const QByteArray& name : names.value_or(QList<QByteArray>()))
            emptied = removeTree(path + '/' + name) && emptied;
        return emptied && ::rmdir(path.constData()) == 0;
    }
    return ::unlink(path.constData()) == 0;
}

bool writeAll(int fd, const char* data, ssize_t size)
{
    // write() may take fewer bytes than asked: with 60 of 100 written, the next turn starts 60
    // further on with 40 left.
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size_t(size));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        size -= written;
    }
    return true;
}

bool isCancelled(const std::atomic<bool>* cancelled)
{
    return cancelled && cancelled->load(std::memory_order_relaxed);
}

// A regular file's bytes into a new file with its permissions.
bool copyFileContents(const QByteArray& source, const QByteArray& destination, mode_t mode,
                      const std::atomic<bool>* cancelled)
{
    // Checked again on what is opened: a FIFO put in its place since would hold the copy for good.
    const std::expected<int, platform::FileReadError> opened =
        platform::openRegularDescriptor(source, std::numeric_limits<qint64>::max(), nullptr, O_NOFOLLOW);
    if (!opened)
        return false;
    const platform::UniqueDescriptor in(*opened);
    // O_EXCL refuses a name that already exists, links included, and 0600 keeps the partial copy
    // private to its owner until the final mode is set.
    const platform::UniqueDescriptor out(
        ::open(destination.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (out.get() < 0)
        return false;
    QByteArray buffer(256 * 1024, Qt::Uninitialized);
    while (true) {
        if (isCancelled(cancelled))
            return false;
        const ssize_t read = ::read(in.get(), buffer.data(), size_t(buffer.size()));
        if (read < 0 && errno == EINTR)
            continue;
        if (read < 0)
            return false;
        if (read == 0)
            break;
        if (!writeAll(out.get(), buffer.constData(), read))
            return false;
    }
    // fchmod() ignores the umask, unlike the mode given to open(). The mask drops the file type
    // bits and keeps the permissions with setuid, setgid and sticky.
    return ::fchmod(out.get(), mode & 07777) == 0;
}

bool copyTree(const QByteArray& source, const QByteArray& destination, const std::atomic<bool>* cancelled)
{
    if (isCancelled(cancelled))
        return false;
    struct stat info {};
    if (::lstat(source.constData(), &info) != 0)
        return false;
    if (S_ISLNK(info.st_mode)) {
        // Some file systems report a link size of 0, so PATH_MAX stands in. The target text is
        // copied unchanged, so a relative link then resolves from its new place.
        QByteArray target(info.st_size > 0 ? info.st_size + 1 : PATH_MAX, '\0');
        const ssize_t length = ::readlink(source.constData(), target.data(), size_t(target.size()));
        if (length < 0)
            return false;
        target.truncate(length);
        return ::symlink(target.constData(), destination.constData()) == 0;
    }
    if (S_ISDIR(info.st_mode)) {
        const std::optional<QList<QByteArray>> names = namesIn(source);
        // Owner access is added so that entries can be created in a copy of a read-only folder:
        // 0555 becomes 0755 before the umask.
        if (!names || ::mkdir(destination.constData(), (info.st_mode & 07777) | S_IRWXU) != 0)
            return false;
        for (const QByteArray& name : *names) {
            if (!copyTree(source + '/' + name, destination + '/' + name, cancelled))
                return false;
        }
        return true;
    }
    if (S_ISREG(info.st_mode))
        return copyFileContents(source, destination, info.st_mode, cancelled);
    // A FIFO, socket or device inside a folder thus fails the copy of the whole folder.
    return false;
}

} // namespace

QString standardizedPath(const QString& path)
{
    return path.isEmpty() ? path : QDir::cleanPath(path);
}

// Resolves links in the longest part that exists and puts the missing rest back on. With /link
// pointing to /data and no /link/new, the path /link/new/x is shortened to /link while rest grows
// to /new/x, giving /data/new/x.
QString canonicalPath(const QString& path)
{
    const QString clean = standardizedPath(path);
    QString prefix = clean;
    QString rest;
    while (!prefix.isEmpty()) {
        if (const std::optional<QString> resolved = realPath(prefix))
            return standardizedPath(*resolved + rest);
        const qsizetype slash = prefix.lastIndexOf(QLatin1Char('/'));
        if (slash <= 0)
            break;
        rest.prepend(prefix.mid(slash));
        prefix.truncate(slash);
    }
    return clean;
}

std::optional<DeviceAndInode> fileStatus(const QString& path)
{
    struct stat info {};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    return DeviceAndInode{static_cast<quint64>(info.st_dev), static_cast<quint64>(info.st_ino)};
}

std::optional<QByteArray> fileResourceIdentifier(const QUrl& url)
{
    if (!url.isLocalFile())
        return std::nullopt;
    const platform::NativeFileStatus found = platform::nativeFileStatus(platform::nativePathOf(url));
    if (!found.exists)
        return std::nullopt;
    const std::optional<DeviceAndInode> status = DeviceAndInode{found.device, found.inode};
    // Device in the first eight bytes, inode in the last eight, both in the machine's byte order.
    QByteArray bytes(16, '\0');
    std::memcpy(bytes.data(), &status->device, 8);
    std::memcpy(bytes.data() + 8, &status->inode, 8);
    return bytes;
}

std::optional<QString> withoutUuidPrefix(const QString& name)
{
    const QRegularExpressionMatch match = uuidPrefixExpression().match(name);
    if (!match.hasMatch() || match.capturedLength(1) == 0)
        return std::nullopt;
    return match.captured(1);
}

QString strippedDisplayName(const QUrl& url)
{
    const QString last = QFileInfo(url.path()).fileName();
    QString name = last;
    // A name can carry several prefixes. Each pass removes 37 characters and leaves at least one,
    // so the loop ends.
    while (const std::optional<QString> shorter = withoutUuidPrefix(name))
        name = *shorter;
    return name.isEmpty() ? last : name;
}

bool copyItem(const QString& source, const QString& destination, const std::atomic<bool>* cancelled)
{
    return copyItemFromNative(QFile::encodeName(source), destination, cancelled);
}

bool copyItemFromNative(const QByteArray& source, const QString& destination, const std::atomic<bool>* cancelled)
{
    char resolved[PATH_MAX];
    // Resolved only for the comparison below; copyTree() gets the source as given, so a source
    // that is a link is copied as a link.
    const QByteArray from = ::realpath(source.constData(), resolved) ? QByteArray(resolved) : source;
    const QByteArray to = QFile::encodeName(canonicalPath(destination));
    // A folder copied into itself would never end.
    if (to == from || to.startsWith(from.endsWith('/') ? from : from + '/'))
        return false;
    const QByteArray target = QFile::encodeName(destination);
    struct stat existing {};
    // Refuses anything already there, even a dangling link, so the clean-up after a failed copy
    // concerns a name that was free at this point.
    if (::lstat(target.constData(), &existing) == 0)
        return false;
    if (copyTree(source, target, cancelled))
        return true;
    removeTree(target);
    return false;
}

bool removeItemInsideFolder(const QString& path, const QString& folder)
{
    const QString clean = standardizedPath(path);
    // The last name is left unresolved, so a link in the folder is itself removed and its target
    // left alone. The folder itself is refused, as its parent lies outside it.
    const QString parent = canonicalPath(QFileInfo(clean).path());
    const QString owner = canonicalPath(folder);
    if (parent != owner && !isInside(parent, owner))
        return false;
    return removeTree(QFile::encodeName(parent + QLatin1Char('/') + QFileInfo(clean).fileName()));
}

} // namespace tessarine::widgets::files
