// The action and application records: key texts, descriptions, the stored JSON read leniently and
// strictly, menu paths, and recognising a running program.
#include "QuickActionsFixture.h"

#include "widgets/quickactions/QuickActionRecords.h"

#include <QJsonArray>
#include <QJsonDocument>

using namespace tessarine;
using namespace tessarine::widgets::quickactions;

namespace {

// The flags come in the order displayText() shows them: command, shift, option, control. A call
// such as keys(126, false, false, false, true) therefore sets only control and reads "⌃↑".
QuickActionShortcut keys(quint16 code, bool command = false, bool shift = false, bool option = false,
                         bool control = false)
{
    QuickActionShortcut action = QuickActionShortcut::makeNew();
    action.keyCode = code;
    action.command = command;
    action.shift = shift;
    action.option = option;
    action.control = control;
    return action;
}

// Starts from what toJson() writes for a new action, so every member the reader insists on is
// present and a test can spoil one member at a time.
QJsonObject storedAction()
{
    return QuickActionShortcut::makeNew().toJson();
}

// Holds just the four members an application cannot be read without; bundleIdentifier and
// customIconPath are left out because they are optional. The id is in lower case here while
// toJson() writes upper case, so the reader has to accept both.
QJsonObject storedApp(const QJsonArray& actions = {})
{
    return QJsonObject{{"id", QUuid::createUuid().toString(QUuid::WithoutBraces)},
                       {"appPath", "/usr/share/applications/x.desktop"},
                       {"name", "X"},
                       {"shortcuts", actions}};
}

} // namespace

