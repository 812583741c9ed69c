#include "platform/contacts/AddressBook.h"

#include "platform/contacts/VCardReader.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/files/BoundedFile.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLoggingCategory>
#include <QMutex>
#include <QStandardPaths>

#include <algorithm>

#include <sys/stat.h>
#include <ctime>

namespace tessarine::platform {

namespace {

Q_LOGGING_CATEGORY(lcContacts, "tessarine.contacts", QtInfoMsg)

// Room for an export of thousands of cards with their photos; anything larger is not an address book.
constexpr qint64 kMaxCardFileBytes = 128LL * 1024 * 1024;

bool isReadableSource(const QFileInfo& info)
{
    if (info.isDir())
        return info.isReadable() && info.isExecutable();
    return info.isFile() && info.isReadable();
}

bool isCardFile(const QString& path)
{
    return path.endsWith(QLatin1String(".vcf"), Qt::CaseInsensitive)
           || path.endsWith(QLatin1String(".vcard"), Qt::CaseInsensitive);
}

// What a file looked like when its cards were read: a file with the same identity, size and times
// is not parsed again. A rename over it, a rewrite in place or a change of its times changes one of
// them.
struct FileStamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = -1;
    timespec modified{};
    timespec statusChanged{};
    bool operator==(const FileStamp& other) const
    {
        return device == other.device && inode == other.inode && size == other.size
               && modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec
               && statusChanged.tv_sec == other.statusChanged.tv_sec
               && statusChanged.tv_nsec == other.statusChanged.tv_nsec;
    }
};

// The file system stamps a change with a clock that moves a few milliseconds at a time, so two
// writes of the same size close together can carry the same stamp. A file changed this recently is
// parsed, but its cards are not kept: the next read parses it again.
constexpr time_t kSettledSeconds = 2;

std::optional<FileStamp> stampOf(const QString& path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    return FileStamp{info.st_dev, info.st_ino, info.st_size, info.st_mtim, info.st_ctim};
}

bool hasSettled(const FileStamp& stamp)
{
    const time_t latest = std::max(stamp.modified.tv_sec, stamp.statusChanged.tv_sec);
    return latest + kSettledSeconds < ::time(nullptr);
}

// The cards of each file read so far. Shared by every book and thread: every pick sheet and every
// pick reads the same few files.
struct ParsedFile {
    FileStamp stamp;
    QList<Contact> cards;
};

struct ParsedFiles {
    QMutex mutex;
    QHash<QString, ParsedFile> files;
    // Held while a file is read and parsed, so that two readers of one large book (a pick sheet and a
    // pick, both on workers) never hold two copies of it at once: the second waits and takes the
    // first's cards.
    QMutex parsing;
};

ParsedFiles& parsedFiles()
{
    static ParsedFiles cache;
    return cache;
}

} // namespace

AddressBook::AddressBook(QStringList sources) : m_sources(std::move(sources))
{
    m_sources.removeAll(QString());
    m_sources.removeDuplicates();
}

QString AddressBook::defaultFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/contacts");
}

QStringList AddressBook::configuredSources(const UserDefaults& defaults)
{
    QStringList sources{defaultFolder()};
    if (const std::optional<QStringList> own = defaults.stringArray(kSourcesKey)) {
        for (const QString& path : *own) {
            if (QDir::isAbsolutePath(path))
                sources.append(QDir::cleanPath(path));
        }
    }
    return sources;
}

AddressBook::AuthorizationStatus AddressBook::authorizationStatus() const
{
    bool anyPresent = false;
    for (const QString& source : m_sources) {
        const QFileInfo info(source);
        if (!info.exists())
            continue;
        anyPresent = true;
        if (isReadableSource(info))
            return AuthorizationStatus::authorized;
    }
    return anyPresent ? AuthorizationStatus::denied : AuthorizationStatus::unavailable;
}

QStringList AddressBook::cardFiles(bool* anyReadable) const
{
    QStringList files;
    *anyReadable = false;
    for (const QString& source : m_sources) {
        const QFileInfo info(source);
        if (!isReadableSource(info))
            continue;
        *anyReadable = true;
        if (info.isFile()) {
            files.append(info.absoluteFilePath());
            continue;
        }
        QStringList inFolder;
        QDirIterator it(source, QDir::Files | QDir::Readable | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (isCardFile(path))
                inFolder.append(path);
        }
        // Directory order is the file system's; a fixed order keeps identifiers and ties stable.
        std::sort(inFolder.begin(), inFolder.end());
        files.append(inFolder);
    }
    files.removeDuplicates();
    return files;
}

std::expected<QList<Contact>, QString> AddressBook::fetchAll() const
{
    bool anyReadable = false;
    const QStringList files = cardFiles(&anyReadable);
    if (!anyReadable)
        return std::unexpected(QStringLiteral("The address book couldn’t be read."));
    QList<Contact> contacts;
    ParsedFiles& cache = parsedFiles();
    const auto cached = [&cache, &contacts](const QString& path, const std::optional<FileStamp>& stamp) {
        if (!stamp)
            return false;
        const QMutexLocker lock(&cache.mutex);
        const auto known = cache.files.constFind(path);
        if (known == cache.files.cend() || known->stamp != *stamp)
            return false;
        contacts.append(known->cards);
        return true;
    };
    for (const QString& path : files) {
        if (cached(path, stampOf(path)))
            continue;
        const QMutexLocker parsing(&cache.parsing);
        const std::optional<FileStamp> before = stampOf(path);
        if (cached(path, before))
            continue;
        // A source named by the user may be a FIFO or a device, or an export of gigabytes.
        const auto bytes = readRegularFile(path, kMaxCardFileBytes);
        if (!bytes) {
            qCWarning(lcContacts) << "Skipping unreadable contacts file" << path
                                  << describeFileReadError(bytes.error());
            const QMutexLocker lock(&cache.mutex);
            cache.files.remove(path);
            continue;
        }
        QList<Contact> cards = readVCards(*bytes, path);
        contacts.append(cards);
        // A file written while it was read is read again next time.
        const std::optional<FileStamp> after = stampOf(path);
        const QMutexLocker lock(&cache.mutex);
        if (before && hasSettled(*before) && after == before)
            cache.files.insert(path, ParsedFile{*before, std::move(cards)});
        else
            cache.files.remove(path);
    }
    return contacts;
}

std::optional<Contact> AddressBook::contact(const QString& identifier) const
{
    const std::expected<QList<Contact>, QString> all = fetchAll();
    if (!all)
        return std::nullopt;
    for (const Contact& contact : *all) {
        if (contact.identifier == identifier)
            return contact;
    }
    return std::nullopt;
}

} // namespace tessarine::platform
