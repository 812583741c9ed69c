#pragma once

#include "platform/contacts/Contact.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace tessarine::platform {

// Reads the cards of one vCard file (versions 2.1, 3.0 and 4.0): folded lines, quoted-printable
// values with soft line breaks, grouped "X-ABLabel" labels, TEL types, and inline pictures (Base64 or
// a data: URI). A card that is cut short or too large is skipped; the others still load. `sourceId`
// (the file's path) makes the identifier of a card without a UID: stable while the card is unchanged.
QList<Contact> readVCards(const QByteArray& bytes, const QString& sourceId);

} // namespace tessarine::platform
