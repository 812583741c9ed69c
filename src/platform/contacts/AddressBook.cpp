#include "platform/contacts/AddressBook.h"

#include "platform/contacts/VCardReader.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/files/BoundedFile.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QStandardPaths>

#include <algorithm>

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
    for (const QString& path : files) {
        // A source named by the user may be a FIFO or a device, or an export of gigabytes.
        const auto bytes = readRegularFile(path, kMaxCardFileBytes);
        if (!bytes) {
            qCWarning(lcContacts) << "Skipping unreadable contacts file" << path
                                  << describeFileReadError(bytes.error());
            continue;
        }
        contacts.append(readVCards(*bytes, path));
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
