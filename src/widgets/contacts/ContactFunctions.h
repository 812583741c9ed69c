#pragma once

#include "platform/contacts/Contact.h"

#include <QString>
#include <QUrl>

#include <optional>

namespace tessarine::widgets::contacts {

// Trimmed; then "+" and the numeric characters of the rest when it starts with "+", else only its
// numeric characters (digits of any script and other characters with a numeric value).
QString normalizePhoneNumber(const QString& text);
// The word shown for a number's label: "phone" without one, "mobile", "iPhone", "main", any other as it is.
QString phoneLabelName(const std::optional<QString>& label);
// Given and family name joined; without names the first number as written; without numbers "Contact".
QString contactDisplayName(const platform::Contact& contact);
// The number a one-tap favourite is made from: mobile, then iPhone, then main, else the first.
std::optional<platform::ContactPhoneNumber> preferredPhoneNumber(const platform::Contact& contact);

// The caption under a favourite's picture: the first word of the name, at most 10 characters.
QString favoriteShortName(const QString& displayName);
// What the avatar draws without a picture: "?", the first two characters of one word, or the first
// characters of the first two words; upper case.
QString avatarInitials(const QString& displayName);

// The recipient part of a call or draft address: "%2B" and the digits after a leading "+", else the
// digits; none when the text holds no number.
std::optional<QString> callRecipient(const QString& phoneText);
// The call address as text, "facetime://<recipient>" or "facetime-audio://<recipient>". Kept as text:
// a parsed URL would take the recipient for a host name and rewrite it.
std::optional<QString> faceTimeCallURL(const QString& phoneText, bool audio);
// The draft address as text: "sms:<recipient>" and, with a message, "&body=" and the message
// percent-encoded.
std::optional<QString> quickTextSMSURL(const QString& phoneText, const QString& message);
// The link this desktop's call handlers take for a call address: "tel:" and the number, "+" kept.
// Video and audio calls alike.
QUrl callLinkForHandler(const QString& faceTimeURL);
// The RFC 5724 form desktop handlers take for a draft address: "sms:+1555...?body=...".
QUrl draftLinkForHandler(const QString& quickTextURL);

// The longest message the Quick Text panel keeps, in characters.
inline constexpr qsizetype kMaxMessageCharacters = 2000;

} // namespace tessarine::widgets::contacts
