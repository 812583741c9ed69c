#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QUuid>

#include <optional>

namespace tessarine::widgets::launcher {

// One favourite application: its desktop entry file stands where an application bundle would.
struct FavouriteApp {
    QUuid id;
    QString path;
    QDateTime addedAt;
    std::optional<QString> customIconPath;

    bool operator==(const FavouriteApp&) const = default;

    // The canonical upper-case form of the id ("8-4-4-4-12" hexadecimal digits), as stored and as
    // icon files are named.
    QString idString() const;
    // The file name without its extension ("org.gnome.Nautilus").
    QString fileBaseName() const;

    // The stored form: {"id","path","addedAt","customIconPath"?}, the date in seconds since
    // 2001-01-01 00:00:00 UTC with its fraction.
    QJsonObject toJson() const;
    // None when "id", "path" or "addedAt" is missing or of the wrong type; other members are ignored.
    static std::optional<FavouriteApp> fromJson(const QJsonObject& object);
};

using FavouriteList = QList<FavouriteApp>;
using FavouritesByGroup = QMap<QString, FavouriteList>;

// Seconds between the Unix epoch and 2001-01-01 00:00:00 UTC, the reference date of the stored form.
inline constexpr double kReferenceDateOffset = 978307200.0;
double secondsSinceReferenceDate(const QDateTime& date);
QDateTime dateFromReferenceSeconds(double seconds);

// The stored texts: compact JSON of an array of favourites, or of an object of such arrays.
QByteArray encodeFavourites(const FavouriteList& list);
QByteArray encodeFavouritesByGroup(const FavouritesByGroup& map);
// None when the text is not JSON of that shape, or any entry lacks a required member: one bad entry
// makes the whole value unreadable.
std::optional<FavouriteList> decodeFavourites(const QByteArray& data);
std::optional<FavouritesByGroup> decodeFavouritesByGroup(const QByteArray& data);

} // namespace tessarine::widgets::launcher
