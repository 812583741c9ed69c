/*
 * Turns the bytes of a vCard file into contacts in stages: physical lines are joined into logical
 * ones, readVCards groups those by BEGIN and END markers, and each line it keeps is split into a
 * ContentLine. When the outermost END:VCARD arrives, buildContact turns the collected lines into
 * one Contact. Values stay raw bytes until then, because the line's own parameters say how to
 * decode them: transfer encoding first, then charset, then backslash escapes. The parsing state
 * lives in local variables, so nothing carries over between calls.
 */
#include "platform/contacts/VCardReader.h"

#include <QCryptographicHash>
#include <QHash>
#include <QStringDecoder>
#include <QUrl>

#include <optional>

namespace tessarine::platform {

namespace {

// A card larger than this is not an address-book entry but damage or abuse; it is skipped whole.
constexpr qsizetype kMaxCardBytes = 8 * 1024 * 1024;

// One logical line, split but not decoded. "item1.TEL;TYPE=CELL:123" becomes group ITEM1, name
// TEL, one parameter TYPE with value CELL, and value 123.
struct ContentLine {
    QByteArray group;
    QByteArray name;                             // upper case
    QList<QPair<QByteArray, QByteArray>> params; // name upper case (empty for a bare 2.1 type), value as written
    QByteArray value;

    // Expects `param` in upper case. Repeated parameters and comma lists are merged, so
    // TYPE=HOME;TYPE="CELL,VOICE" gives HOME, CELL, VOICE. An empty value still yields one empty
    // entry.
    QList<QByteArray> paramValues(const QByteArray& param) const
    {
        QList<QByteArray> values;
        for (const auto& [key, value] : params) {
            if (key == param) {
                for (QByteArray part : value.split(','))
                    values.append(part.trimmed());
            }
        }
        return values;
    }
    bool hasParamValue(const QByteArray& param, const QByteArray& wanted) const
    {
        for (const QByteArray& v : paramValues(param)) {
            if (v.compare(wanted, Qt::CaseInsensitive) == 0)
                return true;
        }
        return false;
    }
    // Version 2.1 writes types and the encoding bare ("TEL;CELL;VOICE", "PHOTO;BASE64").
    bool isQuotedPrintable() const
    {
        return hasParamValue("ENCODING", "QUOTED-PRINTABLE") || hasParamValue("", "QUOTED-PRINTABLE");
    }
    bool isBase64() const
    {
        return hasParamValue("ENCODING", "B") || hasParamValue("ENCODING", "BASE64") || hasParamValue("", "BASE64");
    }
    // Bare parameters come after the TYPE values, and a bare encoding such as BASE64 is among
    // them, so callers have to filter those out.
    QList<QByteArray> types() const
    {
        QList<QByteArray> result;
        for (const QByteArray& v : paramValues("TYPE") + paramValues(""))
            result.append(v.toLower());
        return result;
    }
};

// Splits at `separator` outside double quotes.
QList<QByteArray> splitOutsideQuotes(const QByteArray& text, char separator)
{
    QList<QByteArray> parts;
    QByteArray current;
    bool quoted = false;
    for (char c : text) {
        if (c == '"')
            quoted = !quoted;
        if (c == separator && !quoted) {
            parts.append(current);
            current.clear();
        } else {
            current.append(c);
        }
    }
    // The last part is added even when empty, so the list has at least one element;
    // parseContentLine takes head.first() relying on that.
    parts.append(current);
    return parts;
}

std::optional<ContentLine> parseContentLine(const QByteArray& line)
{
    // The value starts after the first colon that is not inside a quoted parameter value.
    qsizetype colon = -1;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] == '"')
            quoted = !quoted;
        else if (line[i] == ':' && !quoted) {
            colon = i;
            break;
        }
    }
    // A line without a colon outside quotes, or with nothing before it, is rejected. The caller
    // drops that line and keeps the card.
    if (colon <= 0)
        return std::nullopt;
    ContentLine result;
    result.value = line.mid(colon + 1);
    const QList<QByteArray> head = splitOutsideQuotes(line.left(colon), ';');
    QByteArray name = head.first().trimmed();
    // The group is upper-cased like the name, so "item1.TEL" and "ITEM1.X-ABLabel" meet under the
    // same key in buildContact.
    const qsizetype dot = name.lastIndexOf('.');
    if (dot >= 0) {
        result.group = name.left(dot).toUpper();
        name = name.mid(dot + 1);
    }
    result.name = name.toUpper();
    for (qsizetype i = 1; i < head.size(); ++i) {
        const QByteArray& param = head[i];
        const qsizetype eq = param.indexOf('=');
        if (eq < 0) {
            result.params.append({QByteArray(), param.trimmed()});
        } else {
            // The size check matters for a lone quote character, which is both the start and the
            // end of its value but not a pair.
            QByteArray value = param.mid(eq + 1).trimmed();
            if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
                value = value.mid(1, value.size() - 2);
            result.params.append({param.left(eq).trimmed().toUpper(), value});
        }
    }
    return result;
}

