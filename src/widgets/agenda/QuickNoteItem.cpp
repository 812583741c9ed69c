/*
 * Turns quick notes into JSON records and back, and gives the text to show for a note. Encoding
 * goes through toJson() and decoding through fromJson(), so the two must agree on the keys and on
 * how a date is written.
 */
#include "widgets/agenda/QuickNoteItem.h"

#include "platform/defaults/StoredRecords.h"
#include "platform/words/TextUnits.h"

#include <QJsonArray>

namespace tessarine::widgets::agenda {

using namespace platform;

QString QuickNoteItem::displayText() const
{
    // Only the returned copy is trimmed; the note's own text keeps its white space.
    const QString trimmed = trimmedWhitespaceAndNewlines(text);
    return trimmed.isEmpty() ? QStringLiteral("(empty)") : trimmed;
}

QJsonObject QuickNoteItem::toJson() const
{
    return QJsonObject{
        {QStringLiteral("id"), uuidText(id)},
        {QStringLiteral("text"), text},
        {QStringLiteral("createdAt"), referenceSeconds(createdAt)},
    };
}

std::optional<QuickNoteItem> QuickNoteItem::fromJson(const QJsonObject& object)
{
    RecordReader reader(object);
    QuickNoteItem note;
    note.id = reader.requiredUuid(QStringLiteral("id"));
    note.text = reader.requiredString(QStringLiteral("text"));
    note.createdAt = reader.requiredDate(QStringLiteral("createdAt"));
    // One check after the three reads covers them all, so a partly filled note is never returned.
    if (!reader.ok())
        return std::nullopt;
    return note;
}

QByteArray encodeQuickNotes(const QList<QuickNoteItem>& notes)
{
    QJsonArray array;
    for (const QuickNoteItem& note : notes)
        array.append(note.toJson());
    return encodeRecordArray(array);
}

std::optional<QList<QuickNoteItem>> decodeQuickNotes(const QByteArray& json)
{
    return decodeRecordList<QuickNoteItem>(json, &QuickNoteItem::fromJson);
}

} // namespace tessarine::widgets::agenda
