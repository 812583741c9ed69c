/*
 * Turns local tasks into JSON records and back, one at a time or as a whole list; the list
 * functions rely on the item's own toJson and fromJson.
 */
#include "widgets/agenda/TodoItem.h"

#include "platform/defaults/StoredRecords.h"

#include <QJsonArray>

namespace tessarine::widgets::agenda {

using namespace platform;

// Due date, repeat flags and the other members are left out, so they come back with their
// defaults.
QJsonObject TodoItem::toJson() const
{
    return QJsonObject{
        {QStringLiteral("id"), uuidText(id)},
        {QStringLiteral("title"), title},
        {QStringLiteral("isCompleted"), isCompleted},
        {QStringLiteral("createdAt"), referenceSeconds(createdAt)},
    };
}

std::optional<TodoItem> TodoItem::fromJson(const QJsonObject& object)
{
    RecordReader reader(object);
    TodoItem item;
    item.id = reader.requiredUuid(QStringLiteral("id"));
    item.title = reader.requiredString(QStringLiteral("title"));
    item.isCompleted = reader.requiredBool(QStringLiteral("isCompleted"));
    item.createdAt = reader.requiredDate(QStringLiteral("createdAt"));
    // Checked once after all four reads, so the half-filled item is dropped if a member could not
    // be read.
    if (!reader.ok())
        return std::nullopt;
    return item;
}

QByteArray encodeTodoItems(const QList<TodoItem>& items)
{
    QJsonArray array;
    for (const TodoItem& item : items)
        array.append(item.toJson());
    return encodeRecordArray(array);
}

std::optional<QList<TodoItem>> decodeTodoItems(const QByteArray& json)
{
    return decodeRecordList<TodoItem>(json, &TodoItem::fromJson);
}

} // namespace tessarine::widgets::agenda