// Yields bytes, not text: "=C3=A9" becomes the two bytes C3 A9, which the charset step later reads
// as one character. An "=" whose next two characters do not parse as hexadecimal is kept as it
// stands.
QByteArray decodeQuotedPrintable(const QByteArray& text)
{
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '=' && i + 2 < text.size()) {
            bool ok = false;
            const int byte = text.mid(i + 1, 2).toInt(&ok, 16);
            if (ok) {
                out.append(static_cast<char>(byte));
                i += 2;
                continue;
            }
        }
        out.append(c);
    }
    return out;
}

QString decodeText(const ContentLine& line, QByteArray raw)
{
    if (line.isQuotedPrintable())
        raw = decodeQuotedPrintable(raw);
    const QList<QByteArray> charsets = line.paramValues("CHARSET");
    const QByteArray charset = charsets.isEmpty() ? QByteArray("UTF-8") : charsets.first();
    if (charset.compare("UTF-8", Qt::CaseInsensitive) != 0) {
        // An unknown charset name, or bytes that do not fit the declared one, falls through to the
        // UTF-8 attempt below.
        QStringDecoder decoder(charset.constData());
        if (decoder.isValid()) {
            // The decoder works lazily: conversion to QString does the decoding, so it must happen
            // before hasError() is asked.
            const QString text = decoder(raw);
            if (!decoder.hasError())
                return text;
        }
    }
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(raw);
    // Old exports often write Latin-1 without saying so.
    return utf8.hasError() ? QString::fromLatin1(raw) : text;
}

// Backslash escapes of text values; `split` separates structured values (N) at unescaped semicolons.
QStringList unescapeComponents(const QString& text, bool split)
{
    // Unescaping and splitting share one pass, because afterwards an escaped semicolon would look
    // like a separator: "Doe\;Smith;Ann" gives "Doe;Smith" and "Ann". Without `split` the list has
    // exactly one element, which callers take with first().
    QStringList parts;
    QString current;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\\') && i + 1 < text.size()) {
            const QChar next = text[++i];
            current.append(next == QLatin1Char('n') || next == QLatin1Char('N') ? QChar(QLatin1Char('\n')) : next);
        } else if (split && c == QLatin1Char(';')) {
            parts.append(current);
            current.clear();
        } else {
            current.append(c);
        }
    }
    parts.append(current);
    return parts;
}

// Composes accents, so "e" followed by U+0301 becomes the single character U+00E9 and both
// spellings of a name compare equal.
QString nfc(const QString& text)
{
    return text.normalized(QString::NormalizationForm_C);
}

// The label a TEL line carries: its group's X-ABLabel first, else the telling one of its types.
std::optional<QString> phoneLabel(const ContentLine& line, const QHash<QByteArray, QString>& groupLabels)
{
    if (!line.group.isEmpty()) {
        const auto it = groupLabels.constFind(line.group);
        if (it != groupLabels.cend() && !it->isEmpty()) {
            const QString label = *it;
            // Address-book exports write the well-known labels in a marked form.
            if (label == kPhoneLabelMobile || label == kPhoneLabelMain || label == kPhoneLabelIPhone)
                return label;
            // Each marker is four characters long: "_$!<Home>!$_" has 12, so mid(4, 4) leaves
            // "Home", returned as "home" to match the lower-case types below.
            if (label.startsWith(QLatin1String("_$!<")) && label.endsWith(QLatin1String(">!$_")))
                return label.mid(4, label.size() - 8).toLower();
            return label;
        }
    }
    // The order decides when a line has several types: one with both IPHONE and CELL gets the
    // iPhone label.
    const QList<QByteArray> types = line.types();
    if (types.contains("iphone"))
        return kPhoneLabelIPhone;
    if (types.contains("cell"))
        return kPhoneLabelMobile;
    if (types.contains("main"))
        return kPhoneLabelMain;
    // The first type that says something about the number wins: "pref,voice,home" gives "home",
    // while "voice" alone gives no label.
    for (const QByteArray& type : types) {
        if (type.isEmpty() || type == "voice" || type == "pref" || type.startsWith("x-") || type == "quoted-printable"
            || type == "base64")
            continue;
        return QString::fromUtf8(type);
    }
    return std::nullopt;
}

