#pragma once

#include "platform/contacts/Contact.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace tessarine::widgets::contacts {

// A favourite contact of the FaceTime or Quick Text widget: one contact with one chosen number, and
// a snapshot of its name and picture taken when it was added.
struct ContactFavorite {
    QUuid id;
    QString contactIdentifier;
    QString phoneNumber;
    QString localizedPhoneLabel;
    QString displayName;
    std::optional<QByteArray> thumbnailData;
    std::optional<QByteArray> customAvatarData;

    bool operator==(const ContactFavorite&) const = default;

    QJsonObject toJson() const;
    static std::optional<ContactFavorite> fromJson(const QJsonObject& object);
};

using FaceTimeFavorite = ContactFavorite;
using QuickTextFavorite = ContactFavorite;

// One usable number of a contact: its label word and its normalised text.
struct PhoneOption {
    QString label;
    QString normalized;
    bool operator==(const PhoneOption&) const = default;
};

// The numbers of a contact the user can choose from: every number that normalises to some text.
QList<PhoneOption> phoneOptions(const platform::Contact& contact);

// A contact with several usable numbers, waiting for the user to choose one.
struct PendingPhoneChoice {
    QString contactIdentifier;
    QString displayName;
    QList<PhoneOption> options;
    bool operator==(const PendingPhoneChoice&) const = default;
};

using FaceTimePendingPhoneChoice = PendingPhoneChoice;

// A new favourite (fresh id, no picture of its own) for one number of a contact.
ContactFavorite makeFavorite(const platform::ContactPhoneNumber& number, const platform::Contact& contact);

// The picture a favourite is drawn with: the contact's custom picture, else its own, else its thumbnail.
std::optional<QByteArray> favoritePicture(const ContactFavorite& favorite,
                                          const std::optional<QByteArray>& customPicture);

} // namespace tessarine::widgets::contacts
