#pragma once

#include "platform/workspace/RunningApplications.h"

#include <QByteArray>
#include <QIcon>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

namespace tessarine::platform {
class Workspace;
}

namespace tessarine::widgets::quickactions {

// What running an action does: post a key combination, click a menu item, start a shell command.
enum class QuickActionType { keyboardShortcut, menuCommand, shellCommand };

inline const QList<QuickActionType> kAllQuickActionTypes{QuickActionType::keyboardShortcut,
                                                         QuickActionType::menuCommand, QuickActionType::shellCommand};
QString rawValue(QuickActionType type);
std::optional<QuickActionType> quickActionTypeFromRaw(const QString& raw);

// One action button of a configured application. Every action carries every field whatever its type;
// only its own type's fields are used when it runs. `keyCode` is the original platform's virtual key
// code (the stored form keeps it; the key layer maps it to this desktop's keys).
struct QuickActionShortcut {
    QUuid id;
    QString title;
    QString icon;
    QuickActionType type = QuickActionType::keyboardShortcut;
    quint16 keyCode = 0;
    bool command = false;
    bool shift = false;
    bool option = false;
    bool control = false;
    QString menuPath;
    QString shellCommand;

    bool operator==(const QuickActionShortcut&) const = default;

    // A fresh action as the store adds it: "New Action", symbol "command", the A key.
    static QuickActionShortcut makeNew();

    // The key combination: ⌘⇧⌥⌃ in that order, then the key's name ("⌘⇧s").
    QString displayText() const;
    // One line describing the action by its type.
    QString detailText() const;

    // Single-character names of the letter, digit and punctuation keys.
    static std::optional<QString> keyCodeName(quint16 keyCode);
    // Names of the other keys; "Key" for a code nobody named.
    static QString specialKeyName(quint16 keyCode);

    // All eleven members are always written.
    QJsonObject toJson() const;
    // None when "id", "title" or "icon" is missing or mistyped; the other members read leniently.
    static std::optional<QuickActionShortcut> fromJson(const QJsonObject& object);
};

// A configured application: its desktop entry file stands where an application bundle would, and
// the entry's id where a bundle identifier would.
struct QuickActionApp {
    QUuid id;
    std::optional<QString> bundleIdentifier;
    QString appPath;
    QString name;
    std::optional<QString> customIconPath;
    QList<QuickActionShortcut> shortcuts;

    bool operator==(const QuickActionApp&) const = default;

    // The upper-case form of the id, as stored and as its icon file is named.
    QString idString() const;

    // The custom picture when it loads, else the application's own icon.
    QIcon iconImage(const platform::Workspace& workspace) const;
    // Whether the running program is this application: by desktop id, else by its entry file's
    // cleaned path.
    bool matches(const platform::RunningApplication& running) const;

    QJsonObject toJson() const;
    static std::optional<QuickActionApp> fromJson(const QJsonObject& object);
};

using QuickActionAppList = QList<QuickActionApp>;

// The stored text: compact JSON of the array of applications.
QByteArray encodeQuickActionApps(const QuickActionAppList& apps);
// None when the text is no JSON array of applications, or any entry lacks a required member.
std::optional<QuickActionAppList> decodeQuickActionApps(const QByteArray& data);

// A menu path split at ">": empty pieces dropped, each piece trimmed of spaces and tabs (a piece of
// only spaces stays, empty).
QStringList menuPathComponents(const QString& menuPath);

} // namespace tessarine::widgets::quickactions
