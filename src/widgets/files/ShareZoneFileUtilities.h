#pragma once

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <atomic>
#include <optional>

namespace tessarine::widgets::files {

// Small path and file operations of the share zone. Every path here is absolute.

// "." and ".." removed, symbolic links left as they are.
QString standardizedPath(const QString& path);
// Symbolic links resolved in the longest prefix that exists, the rest appended, then standardized:
// a file that has gone since still has a canonical path to compare.
QString canonicalPath(const QString& path);

struct DeviceAndInode {
    // st_dev is taken as an unsigned number for the dropped file and stored entries alike.
    quint64 device = 0;
    quint64 inode = 0;
    bool operator==(const DeviceAndInode&) const = default;
};
// stat (links followed) of a path; none when it fails.
std::optional<DeviceAndInode> fileStatus(const QString& path);
// What tells one file from every other on this machine: its device and inode numbers as 16 bytes.
std::optional<QByteArray> fileResourceIdentifier(const QUrl& url);

// The name of a dropped item with every leading "<UUID>-" taken off (an inbox copy's name without the
// prefixes its copies were given); the name itself when nothing would be left.
// (Also known as displayNameStrippingInboxPrefix.)
QString strippedDisplayName(const QUrl& url);
// One leading "<UUID>-" taken off a name; none when the name does not start with one.
std::optional<QString> withoutUuidPrefix(const QString& name);

// Moves the records whose id is in `ids` behind all others (the others keep their order) and returns
// where they start; the caller drops the tail. (Also known as removeFilesWithIDs.)
template <typename Record>
qsizetype removeEntriesWithIDs(QList<Record>& records, const QSet<QUuid>& ids)
{
    qsizetype kept = 0;
    for (qsizetype i = 0; i < records.size(); ++i) {
        if (!ids.contains(records[i].id)) {
            if (i != kept)
                std::swap(records[kept], records[i]);
            ++kept;
        }
    }
    return kept;
}

// Copies a file or a folder with everything in it. Symbolic links are copied as links and never
// followed; anything that is not a file, folder or link fails the copy. A copy that fails part way
// leaves nothing behind. False when `destination` exists already or lies inside `source`. A copy whose
// `cancelled` flag is set stops within a few hundred kilobytes and, like a failed one, leaves nothing.
bool copyItem(const QString& source, const QString& destination, const std::atomic<bool>* cancelled = nullptr);
// The same from a source given as bytes, whatever its name (and the names inside it) hold.
bool copyItemFromNative(const QByteArray& source, const QString& destination,
                        const std::atomic<bool>* cancelled = nullptr);

// Deletes `path` when, after resolving the folders above it, it lies inside `folder`: a file or link
// is unlinked (the link's target is left alone), a folder emptied entry by entry under the same rule
// and removed. False when nothing was deleted or something was left.
bool removeItemInsideFolder(const QString& path, const QString& folder);

} // namespace tessarine::widgets::files
