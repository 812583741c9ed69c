#pragma once

#include <QJsonObject>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>

#include <optional>

namespace tessarine::settings {

// A named, ordered list of the widget ids the strip shows while the group is active.
struct FocusGroup {
    QString id;
    QString name;
    QStringList widgetIds;

    // Exactly the members "id", "name" and "widgetIds".
    QJsonObject toJson() const;
    // Needs all three members with their types (other members are ignored); anything else is none.
    static std::optional<FocusGroup> fromJson(const QJsonObject& object);

    friend bool operator==(const FocusGroup&, const FocusGroup&) = default;
};

// A JSON array of groups; one bad group fails the whole array.
std::optional<QList<FocusGroup>> decodeFocusGroups(const QByteArray& data);
QByteArray encodeFocusGroups(const QList<FocusGroup>& groups);

} // namespace tessarine::settings

Q_DECLARE_METATYPE(tessarine::settings::FocusGroup)
