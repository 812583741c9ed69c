/*
 * Turns focus groups into JSON and back, one object per group and an array for the list. Reading
 * is strict: decodeFocusGroups parses the bytes, hands each element to FocusGroup::fromJson, and
 * gives up at the first failure on either level, so a caller gets the complete list or none. An
 * empty array is a readable, empty list, which callers can tell apart from none.
 */
#include "settings/FocusGroup.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace tessarine::settings {

QJsonObject FocusGroup::toJson() const
{
    return QJsonObject{
        {QStringLiteral("id"), id},
        {QStringLiteral("name"), name},
        {QStringLiteral("widgetIds"), QJsonArray::fromStringList(widgetIds)},
    };
}

std::optional<FocusGroup> FocusGroup::fromJson(const QJsonObject& object)
{
    const QJsonValue id = object.value(QStringLiteral("id"));
    const QJsonValue name = object.value(QStringLiteral("name"));
    const QJsonValue widgetIds = object.value(QStringLiteral("widgetIds"));
    // A missing member reads as an undefined value, which is neither string nor array, so absence
    // and a wrong type fail the same test.
    if (!id.isString() || !name.isString() || !widgetIds.isArray())
        return std::nullopt;
    FocusGroup group{id.toString(), name.toString(), {}};
    for (const QJsonValue& widgetId : widgetIds.toArray()) {
        if (!widgetId.isString())
            return std::nullopt;
        group.widgetIds.append(widgetId.toString());
    }
    return group;
}

std::optional<QList<FocusGroup>> decodeFocusGroups(const QByteArray& data)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    QList<FocusGroup> groups;
    for (const QJsonValue& value : document.array()) {
        if (!value.isObject())
            return std::nullopt;
        std::optional<FocusGroup> group = FocusGroup::fromJson(value.toObject());
        if (!group)
            return std::nullopt;
        groups.append(std::move(*group));
    }
    return groups;
}

QByteArray encodeFocusGroups(const QList<FocusGroup>& groups)
{
    QJsonArray array;
    for (const FocusGroup& group : groups)
        array.append(group.toJson());
    // No groups give "[]", which decodes to an empty list again.
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

} // namespace tessarine::settings
