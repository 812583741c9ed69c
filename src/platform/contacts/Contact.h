#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace tessarine::platform {

// Label values a phone number carries when its card marks it as one of the well-known kinds; any other
// label is the text the card gives (a custom label, or a type word in lower case).
inline const QString kPhoneLabelMobile = QStringLiteral("_$!<Mobile>!$_");
inline const QString kPhoneLabelIPhone = QStringLiteral("iPhone");
inline const QString kPhoneLabelMain = QStringLiteral("_$!<Main>!$_");

struct ContactPhoneNumber {
    // None for a number whose card gives no label and no telling type.
    std::optional<QString> label;
    QString value;
    bool operator==(const ContactPhoneNumber&) const = default;
};

// One card of the address book. Names are kept in NFC, so composed and decomposed accents compare equal.
struct Contact {
    QString identifier;
    QString givenName;
    QString familyName;
    QList<ContactPhoneNumber> phoneNumbers;
    // Only inline pictures: a card's picture link is never fetched.
    std::optional<QByteArray> thumbnailImageData;
    std::optional<QByteArray> imageData;
};

} // namespace tessarine::platform
