#pragma once

#include "platform/contacts/Contact.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <expected>
#include <optional>

namespace tessarine::platform {

class UserDefaults;

// The user's contacts, read from vCard files: the ".vcf" files under $XDG_DATA_HOME/contacts and the
// files or folders the user adds (preference "contacts.vcardSources", an array of paths). There is no
// permission prompt: a source that is there and readable counts as access granted.
class AddressBook {
public:
    static inline const QString kSourcesKey = QStringLiteral("contacts.vcardSources");

    enum class AuthorizationStatus {
        notDetermined,
        restricted,
        denied,     // a source is there but cannot be read
        authorized, // at least one source can be read
        unavailable // no source at all
    };

    explicit AddressBook(QStringList sources);
    // The default folder followed by the user's own sources.
    static QStringList configuredSources(const UserDefaults& defaults);
    static QString defaultFolder();

    const QStringList& sources() const { return m_sources; }
    AuthorizationStatus authorizationStatus() const;

    // Every card of every readable source, in file order. Fails with a message only when no source
    // could be read at all; a file that cannot be read among others, or a damaged card, is skipped.
    // A file is parsed once and again only when it changes (another file, size or time); the
    // cards are kept for the program's life. Reads the disk: call it on a worker.
    std::expected<QList<Contact>, QString> fetchAll() const;
    // The card with this identifier as the files hold it now; none when it is gone or nothing can be
    // read. Reads the disk: call it on a worker.
    std::optional<Contact> contact(const QString& identifier) const;

private:
    // The card files of the sources; a folder gives its ".vcf" and ".vcard" files, sub-folders included.
    QStringList cardFiles(bool* anyReadable) const;

    QStringList m_sources;
};

} // namespace tessarine::platform
