/*
 * Converts favourites to and from compact JSON, either as one list or as a map of lists by key.
 * Decoding checks the outer shape, then hands each array to listFromJson, which reads its elements
 * through FavouriteApp::fromJson. A failure at any level travels up as nullopt, so a caller gets
 * the whole value or nothing.
 */
#include "widgets/launcher/FavouriteApp.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimeZone>

#include <cmath>

namespace tessarine::widgets::launcher {

namespace {

// An empty array gives an empty list, which a caller can tell apart from the nullopt of a
// malformed one.
std::optional<FavouriteList> listFromJson(const QJsonValue& value)
{
    if (!value.isArray())
        return std::nullopt;
    FavouriteList list;
    for (const QJsonValue& element : value.toArray()) {
        if (!element.isObject())
            return std::nullopt;
        auto app = FavouriteApp::fromJson(element.toObject());
        if (!app)
            return std::nullopt;
        list.append(*app);
    }
    return list;
}

QJsonArray listToJson(const FavouriteList& list)
{
    QJsonArray array;
    for (const FavouriteApp& app : list)
        array.append(app.toJson());
    return array;
}

} // namespace

double secondsSinceReferenceDate(const QDateTime& date)
{
    // A date 978307201500 ms after the Unix epoch becomes 978307201.5 - 978307200 = 1.5.
    return static_cast<double>(date.toMSecsSinceEpoch()) / 1000.0 - kReferenceDateOffset;
}

QDateTime dateFromReferenceSeconds(double seconds)
{
    // Rounded, not truncated, because the product may land just below a whole millisecond and
    // would then lose one on the way back: 1.5 has to give 978307201500 ms.
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::llround((seconds + kReferenceDateOffset) * 1000.0)),
                                          Qt::UTC);
}

QString FavouriteApp::idString() const
{
    // QUuid writes its digits in lower case, hence the conversion.
    return id.toString(QUuid::WithoutBraces).toUpper();
}

QString FavouriteApp::fileBaseName() const
{
    // Only the last extension is cut, so "org.gnome.Nautilus.desktop" keeps its inner dots;
    // baseName() would stop at "org".
    return QFileInfo(path).completeBaseName();
}

QJsonObject FavouriteApp::toJson() const
{
    QJsonObject object;
    object.insert(QStringLiteral("id"), idString());
    object.insert(QStringLiteral("path"), path);
    object.insert(QStringLiteral("addedAt"), secondsSinceReferenceDate(addedAt));
    // The key is left out when there is no custom icon; fromJson reads a missing key as none.
    if (customIconPath)
        object.insert(QStringLiteral("customIconPath"), *customIconPath);
    return object;
}

std::optional<FavouriteApp> FavouriteApp::fromJson(const QJsonObject& object)
{
    const QJsonValue id = object.value(QStringLiteral("id"));
    const QJsonValue path = object.value(QStringLiteral("path"));
    const QJsonValue addedAt = object.value(QStringLiteral("addedAt"));
    if (!id.isString() || !path.isString() || !addedAt.isDouble())
        return std::nullopt;
    // Text that does not parse gives a null id, and the form in braces parses but is 38 characters
    // long, so the test below turns both away.
    const QUuid uuid = QUuid::fromString(id.toString());
    // Only the canonical 36-character form (either case) reads as an id.
    if (uuid.isNull() || id.toString().size() != 36)
        return std::nullopt;
    FavouriteApp app;
    app.id = uuid;
    app.path = path.toString();
    app.addedAt = dateFromReferenceSeconds(addedAt.toDouble());
    // Three cases: a string is kept, a missing or null member means no custom icon, and any other
    // type rejects the entry.
    const QJsonValue icon = object.value(QStringLiteral("customIconPath"));
    if (icon.isString())
        app.customIconPath = icon.toString();
    else if (!icon.isUndefined() && !icon.isNull())
        return std::nullopt;
    return app;
}

QByteArray encodeFavourites(const FavouriteList& list)
{
    return QJsonDocument(listToJson(list)).toJson(QJsonDocument::Compact);
}

QByteArray encodeFavouritesByGroup(const FavouritesByGroup& map)
{
    QJsonObject object;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        object.insert(it.key(), listToJson(it.value()));
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<FavouriteList> decodeFavourites(const QByteArray& data)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    // Empty data counts as a parse error and gives nullopt, while "[]" gives an empty list.
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    return listFromJson(document.array());
}

std::optional<FavouritesByGroup> decodeFavouritesByGroup(const QByteArray& data)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    FavouritesByGroup map;
    // Held in a variable because document.object() returns a new object at each call, and begin()
    // and end() must come from the same one.
    const QJsonObject object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        auto list = listFromJson(it.value());
        if (!list)
            return std::nullopt;
        map.insert(it.key(), *list);
    }
    return map;
}

} // namespace tessarine::widgets::launcher
