/*
 * Converts configured applications and their actions to and from JSON, and derives the short texts
 * that describe an action. Encoding goes from the list through each application to its actions,
 * and decoding follows the same path back. Decoding is strict about structure, ids and names: one
 * bad record makes the whole list unreadable instead of silently shortening it. It is lenient
 * about an action's remaining settings, which fall back to defaults. The key names and JSON member
 * names are fixed tables that both directions or several texts share, so a change to one side has
 * to be matched on the other.
 */
#include "widgets/quickactions/QuickActionRecords.h"

#include "platform/words/TextUnits.h"
#include "platform/workspace/Workspace.h"
#include "strip/PictureCache.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPixmap>

namespace tessarine::widgets::quickactions {

namespace {

// QUuid::fromString gives the null id for malformed text, so null alone doesn't prove an error.
// "abc" is refused, while the null id spelled out in zeros without braces is accepted as a real
// value.
std::optional<QUuid> uuidFrom(const QJsonValue& value)
{
    if (!value.isString())
        return std::nullopt;
    const QUuid id = QUuid::fromString(value.toString());
    if (id.isNull() && value.toString() != QUuid().toString(QUuid::WithoutBraces))
        return std::nullopt;
    return id;
}

// A member that may be missing or null (absent), else must be a string. False for another kind.
bool readOptionalString(const QJsonObject& object, const QString& key, std::optional<QString>& out)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull()) {
        out.reset();
        return true;
    }
    if (!value.isString())
        return false;
    out = value.toString();
    return true;
}

// QUuid writes lower case, and saved ids are upper case. Reading accepts either, so the case
// doesn't affect a round trip.
QString upperUuid(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

} // namespace

// These strings are the saved form. Renaming one would make actions already stored under it load
// as keyboard shortcuts, the fallback for an unknown type.
QString rawValue(QuickActionType type)
{
    switch (type) {
    case QuickActionType::keyboardShortcut:
        return QStringLiteral("keyboardShortcut");
    case QuickActionType::menuCommand:
        return QStringLiteral("menuCommand");
    case QuickActionType::shellCommand:
        return QStringLiteral("shellCommand");
    }
    return {};
}

std::optional<QuickActionType> quickActionTypeFromRaw(const QString& raw)
{
    // Searching by rawValue keeps one table for both directions. A new type must also be in
    // kAllQuickActionTypes, or it saves but isn't recognised on loading.
    for (QuickActionType type : kAllQuickActionTypes) {
        if (rawValue(type) == raw)
            return type;
    }
    return std::nullopt;
}

QuickActionShortcut QuickActionShortcut::makeNew()
{
    QuickActionShortcut action;
    // A fresh random id keeps this action distinct from others with the same title; the fields not
    // set here keep their declared defaults.
    action.id = QUuid::createUuid();
    action.title = QStringLiteral("New Action");
    action.icon = QStringLiteral("command");
    return action;
}

// Names of the keys that type a character; no value for others, which specialKeyName covers.
std::optional<QString> QuickActionShortcut::keyCodeName(quint16 keyCode)
{
    static const QHash<quint16, QString> kNames = [] {
        // The position in the array is the key code: "a" is 0, "q" is 12, "." is 47. Inserting or
        // removing an entry would shift the name of every later key, so codes without a name hold
        // a nullptr.
        const char* const letters[] = {"a",     "s", "d", "f", "h", "g", "z",  "x", "c", "v", nullptr, "b",
                                       "q",     "w", "e", "r", "y", "t", "1",  "2", "3", "4", "6",     "5",
                                       "=",     "9", "7", "-", "8", "0", "]",  "o", "u", "[", "i",     "p",
                                       nullptr, "l", "j", "'", "k", ";", "\\", ",", "/", "n", "m",     "."};
        QHash<quint16, QString> names;
        for (quint16 code = 0; code < std::size(letters); ++code) {
            if (letters[code])
                names.insert(code, QString::fromLatin1(letters[code]));
        }
        // Added by hand, as 50 lies beyond the array's last code, 47.
        names.insert(50, QStringLiteral("`"));
        return names;
    }();
    const auto it = kNames.constFind(keyCode);
    if (it == kNames.cend())
        return std::nullopt;
    return *it;
}

