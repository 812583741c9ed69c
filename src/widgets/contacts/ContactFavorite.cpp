/*
 * Builds favorites from address book cards and converts them to and from JSON. A card's numbers
 * become options under their normalized form, and makeFavorite copies the chosen number, its
 * label, the name and a picture into a record that can be shown without reading the card again.
 * Pictures are optional throughout, and a user's own picture takes precedence over the card's.
 */
#include "widgets/contacts/ContactFavorite.h"

#include "platform/defaults/StoredRecords.h"
#include "widgets/contacts/ContactFunctions.h"

namespace tessarine::widgets::contacts {

QJsonObject ContactFavorite::toJson() const
{
    QJsonObject object;
    object.insert(QStringLiteral("id"), platform::uuidText(id));
    object.insert(QStringLiteral("contactIdentifier"), contactIdentifier);
    object.insert(QStringLiteral("phoneNumber"), phoneNumber);
    object.insert(QStringLiteral("localizedPhoneLabel"), localizedPhoneLabel);
    object.insert(QStringLiteral("displayName"), displayName);
    // An absent picture leaves its key out altogether. Raw bytes can't be held in a JSON string,
    // so they are stored as Base64, which is plain ASCII and therefore survives fromLatin1
    // unchanged.
    if (thumbnailData)
        object.insert(QStringLiteral("thumbnailData"), QString::fromLatin1(thumbnailData->toBase64()));
    if (customAvatarData)
        object.insert(QStringLiteral("customAvatarData"), QString::fromLatin1(customAvatarData->toBase64()));
    return object;
}

std::optional<ContactFavorite> ContactFavorite::fromJson(const QJsonObject& object)
{
    platform::RecordReader reader(object);
    ContactFavorite favorite;
    favorite.id = reader.requiredUuid(QStringLiteral("id"));
    favorite.contactIdentifier = reader.requiredString(QStringLiteral("contactIdentifier"));
    favorite.phoneNumber = reader.requiredString(QStringLiteral("phoneNumber"));
    favorite.localizedPhoneLabel = reader.requiredString(QStringLiteral("localizedPhoneLabel"));
    favorite.displayName = reader.requiredString(QStringLiteral("displayName"));
    favorite.thumbnailData = reader.optionalData(QStringLiteral("thumbnailData"));
    favorite.customAvatarData = reader.optionalData(QStringLiteral("customAvatarData"));
    // The reader is asked once, after all fields are read, so a bad record is dropped whole and
    // never returned half filled.
    if (!reader.ok())
        return std::nullopt;
    return favorite;
}

QList<PhoneOption> phoneOptions(const platform::Contact& contact)
{
    QList<PhoneOption> options;
    for (const platform::ContactPhoneNumber& number : contact.phoneNumbers) {
        PhoneOption option{phoneLabelName(number.label), normalizePhoneNumber(number.value)};
        // Drops numbers that normalize to nothing but keeps the card's order and any duplicates. A
        // card with two numbers, one of them unusable, gives one option, and handlePickedContact
        // then adds it without asking.
        if (!option.normalized.isEmpty())
            options.append(std::move(option));
    }
    return options;
}

ContactFavorite makeFavorite(const platform::ContactPhoneNumber& number, const platform::Contact& contact)
{
    ContactFavorite favorite;
    // Each call makes a new id, so adding the same number twice gives two distinct records.
    favorite.id = QUuid::createUuid();
    favorite.contactIdentifier = contact.identifier;
    favorite.phoneNumber = normalizePhoneNumber(number.value);
    favorite.localizedPhoneLabel = phoneLabelName(number.label);
    favorite.displayName = contactDisplayName(contact);
    // Prefers the small picture and falls back to the full image; with neither, the favorite has
    // no picture.
    favorite.thumbnailData = contact.thumbnailImageData ? contact.thumbnailImageData : contact.imageData;
    return favorite;
}

std::optional<QByteArray> favoritePicture(const ContactFavorite& favorite,
                                          const std::optional<QByteArray>& customPicture)
{
    // The picture passed in wins over the one inside the record, and the card's thumbnail comes
    // last. Only presence is tested, so a present but empty picture still wins.
    if (customPicture)
        return customPicture;
    if (favorite.customAvatarData)
        return favorite.customAvatarData;
    return favorite.thumbnailData;
}

} // namespace tessarine::widgets::contacts
