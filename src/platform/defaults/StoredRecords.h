#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

namespace tessarine::platform {

class UserDefaults;

// Stored lists of records ("tessarine_todos", "tessarine_quicknotes", ...) keep the original platform's
// default JSON coding: ids as 36-character upper-case UUID text, dates as seconds since
// 2001-01-01 00:00:00 UTC (a double), bytes as padded standard Base64, absent optionals left out.
// Reading is strict: a missing required member, a wrong kind, a bad UUID or bad Base64 in any element
// makes the whole list unreadable. Unknown members are ignored and null counts as absent.

QString uuidText(const QUuid& id);
// Only the hyphenated 8-4-4-4-12 form, in either case.
std::optional<QUuid> uuidFromText(const QString& text);

double referenceSeconds(const QDateTime& date);
QDateTime dateFromReferenceSeconds(double seconds);

// Reads the members of one JSON object; the first failure sticks, and later reads return defaults.
class RecordReader {
public:
    explicit RecordReader(const QJsonObject& object) : m_object(object) {}

    bool ok() const { return m_ok; }

    QString requiredString(const QString& key);
    bool requiredBool(const QString& key);
    double requiredNumber(const QString& key);
    QUuid requiredUuid(const QString& key);
    QDateTime requiredDate(const QString& key);
    std::optional<QString> optionalString(const QString& key);
    std::optional<QByteArray> optionalData(const QString& key);

private:
    // The member when present and not null; a missing required member fails the reader.
    std::optional<QJsonValue> member(const QString& key, bool required);
    void fail() { m_ok = false; }

    const QJsonObject& m_object;
    bool m_ok = true;
};

// The array of a stored list, when the text is a JSON array whose elements are all objects.
std::optional<QJsonArray> recordArray(const QByteArray& json);
QByteArray encodeRecordArray(const QJsonArray& array);

// One record's fields in the order its file format writes them (a JSON object sorts its keys, which
// readers of ours accept but other programs reading the same file may not).
using OrderedRecord = QList<std::pair<QString, QJsonValue>>;
// A compact JSON array of records, each record's fields in the order given.
QByteArray encodeOrderedRecordArray(const QList<OrderedRecord>& records);

// Decodes a JSON array of records; none when the text is not an array of objects or any element fails.
template <typename Record>
std::optional<QList<Record>> decodeRecordList(const QByteArray& json,
                                              const std::function<std::optional<Record>(const QJsonObject&)>& decode)
{
    const std::optional<QJsonArray> array = recordArray(json);
    if (!array)
        return std::nullopt;
    QList<Record> records;
    records.reserve(array->size());
    for (const QJsonValue& element : *array) {
        std::optional<Record> record = decode(element.toObject());
        if (!record)
            return std::nullopt;
        records.append(std::move(*record));
    }
    return records;
}

// A stored collection the program could not read is shown empty (or as its defaults) but never
// silently lost: before the first write over it, its raw value is copied once to "<key>.unreadable"
// and a warning is logged. One keeper may watch several keys; the one-key form names its key once.
class UnreadableValueKeeper {
public:
    explicit UnreadableValueKeeper(UserDefaults& defaults, QString key = QString())
        : m_defaults(defaults), m_key(std::move(key))
    {
    }

    // Called when loading found a value under the key that does not decode.
    void markUnreadable() { markUnreadable(m_key); }
    void markUnreadable(const QString& key);
    bool isUnreadable() const { return isUnreadable(m_key); }
    bool isUnreadable(const QString& key) const { return m_keys.contains(key); }
    // Called before every write of the key.
    void keepAsideBeforeWrite() { keepAsideBeforeWrite(m_key); }
    void keepAsideBeforeWrite(const QString& key);

private:
    UserDefaults& m_defaults;
    QString m_key;
    QSet<QString> m_keys;
};

} // namespace tessarine::platform