// Shares no code with keyCodeName, so the order in which the two are asked doesn't matter. A code
// in neither table shows as "Key".
QString QuickActionShortcut::specialKeyName(quint16 keyCode)
{
    static const QHash<quint16, QString> kNames{
        {36, QStringLiteral("\u21B5")},   {48, QStringLiteral("\u21E5")},     {49, QStringLiteral("\u2423")},
        {51, QStringLiteral("\u232B")},   {53, QStringLiteral("\u238B")},     {54, QStringLiteral("\u2318")},
        {55, QStringLiteral("\u2318")},   {56, QStringLiteral("\u21E7")},     {57, QStringLiteral("\u21EA")},
        {58, QStringLiteral("\u2325")},   {59, QStringLiteral("\u2303")},     {96, QStringLiteral("F5")},
        {97, QStringLiteral("F6")},       {98, QStringLiteral("F7")},         {99, QStringLiteral("F3")},
        {100, QStringLiteral("F8")},      {101, QStringLiteral("F9")},        {103, QStringLiteral("F11")},
        {109, QStringLiteral("F10")},     {111, QStringLiteral("F12")},       {115, QStringLiteral("Home")},
        {116, QStringLiteral("Page Up")}, {118, QStringLiteral("F4")},        {119, QStringLiteral("End")},
        {120, QStringLiteral("F2")},      {121, QStringLiteral("Page Down")}, {122, QStringLiteral("F1")},
        {123, QStringLiteral("\u2190")},  {124, QStringLiteral("\u2192")},    {125, QStringLiteral("\u2193")},
        {126, QStringLiteral("\u2191")},
    };
    return kNames.value(keyCode, QStringLiteral("Key"));
}

// Modifiers come in a fixed order whatever order they were set in: command and shift with key code
// 8 give "⌘⇧c".
QString QuickActionShortcut::displayText() const
{
    QString text;
    if (command)
        text += QStringLiteral("\u2318");
    if (shift)
        text += QStringLiteral("\u21E7");
    if (option)
        text += QStringLiteral("\u2325");
    if (control)
        text += QStringLiteral("\u2303");
    return text + keyCodeName(keyCode).value_or(specialKeyName(keyCode));
}

QString QuickActionShortcut::detailText() const
{
    switch (type) {
    case QuickActionType::keyboardShortcut:
        return displayText();
    case QuickActionType::menuCommand:
        return menuPath.isEmpty() ? QStringLiteral("Set menu path") : menuPath;
    case QuickActionType::shellCommand:
        if (shellCommand.isEmpty())
            return QStringLiteral("Set command");
        // Counts what a reader sees as characters, so the cut can't split an emoji or an accented
        // letter. A command of 20 shows whole; one of 21 shows its first 20 and an ellipsis.
        if (platform::graphemeCount(shellCommand) <= 20)
            return shellCommand;
        return platform::graphemePrefix(shellCommand, 20) + QStringLiteral("\u2026");
    }
    return {};
}

// Writes the fields of all three types whatever the current one is, so a menu path or command
// survives saving while the action is set to another type.
QJsonObject QuickActionShortcut::toJson() const
{
    return QJsonObject{
        {QStringLiteral("id"), upperUuid(id)},
        {QStringLiteral("title"), title},
        {QStringLiteral("icon"), icon},
        {QStringLiteral("type"), rawValue(type)},
        {QStringLiteral("keyCode"), int(keyCode)},
        {QStringLiteral("command"), command},
        {QStringLiteral("shift"), shift},
        {QStringLiteral("option"), option},
        {QStringLiteral("control"), control},
        {QStringLiteral("menuPath"), menuPath},
        {QStringLiteral("shellCommand"), shellCommand},
    };
}

// Only the id, title and icon are required. Anything else missing or of the wrong kind falls back
// and the action still loads.
std::optional<QuickActionShortcut> QuickActionShortcut::fromJson(const QJsonObject& object)
{
    const auto id = uuidFrom(object.value(QStringLiteral("id")));
    const QJsonValue title = object.value(QStringLiteral("title"));
    const QJsonValue icon = object.value(QStringLiteral("icon"));
    if (!id || !title.isString() || !icon.isString())
        return std::nullopt;
    QuickActionShortcut action;
    action.id = *id;
    action.title = title.toString();
    action.icon = icon.toString();
    action.type = quickActionTypeFromRaw(object.value(QStringLiteral("type")).toString())
                      .value_or(QuickActionType::keyboardShortcut);
    const QJsonValue keyCode = object.value(QStringLiteral("keyCode"));
    if (keyCode.isDouble()) {
        const double value = keyCode.toDouble();
        // The range is tested first, which keeps both casts within what their types can hold. The
        // last test refuses fractions: 12.5 becomes 12 and no longer matches. A refused value,
        // such as 70000, leaves the default key code.
        if (value >= 0 && value <= 65535 && value == double(qint64(value)))
            action.keyCode = quint16(value);
    }
    // There is no conversion between kinds: a 1 or "true" stored here reads as false.
    action.command = object.value(QStringLiteral("command")).toBool(false);
    action.shift = object.value(QStringLiteral("shift")).toBool(false);
    action.option = object.value(QStringLiteral("option")).toBool(false);
    action.control = object.value(QStringLiteral("control")).toBool(false);
    action.menuPath = object.value(QStringLiteral("menuPath")).toString();
    action.shellCommand = object.value(QStringLiteral("shellCommand")).toString();
    return action;
}

