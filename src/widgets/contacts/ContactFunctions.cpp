/*
 * Turns contact names, labels and phone numbers into the text the widgets show and into call and
 * message addresses. A number for an address goes through normalizePhoneNumber and callRecipient
 * first, and faceTimeCallURL and quickTextSMSURL return nothing when no digits remain. Their
 * result stays plain text; callLinkForHandler and draftLinkForHandler later take it apart and
 * rebuild it as a QUrl for the desktop, so both sides must agree on the "://", "%2B" and "&body="
 * markers.
 */
#include "widgets/contacts/ContactFunctions.h"

#include "platform/words/TextUnits.h"

#include <QRegularExpression>
#include <QStringList>

namespace tessarine::widgets::contacts {

namespace {

// Keeps numeric characters in their own script and order and drops the rest; no digit is converted
// to ASCII.
QString numericCharacters(QStringView text)
{
    QString digits;
    // Numbers outside the Basic Multilingual Plane (some scripts' digits) come as surrogate pairs.
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t code = text[i].unicode();
        qsizetype length = 1;
        // The length check comes before text[i + 1] is read, so a high surrogate at the very end
        // is taken as a single unit and dropped, being no number.
        if (QChar::isHighSurrogate(code) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            code = QChar::surrogateToUcs4(text[i], text[i + 1]);
            length = 2;
        }
        if (QChar::isNumber(code))
            digits.append(text.mid(i, length));
        i += length - 1;
    }
    return digits;
}

// The query part of a draft address: the URL query characters without "&", "+" and "=".
QByteArray encodedMessage(const QString& message)
{
    // These characters are left unescaped, so "&", "+" and "=" in a message are escaped: "1+1=2"
    // becomes "1%2B1%3D2".
    static const QByteArray kAllowed = QByteArrayLiteral("-._~!$'()*,;:/?@");
    return QUrl::toPercentEncoding(message, kAllowed);
}

} // namespace

QString normalizePhoneNumber(const QString& text)
{
    const QString trimmed = platform::trimmedWhitespaceAndNewlines(text);
    // Only a "+" at the very front counts: "+1 (555) 0100" gives "+15550100", but "(+1) 555" gives
    // "1555". A lone "+" comes back as "+", which callRecipient turns away.
    if (trimmed.startsWith(QLatin1Char('+')))
        return QLatin1Char('+') + numericCharacters(QStringView(trimmed).mid(1));
    return numericCharacters(trimmed);
}

QString phoneLabelName(const std::optional<QString>& label)
{
    if (!label)
        return QStringLiteral("phone");
    if (*label == platform::kPhoneLabelMobile)
        return QStringLiteral("mobile");
    if (*label == platform::kPhoneLabelIPhone)
        return QStringLiteral("iPhone");
    if (*label == platform::kPhoneLabelMain)
        return QStringLiteral("main");
    return *label;
}

QString contactDisplayName(const platform::Contact& contact)
{
    QStringList parts;
    for (const QString& part : {contact.givenName, contact.familyName}) {
        const QString trimmed = platform::trimmedWhitespaceAndNewlines(part);
        // A blank name is left out before joining, so a contact with only a family name gets no
        // leading space.
        if (!trimmed.isEmpty())
            parts.append(trimmed);
    }
    if (!parts.isEmpty())
        return parts.join(QLatin1Char(' '));
    if (contact.phoneNumbers.isEmpty())
        return QStringLiteral("Contact");
    return contact.phoneNumbers.first().value;
}

std::optional<platform::ContactPhoneNumber> preferredPhoneNumber(const platform::Contact& contact)
{
    if (contact.phoneNumbers.isEmpty())
        return std::nullopt;
    // The labels are the outer loop, so label rank beats list order: with main listed before
    // mobile, mobile is still returned.
    for (const QString& label : {platform::kPhoneLabelMobile, platform::kPhoneLabelIPhone, platform::kPhoneLabelMain}) {
        for (const platform::ContactPhoneNumber& number : contact.phoneNumbers) {
            if (number.label == label)
                return number;
        }
    }
    return contact.phoneNumbers.first();
}

