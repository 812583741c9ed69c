/*
 * Converts between stored JSON text and typed values, and sets aside stored values that could not
 * be decoded. A list is first checked as a whole by `recordArray`; then a `RecordReader` over each
 * object pulls out members, all funnelled through `member`. Failures are not thrown but gathered
 * in the reader's `m_ok`, so a decoder can read every field and test `ok()` once before using the
 * results. The reader only refers to its object, which must outlive it.
 */
#include "platform/defaults/StoredRecords.h"

#include "platform/defaults/UserDefaults.h"
#include "platform/log/LogCategories.h"

#include <QJsonDocument>
#include <QRegularExpression>

#include <cmath>

namespace tessarine::platform {

namespace {

// 2001-01-01 00:00:00 UTC in seconds since 1970.
constexpr qint64 kReferenceEpochSeconds = 978307200;

} // namespace

QString uuidText(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

std::optional<QUuid> uuidFromText(const QString& text)
{
    // The pattern is needed because `QUuid::fromString` by itself also takes other spellings, such
    // as the form in braces.
    static const QRegularExpression pattern(
        QStringLiteral("^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$"));
    if (!pattern.match(text).hasMatch())
        return std::nullopt;
    return QUuid::fromString(text);
}

double referenceSeconds(const QDateTime& date)
{
    // The subtraction is done in whole milliseconds, so 1.5 s after the reference date gives
    // 978307201500 - 978307200000 = 1500, then 1.5.
    return static_cast<double>(date.toMSecsSinceEpoch() - kReferenceEpochSeconds * 1000) / 1000.0;
}

QDateTime dateFromReferenceSeconds(double seconds)
{
    // Rounding comes before the cast, which truncates: a product just below a whole millisecond
    // would otherwise lose one.
    const double ms = std::round(seconds * 1000.0) + static_cast<double>(kReferenceEpochSeconds) * 1000.0;
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(ms), Qt::UTC).toLocalTime();
}

std::optional<QJsonValue> RecordReader::member(const QString& key, bool required)
{
    if (!m_ok)
        return std::nullopt;
    const QJsonValue value = m_object.value(key);
    if (value.isUndefined() || value.isNull()) {
        if (required)
            fail();
        return std::nullopt;
    }
    return value;
}

QString RecordReader::requiredString(const QString& key)
{
    // With `required` true, an empty result means the reader has failed, now or earlier, so the
    // value returned below is only a placeholder.
    const auto value = member(key, true);
    if (!value)
        return {};
    if (!value->isString()) {
        fail();
        return {};
    }
    return value->toString();
}

bool RecordReader::requiredBool(const QString& key)
{
    const auto value = member(key, true);
    if (!value)
        return false;
    if (!value->isBool()) {
        fail();
        return false;
    }
    return value->toBool();
}

double RecordReader::requiredNumber(const QString& key)
{
    const auto value = member(key, true);
    if (!value)
        return 0;
    if (!value->isDouble() || !std::isfinite(value->toDouble())) {
        fail();
        return 0;
    }
    return value->toDouble();
}

QUuid RecordReader::requiredUuid(const QString& key)
{
    const QString text = requiredString(key);
    // Tests the reader, not the text: a present but empty string gets past here and fails the
    // pattern instead.
    if (!m_ok)
        return {};
    const std::optional<QUuid> id = uuidFromText(text);
    if (!id) {
        fail();
        return {};
    }
    return *id;
}

QDateTime RecordReader::requiredDate(const QString& key)
{
    const double seconds = requiredNumber(key);
    // Without the check, a failed read's 0 would turn into a plausible date, the start of 2001.
    return m_ok ? dateFromReferenceSeconds(seconds) : QDateTime();
}

std::optional<QString> RecordReader::optionalString(const QString& key)
{
    // None comes back both for an absent member and for one of the wrong kind; only `ok()` tells
    // them apart.
    const auto value = member(key, false);
    if (!value)
        return std::nullopt;
    if (!value->isString()) {
        fail();
        return std::nullopt;
    }
    return value->toString();
}

std::optional<QByteArray> RecordReader::optionalData(const QString& key)
{
    const auto text = optionalString(key);
    if (!text)
        return std::nullopt;
    const QByteArray encoded = text->toLatin1();
    auto decoded =
        QByteArray::fromBase64Encoding(encoded, QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    // The length test demands padding: "QUI=" decodes to "AB", while "QUI" is refused. The
    // comparison catches characters outside Latin-1, which `toLatin1` replaces.
    if (encoded.size() % 4 != 0 || QString::fromLatin1(encoded) != *text || !decoded) {
        fail();
        return std::nullopt;
    }
    return *decoded;
}

std::optional<QJsonArray> recordArray(const QByteArray& json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    const QJsonArray array = document.array();
    for (const QJsonValue& element : array) {
        // `decodeRecordList` relies on this, since `toObject()` would quietly turn a number or
        // string into an empty object. An empty array passes as an empty list.
        if (!element.isObject())
            return std::nullopt;
    }
    return array;
}

QByteArray encodeRecordArray(const QJsonArray& array)
{
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

namespace {

// One JSON value as compact text, escaped and formatted exactly as the document writer does.
QByteArray compactJsonValue(const QJsonValue& value)
{
    // A document's root must be an array or object, so a lone value is wrapped and the brackets
    // cut off: ["a"] is 5 bytes, and the middle 3 are "a" with its quotes.
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return wrapped.mid(1, wrapped.size() - 2);
}

} // namespace

QByteArray encodeOrderedRecordArray(const QList<OrderedRecord>& records)
{
    QByteArray out("[");
    for (qsizetype r = 0; r < records.size(); ++r) {
        if (r > 0)
            out += ',';
        out += '{';
        const OrderedRecord& record = records.at(r);
        for (qsizetype f = 0; f < record.size(); ++f) {
            if (f > 0)
                out += ',';
            // Names take the same path as values, so they are quoted and escaped too. An object
            // nested in a value still has its keys sorted.
            out += compactJsonValue(record.at(f).first) + ':' + compactJsonValue(record.at(f).second);
        }
        out += '}';
    }
    out += ']';
    return out;
}

void UnreadableValueKeeper::markUnreadable(const QString& key)
{
    if (!m_keys.contains(key))
        qCWarning(lcPreferences) << "Stored value under" << key << "is unreadable; starting without it";
    m_keys.insert(key);
}

void UnreadableValueKeeper::keepAsideBeforeWrite(const QString& key)
{
    // Clearing the mark makes the copy happen once; otherwise the next write would replace it with
    // the new, readable value.
    if (!m_keys.remove(key))
        return;
    // Must run while the old value is still stored, and reads it unconverted so the copy keeps its
    // kind.
    const QVariant raw = m_defaults.object(key);
    if (!raw.isValid())
        return;
    const QString asideKey = key + QStringLiteral(".unreadable");
    m_defaults.setObject(asideKey, raw);
    qCWarning(lcPreferences) << "Unreadable value under" << key << "kept under" << asideKey;
}

} // namespace tessarine::platform