QString QuickActionApp::idString() const
{
    return upperUuid(id);
}

QIcon QuickActionApp::iconImage(const platform::Workspace& workspace) const
{
    // A picture the user picked may be a camera's photo: it is decoded on a worker at the size of an
    // icon, and the application's own icon shows until then or when it cannot be read.
    const QIcon own = strip::applicationIcon(workspace, appPath);
    return customIconPath ? strip::pictureIcon(*customIconPath, own) : own;
}

bool QuickActionApp::matches(const platform::RunningApplication& running) const
{
    return running.isApplication(bundleIdentifier, appPath);
}

QJsonObject QuickActionApp::toJson() const
{
    QJsonArray actions;
    for (const auto& action : shortcuts)
        actions.append(action.toJson());
    QJsonObject object{
        {QStringLiteral("id"), idString()},
        {QStringLiteral("appPath"), appPath},
        {QStringLiteral("name"), name},
        {QStringLiteral("shortcuts"), actions},
    };
    // An absent value is left out instead of being written as an empty string, so loading gives
    // back "none" and not a present but empty id or path.
    if (bundleIdentifier)
        object.insert(QStringLiteral("bundleIdentifier"), *bundleIdentifier);
    if (customIconPath)
        object.insert(QStringLiteral("customIconPath"), *customIconPath);
    return object;
}

// Needs an id, a path, a name and an array of actions, which may be empty. An optional member may
// be missing or null, but one of another kind refuses the application.
std::optional<QuickActionApp> QuickActionApp::fromJson(const QJsonObject& object)
{
    const auto id = uuidFrom(object.value(QStringLiteral("id")));
    const QJsonValue appPath = object.value(QStringLiteral("appPath"));
    const QJsonValue name = object.value(QStringLiteral("name"));
    const QJsonValue shortcuts = object.value(QStringLiteral("shortcuts"));
    if (!id || !appPath.isString() || !name.isString() || !shortcuts.isArray())
        return std::nullopt;
    QuickActionApp app;
    app.id = *id;
    app.appPath = appPath.toString();
    app.name = name.toString();
    if (!readOptionalString(object, QStringLiteral("bundleIdentifier"), app.bundleIdentifier)
        || !readOptionalString(object, QStringLiteral("customIconPath"), app.customIconPath))
        return std::nullopt;
    for (const QJsonValue& value : shortcuts.toArray()) {
        if (!value.isObject())
            return std::nullopt;
        // One unreadable action refuses its application, and through decodeQuickActionApps the
        // whole list. The order of the actions is kept.
        const auto action = QuickActionShortcut::fromJson(value.toObject());
        if (!action)
            return std::nullopt;
        app.shortcuts.append(*action);
    }
    return app;
}

// No applications encode as "[]", which decodes to an empty list and not to a failure.
QByteArray encodeQuickActionApps(const QuickActionAppList& apps)
{
    QJsonArray array;
    for (const auto& app : apps)
        array.append(app.toJson());
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

// All or nothing: no value means the data could not be read, an empty list means nothing is
// configured. Callers must keep the two apart, or saving after a failed read would replace the
// stored data with an empty list.
std::optional<QuickActionAppList> decodeQuickActionApps(const QByteArray& data)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    QuickActionAppList apps;
    for (const QJsonValue& value : document.array()) {
        if (!value.isObject())
            return std::nullopt;
        const auto app = QuickActionApp::fromJson(value.toObject());
        if (!app)
            return std::nullopt;
        apps.append(*app);
    }
    return apps;
}

// "File > Export > PDF" gives "File", "Export" and "PDF". Doubled, leading or trailing separators
// add no component, so "File>>Save" gives two, and an empty path gives an empty list. Spaces
// inside a name are kept.
QStringList menuPathComponents(const QString& menuPath)
{
    QStringList components;
    for (const QString& piece : menuPath.split(QLatin1Char('>'), Qt::SkipEmptyParts))
        components.append(platform::trimmedSpacesAndTabs(piece));
    return components;
}

} // namespace tessarine::widgets::quickactions