QString favoriteShortName(const QString& displayName)
{
    const QString trimmed = platform::trimmedWhitespaceAndNewlines(displayName);
    const QStringList words = trimmed.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    return platform::graphemePrefix(words.isEmpty() ? trimmed : words.first(), 10);
}

QString avatarInitials(const QString& displayName)
{
    const QStringList words = displayName.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty())
        return QStringLiteral("?");
    if (words.size() == 1)
        return platform::graphemePrefix(words.first(), 2).toUpper();
    // Upper-casing follows the cut, so a letter with a longer capital form can lengthen the
    // result, as "ß" becomes "SS".
    return (platform::graphemePrefix(words[0], 1) + platform::graphemePrefix(words[1], 1)).toUpper();
}

std::optional<QString> callRecipient(const QString& phoneText)
{
    const QString trimmed = platform::trimmedWhitespaceAndNewlines(phoneText);
    if (trimmed.isEmpty())
        return std::nullopt;
    const QString normalized = normalizePhoneNumber(trimmed);
    if (normalized.isEmpty())
        return std::nullopt;
    if (normalized.startsWith(QLatin1Char('+'))) {
        // A lone "+" passes the empty check above, so the digits after it need their own.
        const QString digits = normalized.mid(1);
        if (digits.isEmpty())
            return std::nullopt;
        return QStringLiteral("%2B") + digits;
    }
    return normalized;
}

std::optional<QString> faceTimeCallURL(const QString& phoneText, bool audio)
{
    const std::optional<QString> recipient = callRecipient(phoneText);
    if (!recipient)
        return std::nullopt;
    return QString(audio ? QStringLiteral("facetime-audio") : QStringLiteral("facetime")) + QStringLiteral("://")
           + *recipient;
}

std::optional<QString> quickTextSMSURL(const QString& phoneText, const QString& message)
{
    const std::optional<QString> recipient = callRecipient(phoneText);
    if (!recipient)
        return std::nullopt;
    // The limit applies before trimming, so leading blanks count towards it, and before encoding,
    // so the cut cannot split a percent escape. A blank message leaves out "&body=" altogether.
    const QString body =
        platform::trimmedWhitespaceAndNewlines(platform::graphemePrefix(message, kMaxMessageCharacters));
    QString text = QStringLiteral("sms:") + *recipient;
    if (!body.isEmpty())
        text += QStringLiteral("&body=") + QString::fromLatin1(encodedMessage(body));
    return text;
}

QUrl callLinkForHandler(const QString& faceTimeURL)
{
    QString number = faceTimeURL.mid(faceTimeURL.indexOf(QStringLiteral("://")) + 3);
    if (number.startsWith(QLatin1String("%2B"), Qt::CaseInsensitive))
        number = QLatin1Char('+') + number.mid(3);
    return QUrl(QStringLiteral("tel:") + number, QUrl::StrictMode);
}

QUrl draftLinkForHandler(const QString& quickTextURL)
{
    QString rest = quickTextURL.mid(4); // after "sms:"
    QString body;
    // encodedMessage escapes "&", so the first "&body=" is the separator even if the message
    // contains that text. The body stays encoded as it is: "sms:%2B1555&body=Hi%20you" becomes
    // "sms:+1555?body=Hi%20you".
    const qsizetype amp = rest.indexOf(QStringLiteral("&body="));
    if (amp >= 0) {
        body = rest.mid(amp + 6);
        rest = rest.left(amp);
    }
    if (rest.startsWith(QLatin1String("%2B"), Qt::CaseInsensitive))
        rest = QLatin1Char('+') + rest.mid(3);
    QString text = QStringLiteral("sms:") + rest;
    if (!body.isEmpty())
        text += QStringLiteral("?body=") + body;
    return QUrl(text, QUrl::StrictMode);
}

} // namespace tessarine::widgets::contacts