// The modifier signs come first, then the key's own name. Code 55 with command set gives "⌘⌘": one
// sign from the flag, one from the key itself. A code that has no name, such as 10, 76 or 117,
// falls back to "Key" instead of an empty text.
TEST(QuickActionRecords, displayTextPutsModifiersInFixedOrderBeforeTheKeyName)
{
    struct Case {
        QuickActionShortcut action;
        QString text;
    };
    const QList<Case> cases{
        {keys(1, true, true), QStringLiteral("⌘⇧s")},
        {keys(49), QStringLiteral("␣")},
        {keys(126, false, false, false, true), QStringLiteral("⌃↑")},
        {keys(0, true, true, true, true), QStringLiteral("⌘⇧⌥⌃a")},
        {keys(55, true), QStringLiteral("⌘⌘")},
        {keys(54), QStringLiteral("⌘")},
        {keys(10), QStringLiteral("Key")},
        {keys(76), QStringLiteral("Key")},
        {keys(117), QStringLiteral("Key")},
        {keys(53), QStringLiteral("⎋")},
        {keys(50), QStringLiteral("`")},
        {keys(42), QStringLiteral("\\")},
        {keys(116), QStringLiteral("Page Up")},
        {keys(122, false, false, true), QStringLiteral("⌥F1")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.action.displayText(), c.text) << c.action.keyCode;
}

// Probes codes 0 to 199 and counts those that have a name, so an entry added or dropped in that
// range fails the test even if the remaining names are right. Names must equal their own lower
// case, which digits and punctuation do as well.
TEST(QuickActionRecords, keyNameTableHasItsFortySevenSingleCharacterEntries)
{
    int named = 0;
    for (quint16 code = 0; code < 200; ++code) {
        if (const auto name = QuickActionShortcut::keyCodeName(code)) {
            ++named;
            EXPECT_EQ(name->size(), 1) << code;
            EXPECT_EQ(*name, name->toLower()) << code;
        }
    }
    EXPECT_EQ(named, 47);
    // These codes are outside the single-character table. Code 49 still displays as "␣", so that
    // sign has to come from the special key names.
    for (quint16 code : {10, 36, 48, 49})
        EXPECT_FALSE(QuickActionShortcut::keyCodeName(code)) << code;
}

// One action is changed step by step, so its key and command flag stay set throughout. The type
// alone picks the text: an empty menu path or command gives a prompt and never falls back to "⌘s".
TEST(QuickActionRecords, detailTextDescribesTheActionByItsType)
{
    QuickActionShortcut action = keys(1, true);
    EXPECT_EQ(action.detailText(), QStringLiteral("⌘s"));

    action.type = QuickActionType::menuCommand;
    EXPECT_EQ(action.detailText(), QStringLiteral("Set menu path"));
    action.menuPath = QStringLiteral("File > Export");
    EXPECT_EQ(action.detailText(), QStringLiteral("File > Export"));

    action.type = QuickActionType::shellCommand;
    EXPECT_EQ(action.detailText(), QStringLiteral("Set command"));
    // Exactly 20 characters pass unchanged; the 21-character command below is cut to its first 20
    // plus an ellipsis.
    action.shellCommand = QStringLiteral("12345678901234567890");
    EXPECT_EQ(action.detailText(), QStringLiteral("12345678901234567890"));
    action.shellCommand = QStringLiteral("123456789012345678901");
    EXPECT_EQ(action.detailText(), QStringLiteral("12345678901234567890…"));
    // Counted in characters the user sees: twenty flags and one more stay whole characters.
    action.shellCommand = QString(QStringLiteral("🇫🇷")).repeated(21);
    // One flag is two code points, or four UTF-16 units, and QString counts units. Cutting at 20
    // units would leave five flags, so the limit has to be applied to whole visible characters.
    EXPECT_EQ(action.detailText(), QString(QStringLiteral("🇫🇷")).repeated(20) + QStringLiteral("…"));
}

// The menu path is filled in although the type is shellCommand: members the current type does not
// use are stored too, so they survive a save.
TEST(QuickActionRecords, actionsRoundTripWithAllElevenKeysWritten)
{
    QuickActionShortcut action = keys(1, true, false, true);
    action.title = QStringLiteral("Save \"all\"");
    action.type = QuickActionType::shellCommand;
    action.menuPath = QStringLiteral("File>Save");
    action.shellCommand = QStringLiteral("echo $HOME; ls");
    const QJsonObject json = action.toJson();
    EXPECT_EQ(json.keys().size(), 11);
    EXPECT_EQ(json.value("type").toString(), QStringLiteral("shellCommand"));
    EXPECT_EQ(json.value("id").toString(), action.id.toString(QUuid::WithoutBraces).toUpper());
    // fromJson() returns an optional, and an empty one never equals a value, so a failed read
    // fails here as well.
    EXPECT_EQ(QuickActionShortcut::fromJson(json), action);
}

// Each case spoils one member of an otherwise readable action, which must still be read, with that
// member at its default. For the key code, 65536 is one past what a quint16 holds, 1.5 is not
// whole, and the text "12" is not converted to a number.
TEST(QuickActionRecords, lenientMembersReadAsTheirDefaults)
{
    struct Case {
        const char* key;
        QJsonValue value;
    };
    const QList<Case> cases{
        {"type", "launchRocket"}, {"type", 3},
        {"keyCode", -1},          {"keyCode", 65536},
        {"keyCode", 1.5},         {"keyCode", "12"},
        {"command", "yes"},       {"shift", 1},
        {"menuPath", 12},         {"shellCommand", QJsonValue::Null},
    };
    for (const Case& c : cases) {
        QJsonObject json = storedAction();
        json.insert(c.key, c.value);
        const auto action = QuickActionShortcut::fromJson(json);
        ASSERT_TRUE(action) << c.key;
        const QuickActionShortcut fresh;
        EXPECT_EQ(action->type, fresh.type) << c.key;
        EXPECT_EQ(action->keyCode, 0) << c.key;
        EXPECT_FALSE(action->command || action->shift) << c.key;
        EXPECT_TRUE(action->menuPath.isEmpty() && action->shellCommand.isEmpty()) << c.key;
    }
    // An unknown type keeps the stored key and flags; a missing key code shows the A key.
    QJsonObject json = storedAction();
    json.insert("type", "other");
    json.insert("keyCode", 12);
    json.insert("control", true);
    EXPECT_EQ(QuickActionShortcut::fromJson(json)->displayText(), QStringLiteral("⌃q"));
    json.remove("keyCode");
    EXPECT_EQ(QuickActionShortcut::fromJson(json)->displayText(), QStringLiteral("⌃a"));
}

TEST(QuickActionRecords, aMissingOrMistypedRequiredMemberMakesTheWholeListUnreadable)
{
    // The application under test follows a readable one, so an empty result shows that one bad
    // entry discards the good ones too.
    const auto listWith = [](const QJsonObject& app) {
        return QJsonDocument(QJsonArray{storedApp(QJsonArray{storedAction()}), app}).toJson();
    };
    // Shows that the wrapper itself decodes, so the failures below come from the spoiled member
    // alone.
    ASSERT_TRUE(decodeQuickActionApps(listWith(storedApp())));

    QList<QJsonObject> broken;
    // Unlike the lenient members, these three are required in an action. Their absence has to
    // travel up from the action through its application to the whole list.
    for (const char* key : {"title", "icon", "id"}) {
        QJsonObject action = storedAction();
        action.remove(key);
        broken << storedApp(QJsonArray{action});
    }
    QJsonObject badId = storedAction();
    badId.insert("id", "not-a-uuid");
    broken << storedApp(QJsonArray{badId});
    for (const char* key : {"id", "appPath", "name", "shortcuts"}) {
        QJsonObject app = storedApp();
        app.remove(key);
        broken << app;
    }
    // The identifier may be absent or null, but a value of another type is an error and is not
    // treated as absent.
    QJsonObject numericIdentifier = storedApp();
    numericIdentifier.insert("bundleIdentifier", 5);
    broken << numericIdentifier;
    for (const QJsonObject& app : broken)
        EXPECT_FALSE(decodeQuickActionApps(listWith(app))) << QJsonDocument(app).toJson().constData();

    // Valid JSON is not enough: the top level must be an array and its elements must be objects.
    EXPECT_FALSE(decodeQuickActionApps("{\"not\":\"a list\"}"));
    EXPECT_FALSE(decodeQuickActionApps("[1, 2]"));
    EXPECT_FALSE(decodeQuickActionApps("not json"));
}

TEST(QuickActionRecords, optionalApplicationMembersAreOmittedWhenAbsentAndReadNullAsAbsent)
{
    QuickActionApp app;
    app.id = QUuid::createUuid();
    app.appPath = QStringLiteral("/apps/x.desktop");
    app.name = QStringLiteral("X");
    app.shortcuts = {QuickActionShortcut::makeNew()};
    QJsonObject json = app.toJson();
    EXPECT_FALSE(json.contains("bundleIdentifier"));
    EXPECT_FALSE(json.contains("customIconPath"));
    EXPECT_EQ(QuickActionApp::fromJson(json), app);

    json.insert("bundleIdentifier", QJsonValue::Null);
    json.insert("customIconPath", "/icons/A.png");
    const auto read = QuickActionApp::fromJson(json);
    ASSERT_TRUE(read);
    EXPECT_FALSE(read->bundleIdentifier);
    EXPECT_EQ(read->customIconPath, QStringLiteral("/icons/A.png"));
    // Both applications carry the same id and differ in the custom icon path; the list keeps both,
    // in order.
    const auto list = decodeQuickActionApps(encodeQuickActionApps({app, *read}));
    ASSERT_TRUE(list);
    EXPECT_EQ(list->size(), 2);
    EXPECT_EQ(list->at(1), *read);
}

TEST(QuickActionRecords, menuPathsSplitAtArrowsDroppingEmptyPiecesAndTrimmingSpaces)
{
    const QStringList expected{QStringLiteral("File"), QStringLiteral("Export"), QStringLiteral("PDF")};
    for (const QString& path : {QStringLiteral("File > Export > PDF"), QStringLiteral("File>Export>PDF"),
                                QStringLiteral(">File>>Export >PDF>"), QStringLiteral("\tFile\u00A0> Export>PDF ")})
        EXPECT_EQ(menuPathComponents(path), expected) << path.toStdString();
    // Empty pieces are dropped before trimming, so a piece made only of spaces survives and
    // becomes an empty component. In ">>" the pieces are empty from the start and nothing is left.
    EXPECT_EQ(menuPathComponents(QStringLiteral("File>   >PDF")),
              (QStringList{QStringLiteral("File"), QString(), QStringLiteral("PDF")}));
    EXPECT_EQ(menuPathComponents(QStringLiteral("File")), QStringList{QStringLiteral("File")});
    EXPECT_TRUE(menuPathComponents(QStringLiteral(">>")).isEmpty());
}

// The path is written from the inside out: the last component is the item clicked, the first is
// the menu bar item, and those between are menu items each holding a menu. Backslashes need
// escaping along with quotes: if only the quote were escaped, a name containing \" would become
// \\", which closes the string.
TEST(QuickActionRecords, theMenuReferenceEscapesTheProgramNameLikeEveryComponent)
{
    EXPECT_EQ(
        menuClickReference(QStringLiteral("Editor"), {"File", "Export", "PDF"}),
        QStringLiteral("tell process \"Editor\" click menu item \"PDF\" of menu 1 of menu item \"Export\" of menu 1 "
                       "of menu bar item \"File\" of menu bar 1"));
    // A name ending in a backslash cannot end its string early and carry text of its own.
    EXPECT_EQ(menuClickReference(QStringLiteral("Evil\\\" & do"), {"A\"b", "C\\d"}),
              QStringLiteral("tell process \"Evil\\\\\\\" & do\" click menu item \"C\\\\d\" of menu 1 of menu bar item "
                             "\"A\\\"b\" of menu bar 1"));
}

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class QuickActionMatching : public QuickActionsTest {};

TEST_F(QuickActionMatching, aRunningProgramMatchesByDesktopIdThenByCleanedEntryPath)
{
    const QString path = app(QStringLiteral("org.example.Editor"));
    QuickActionApp configuredApp;
    configuredApp.appPath = path;
    configuredApp.bundleIdentifier = QStringLiteral("org.example.Editor");

    EXPECT_TRUE(configuredApp.matches(running(path)));
    // Differs in both identifier and entry path, so neither way of matching applies.
    platform::RunningApplication other = running(app(QStringLiteral("org.example.Other")));
    EXPECT_FALSE(configuredApp.matches(other));

    // Recorded without an id: only the path counts, however it is written.
    configuredApp.bundleIdentifier.reset();
    // Leaves the folder and enters it again by name, which relies on its being called
    // "applications". Compared as plain text the two paths would differ, so they have to be
    // cleaned first.
    configuredApp.appPath = appsDir + QStringLiteral("/../applications/./org.example.Editor.desktop");
    EXPECT_TRUE(configuredApp.matches(running(path)));
    // A different id on the running side still matches by path.
    configuredApp.bundleIdentifier = QStringLiteral("org.example.Renamed");
    // Differing identifiers do not settle the question; the comparison goes on to the path.
    EXPECT_TRUE(configuredApp.matches(running(path)));
    // A program no entry matched is never a configured application.
    platform::RunningApplication anonymous;
    // Only the process id is set, so there is no identifier or entry path to compare, though the
    // configured application has both.
    anonymous.pid = 5;
    EXPECT_FALSE(configuredApp.matches(anonymous));
}