// Empty results become nullopt, which lets buildContact try a later PHOTO line.
std::optional<QByteArray> inlinePicture(const ContentLine& line)
{
    QByteArray value = line.value.trimmed();
    if (line.isBase64()) {
        const QByteArray bytes = QByteArray::fromBase64(value);
        return bytes.isEmpty() ? std::nullopt : std::optional<QByteArray>(bytes);
    }
    if (value.size() > 5 && value.left(5).compare("data:", Qt::CaseInsensitive) == 0) {
        const qsizetype comma = value.indexOf(',');
        if (comma < 0)
            return std::nullopt;
        // For "data:image/jpeg;base64,AAEC" the comma is at 22, so the header is the 17 characters
        // "image/jpeg;base64" and the body is "AAEC".
        const QByteArray header = value.mid(5, comma - 5).toLower();
        const QByteArray body = value.mid(comma + 1);
        const QByteArray bytes =
            header.endsWith(";base64") ? QByteArray::fromBase64(body) : QByteArray::fromPercentEncoding(body);
        return bytes.isEmpty() ? std::nullopt : std::optional<QByteArray>(bytes);
    }
    // A link (http:, file:, ...) is never followed.
    return std::nullopt;
}

QString phoneValue(const ContentLine& line)
{
    QString value = decodeText(line, line.value).trimmed();
    if (value.startsWith(QLatin1String("tel:"), Qt::CaseInsensitive)) {
        // A tel: link's parameters (";ext=12") are not part of the number.
        value = value.mid(4);
        // The cut comes before percent-decoding, so an encoded "%3B" is not taken for the start of
        // a parameter. Without a semicolon indexOf gives -1, and left(-1) returns the whole
        // string.
        value = QUrl::fromPercentEncoding(value.left(value.indexOf(QLatin1Char(';'))).toUtf8());
    }
    return unescapeComponents(value, false).first();
}

Contact buildContact(const QList<ContentLine>& lines, const QByteArray& rawCard, const QString& sourceId)
{
    // Labels are collected in a pass of their own because an X-ABLabel line may follow the TEL
    // line it names.
    QHash<QByteArray, QString> groupLabels;
    for (const ContentLine& line : lines) {
        if (line.name == "X-ABLABEL" && !line.group.isEmpty())
            groupLabels.insert(line.group, unescapeComponents(decodeText(line, line.value), false).first().trimmed());
    }
    Contact contact;
    QString uid;
    QString formattedName;
    bool haveName = false;
    // Repeated properties differ: the last UID and FN win, the first N and the first usable PHOTO
    // win, and every TEL is kept in file order.
    for (const ContentLine& line : lines) {
        if (line.name == "UID") {
            uid = decodeText(line, line.value).trimmed();
        } else if (line.name == "N" && !haveName) {
            const QStringList parts = unescapeComponents(decodeText(line, line.value), true);
            // value() returns an empty string for a missing component, so "N:Doe" without
            // semicolons is accepted.
            contact.familyName = nfc(parts.value(0));
            contact.givenName = nfc(parts.value(1));
            haveName = true;
        } else if (line.name == "FN") {
            formattedName = nfc(unescapeComponents(decodeText(line, line.value), false).first());
        } else if (line.name == "TEL") {
            contact.phoneNumbers.append({phoneLabel(line, groupLabels), phoneValue(line)});
        } else if (line.name == "PHOTO" && !contact.imageData) {
            contact.imageData = inlinePicture(line);
        }
    }
    // A card with only a formatted name (an organisation, a version 4.0 card without N) shows under it.
    if (contact.givenName.trimmed().isEmpty() && contact.familyName.trimmed().isEmpty())
        contact.givenName = formattedName;
    contact.thumbnailImageData = contact.imageData;
    if (!uid.isEmpty()) {
        contact.identifier = uid;
    } else {
        QCryptographicHash hash(QCryptographicHash::Sha1);
        hash.addData(sourceId.toUtf8());
        // The zero byte separates path from card, so the same characters divided differently
        // between the two do not hash alike. Its length is explicit because a plain "\0" literal
        // would count as empty.
        hash.addData(QByteArrayView("\0", 1));
        hash.addData(rawCard);
        contact.identifier = QStringLiteral("vcard-") + QString::fromLatin1(hash.result().toHex().left(32));
    }
    return contact;
}

// Physical lines joined into logical ones: a line starting with a space or tab continues the one
// before; a quoted-printable value ending in "=" continues on the next line.
QList<QByteArray> logicalLines(const QByteArray& bytes)
{
    QList<QByteArray> lines;
    bool softBreak = false;
    for (QByteArray raw : bytes.split('\n')) {
        if (raw.endsWith('\r'))
            raw.chop(1);
        // Tested before folding, since a space that opens the next line of a quoted-printable
        // value is content and must stay. The chop removes the "=" of the soft break.
        if (softBreak && !lines.isEmpty()) {
            lines.last().chop(1);
            lines.last().append(raw);
        } else if (!lines.isEmpty() && !raw.isEmpty() && (raw[0] == ' ' || raw[0] == '\t')) {
            lines.last().append(raw.mid(1));
        } else if (!raw.isEmpty()) {
            lines.append(raw);
        } else {
            softBreak = false;
            continue;
        }
        // Checked on the joined line, so soft breaks can chain over many lines. The encoding must
        // be named before the colon; otherwise Base64 padding would swallow the next property.
        const QByteArray& line = lines.last();
        const qsizetype colon = line.indexOf(':');
        softBreak = line.endsWith('=') && colon > 0 && line.left(colon).toUpper().contains("QUOTED-PRINTABLE");
    }
    return lines;
}

} // namespace

QList<Contact> readVCards(const QByteArray& bytes, const QString& sourceId)
{
    QList<Contact> contacts;
    QList<ContentLine> card;
    QByteArray rawCard;
    // 0 is outside any card, 1 inside one, and higher values inside a card nested in an AGENT
    // property.
    int depth = 0;
    bool damaged = false;
    bool afterAgent = false;
    for (const QByteArray& text : logicalLines(bytes)) {
        const QByteArray upper = text.trimmed().toUpper();
        if (upper == "BEGIN:VCARD") {
            // A card that begins while another is open: the open one was cut short and is dropped,
            // unless the new one is the value of an old AGENT property, which belongs to no one.
            if (depth == 0 || !afterAgent) {
                card.clear();
                rawCard.clear();
                damaged = false;
                depth = 1;
            } else {
                ++depth;
            }
            afterAgent = false;
            continue;
        }
        // Holds for just the next logical line, so only a BEGIN directly after AGENT counts as
        // nested.
        afterAgent = upper.startsWith("AGENT") && depth == 1;
        if (depth == 0)
            continue;
        if (upper == "END:VCARD") {
            // The depth drops even for a damaged card, so the nesting count stays right for the
            // cards after it.
            if (--depth == 0 && !damaged)
                contacts.append(buildContact(card, rawCard, sourceId));
            continue;
        }
        // Lines of a nested card are left out, so its name and numbers do not reach the outer
        // contact, its size or its hash.
        if (depth > 1 || damaged)
            continue;
        // The identifier hash uses this unfolded text, so folding a card at other columns does not
        // change its identifier.
        rawCard.append(text).append('\n');
        if (rawCard.size() > kMaxCardBytes) {
            damaged = true;
            continue;
        }
        if (std::optional<ContentLine> line = parseContentLine(text))
            card.append(std::move(*line));
    }
    // A card still open at the end of the file was cut short: it is left out.
    return contacts;
}

} // namespace tessarine::platform
