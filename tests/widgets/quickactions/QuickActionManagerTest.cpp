// The quick actions store on a temporary HOME: edits and what they save, loading, custom icons,
// which configured application is in front, and running actions through recording backends.
#include "QuickActionsFixture.h"

#include "platform/paths/AppPaths.h"
#include "strip/PictureCache.h"
#include "support/MadePictures.h"
#include "support/WaitUntil.h"

#include <QFileInfo>
#include <QImage>
#include <QSignalSpy>
#include <QtTest/QTest>

#include <sys/stat.h>

using namespace tessarine;
using namespace tessarine::widgets::quickactions;

namespace {

// Turns the list into display names in list order, so one comparison checks which entries are
// there, how many, and in what order.
QStringList names(const QuickActionAppList& apps)
{
    QStringList result;
    for (const auto& app : apps)
        result << app.name;
    return result;
}

} // namespace

// Adds a blocking form of the icon pick to the shared fixture. Tests that look at the state while
// a copy is still running call the manager directly instead.
class QuickActionStore : public QuickActionsTest {
protected:
    // The picture copied in on a worker, as a pick from the file chooser is.
    void setIcon(const QuickActionApp& app, const QString& picture)
    {
        // The call returns before the copy has ended, so a test that read customIconPath or the
        // icon folder right after it would still see the old state.
        manager().setCustomIcon(app, picture);
        EXPECT_TRUE(tessarine::testing::waitUntil([&] { return !manager().isCopyingIcon(); }, 30000))
            << "the copy never ended";
    }
};

// Adding editor, viewer, editor gives viewer, Editor: the repeated add neither makes a second
// entry nor moves the existing one to the front. An entry made without a display name shows up
// under its id, as "viewer" does.
TEST_F(QuickActionStore, addingTakesExistingDesktopEntriesOnceNewestFirst)
{
    const QString editor = app(QStringLiteral("org.example.Editor"), "Editor");
    const QString viewer = app(QStringLiteral("viewer"));
    addApp(editor);
    addApp(viewer);
    addApp(editor);
    EXPECT_EQ(names(manager().apps()), (QStringList{QStringLiteral("viewer"), QStringLiteral("Editor")}));
    // Newest first puts the editor at index 1. Its identifier is the desktop file's name without
    // the ".desktop" suffix.
    EXPECT_EQ(manager().apps().at(1).bundleIdentifier, QStringLiteral("org.example.Editor"));

    // The same file through another spelling of its path is another entry (paths compare as text).
    addApp(appsDir + QStringLiteral("/../applications/viewer.desktop"));
    // The viewer is now listed twice, since the text with "/../applications/" differs from the
    // plain path even though both lead to one file.
    EXPECT_EQ(manager().apps().size(), 3);

    // Three picks to refuse: a suffix in the wrong case, a folder, and a path with no file behind
    // it. The count has to stay at 3 in memory and in the saved array.
    const QString upper = file(QStringLiteral("share/applications/x.DESKTOP"));
    QDir().mkpath(home.file(QStringLiteral("folder")));
    for (const QString& refused :
         {upper, home.file(QStringLiteral("folder")), appsDir + QStringLiteral("/gone.desktop")})
        addApp(refused);
    EXPECT_EQ(manager().apps().size(), 3);
    EXPECT_EQ(storedArray().size(), 3);
}

// A pick is added once its entry is read on a worker: presses made before then add it once, and an
// entry that cannot be read (a FIFO under an entry's name would hold any reader) is said so, never
// listed as an application no window will ever match.
TEST_F(QuickActionStore, aPickIsAddedOnceItsEntryIsReadAndAnUnreadableOneIsSaidSo)
{
    QSignalSpy refused(&manager(), &QuickActionManager::appNotAdded);
    const QString editor = app(QStringLiteral("org.example.Twice"), "Twice");
    // Both calls run back to back with no event processing between them, so the second press comes
    // before the first has put anything in the list. A check against the listed applications alone
    // would let it through.
    manager().addApp(editor);
    manager().addApp(editor);
    const QString fifo = appsDir + QStringLiteral("/org.example.Fifo.desktop");
    // Mode 0600 lets the owner read the FIFO, so the refusal comes from what the file is and not
    // from its permissions.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    manager().addApp(fifo);
    // The good entry and the refusal arrive from worker reads in no fixed order, so the wait needs
    // both.
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return !refused.isEmpty() && !manager().apps().isEmpty(); }));
    // A duplicate of "Twice" or a second refusal could still be on its way here. Once the cache is
    // idle the exact counts below mean something.
    ASSERT_TRUE(tessarine::testing::waitUntil([] { return !strip::EntryCache::shared().isBusy(); }));
    EXPECT_EQ(names(manager().apps()), QStringList{QStringLiteral("Twice")});
    ASSERT_EQ(refused.size(), 1);
    // The message carries the file name only, without its folder.
    EXPECT_EQ(refused.first().first().toString(),
              QStringLiteral("Could not add org.example.Fifo.desktop: its desktop entry cannot be read."));
}

TEST_F(QuickActionStore, everyEditSavesAndActionsKeepTheirPlaces)
{
    // This is a copy of the application as it stood with two actions. The test keeps passing it
    // after the manager's own list has moved on, so the calls below also show that a stale copy
    // still finds its application.
    QuickActionApp added = configured(QStringLiteral("editor"), 2);
    ASSERT_EQ(added.shortcuts.size(), 2);
    EXPECT_EQ(added.shortcuts.last().title, QStringLiteral("New Action"));
    EXPECT_EQ(added.shortcuts.last().icon, QStringLiteral("command"));

    // Set up after the application was configured, so the count covers only the edits made from
    // here on.
    QSignalSpy changed(&manager(), &QuickActionManager::appsChanged);
    QuickActionShortcut edited = added.shortcuts.first();
    edited.title = QStringLiteral("Save");
    edited.keyCode = 1;
    manager().updateShortcut(edited, added);
    EXPECT_EQ(manager().apps().first().shortcuts.first(), edited);
    // Reads the action back from the saved JSON, to show that the edit was stored by the call
    // itself and not only held in memory.
    const QJsonObject stored = storedArray().first().toObject().value("shortcuts").toArray().first().toObject();
    EXPECT_EQ(stored.value("title").toString(), QStringLiteral("Save"));
    EXPECT_EQ(stored.value("keyCode").toInt(), 1);

    // An action or application no longer listed changes nothing.
    QuickActionShortcut stranger = QuickActionShortcut::makeNew();
    manager().updateShortcut(stranger, added);
    QuickActionApp otherApp = added;
    // Path, name and actions still equal the listed application's; only the id differs. That the
    // calls below change nothing shows that the id decides which application is meant.
    otherApp.id = QUuid::createUuid();
    manager().addShortcut(otherApp);
    manager().updateShortcut(edited, otherApp);
    // The one notice is from the first update. The three calls with a strange action or
    // application add none.
    EXPECT_EQ(changed.count(), 1);

    manager().removeShortcut(edited, added);
    EXPECT_EQ(manager().apps().first().shortcuts.size(), 1);
    EXPECT_EQ(storedArray().first().toObject().value("shortcuts").toArray().size(), 1);

    // Removing an unlisted application saves the list as it is; an equal list does not notify.
    defaults->remove(QuickActionManager::kKey);
    changed.clear();
    // The stored key was just deleted, so the one entry read back below can only come from this
    // call writing the list again.
    manager().removeApp(otherApp);
    EXPECT_EQ(storedArray().size(), 1);
    EXPECT_EQ(changed.count(), 0);
    manager().removeApp(added);
    EXPECT_TRUE(manager().apps().isEmpty());
    EXPECT_TRUE(storedArray().isEmpty());
}

TEST_F(QuickActionStore, loadingDropsApplicationsWhoseEntryIsGoneAndWritesTheListBack)
{
    configured(QStringLiteral("kept"), 1);
    configured(QStringLiteral("gone"), 2);
    // The next manager() call builds a new manager that loads the saved list. The entry is deleted
    // between the two, so the loss is met at load time and not while a manager is alive.
    dropManager();
    QFile::remove(appsDir + QStringLiteral("/gone.desktop"));
    EXPECT_EQ(names(manager().apps()), QStringList{QStringLiteral("kept")});
    // Two applications were saved and one is left, so the shortened list was written back by
    // loading alone, with no edit made.
    EXPECT_EQ(storedArray().size(), 1);
}

TEST_F(QuickActionStore, anUnreadableListIsKeptAsideOnceBeforeTheFirstChange)
{
    // This is valid JSON, but its entry has no "shortcuts" array as saved entries do. The value
    // counts as unreadable as a whole; were it taken as a list whose application is gone, loading
    // would write it back shortened, as in the test before.
    const QByteArray broken = R"([{"id":"5E3B5C1D-5C7A-4C39-9B1A-111111111111","appPath":"/x","name":"X"}])";
    // Has to be set before the first manager() call of this test, because that is where the list
    // is loaded.
    defaults->setData(QuickActionManager::kKey, broken);
    EXPECT_TRUE(manager().apps().isEmpty());
    // Nothing is written at start.
    EXPECT_EQ(defaults->data(QuickActionManager::kKey), broken);
    EXPECT_FALSE(defaults->object(QuickActionManager::kKey + ".unreadable").isValid());

    addApp(app(QStringLiteral("editor")));
    EXPECT_EQ(storedArray().size(), 1);
    // The first change replaces the value under the main key, so the old bytes must have been put
    // aside by then or they would be lost.
    EXPECT_EQ(defaults->data(QuickActionManager::kKey + ".unreadable"), broken);
    addApp(app(QStringLiteral("viewer")));
    // By the second change the main key holds a good list. Setting it aside again would overwrite
    // the only copy of the unreadable one.
    EXPECT_EQ(defaults->data(QuickActionManager::kKey + ".unreadable"), broken);
}

TEST_F(QuickActionStore, customIconsAreCopiedUnderTheApplicationIdWithAKeptExtension)
{
    const QuickActionApp added = configured(QStringLiteral("editor"), 0);
    struct Case {
        QString source;
        QString extension;
    };
    // "JPG" is kept in lower case and "icns" is kept as it is, while "gif" is not a kept extension
    // and the copy is named ".png".
    const QList<Case> cases{{QStringLiteral("one.JPG"), QStringLiteral("jpg")},
                            {QStringLiteral("two.gif"), QStringLiteral("png")},
                            {QStringLiteral("three.icns"), QStringLiteral("icns")}};
    QString previous;
    for (const Case& c : cases) {
        // The file's bytes are its own name, so the cases differ in content. None is a real
        // picture: the copy takes bytes as they are, and "two.gif" stored as ".png" is renamed,
        // not converted.
        const QString source = file(c.source, c.source.toUtf8());
        setIcon(manager().apps().first(), source);
        const QString expected = iconDir + QLatin1Char('/') + added.idString() + QLatin1Char('.') + c.extension;
        EXPECT_EQ(manager().apps().first().customIconPath, expected);
        EXPECT_EQ(read(expected), c.source.toUtf8());
        if (!previous.isEmpty()) {
            // The extension changes from case to case, so the new copy does not overwrite the old
            // one. The old file has to be deleted explicitly or the folder would gather one
            // picture per pick.
            EXPECT_FALSE(QFileInfo::exists(previous)) << "the earlier picture goes";
        }
        previous = expected;
    }
    // Hidden files are counted too, so a leftover temporary file with a leading dot would also
    // fail this.
    EXPECT_EQ(QDir(iconDir).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST_F(QuickActionStore, aFailingCopyKeepsTheOldIconAndReChoosingTheStoredFileKeepsIt)
{
    const QuickActionApp added = configured(QStringLiteral("editor"), 0);
    setIcon(added, file(QStringLiteral("pic.png"), "first"));
    const QString stored = *manager().apps().first().customIconPath;

    // The source does not exist, so the copy fails. The old picture may go only once a new one is
    // in place, or this would leave the application without an icon.
    setIcon(manager().apps().first(), home.file(QStringLiteral("missing.png")));
    EXPECT_EQ(manager().apps().first().customIconPath, stored);
    EXPECT_EQ(read(stored), QByteArray("first"));

    // Source and destination are now the same file. Deleting or emptying the destination before
    // reading would destroy the picture being chosen.
    setIcon(manager().apps().first(), stored);
    EXPECT_EQ(read(stored), QByteArray("first"));
    EXPECT_EQ(QDir(iconDir).entryList(QDir::Files | QDir::Hidden).size(), 1) << "no temporary file is left";
}

TEST_F(QuickActionStore, onlyRegularFilesInsideTheIconFolderAreDeleted)
{
    QuickActionApp added = configured(QStringLiteral("editor"), 0);
    const QString outside = file(QStringLiteral("precious.png"), "keep me");
    // Only the copy handed to the manager carries this path, as an edited settings file could. The
    // picture lies outside the icon folder and must survive the removal.
    added.customIconPath = outside;
    manager().removeCustomIcon(added);
    EXPECT_TRUE(QFileInfo::exists(outside));
    EXPECT_FALSE(manager().apps().first().customIconPath);

    setIcon(manager().apps().first(), file(QStringLiteral("pic.png")));
    const QString inside = *manager().apps().first().customIconPath;
    // Removing the application leaves its picture; removing the picture deletes it.
    manager().removeCustomIcon(manager().apps().first());
    EXPECT_FALSE(QFileInfo::exists(inside));

    // A link inside the folder is never followed.
    QDir().mkpath(iconDir);
    // By its path the link lies inside the icon folder, but it leads to the file outside. A check
    // on the path text alone would accept it, so what counts is that the target is still there
    // afterwards.
    const QString link = iconDir + QStringLiteral("/link.png");
    ASSERT_TRUE(QFile::link(outside, link));
    added = manager().apps().first();
    added.customIconPath = link;
    manager().removeCustomIcon(added);
    EXPECT_TRUE(QFileInfo::exists(outside));
}

// The icon of a switch to the program: a camera's photo the user chose is copied in and decoded on
// workers, at an icon's size, the program's own icon standing in until it is in and once the picture
// is gone.
TEST_F(QuickActionStore, iconImageDrawsTheCustomPictureOnceDecodedAwayFromTheStrip)
{
    const QString photo = tessarine::testing::cameraPhoto();
    ASSERT_FALSE(photo.isEmpty());
    QuickActionApp added = configured(QStringLiteral("editor"), 0);
    // Called directly and not through setIcon(), because the next two checks need the moment at
    // which the copy is still running.
    manager().setCustomIcon(added, photo);
    EXPECT_TRUE(manager().isCopyingIcon());
    EXPECT_FALSE(manager().apps().first().customIconPath) << "the photo was copied on the caller's thread";
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return !manager().isCopyingIcon(); }, 30000));
    added = manager().apps().first();
    ASSERT_TRUE(added.customIconPath);
    // Samples the middle of what was really drawn, using the image's own size, since a picture
    // that is not square comes back smaller than asked: a 48 by 32 result is read at (24, 16).
    const auto centre = [](const QIcon& icon) {
        const QImage drawn = icon.pixmap(48, 48).toImage();
        return drawn.pixelColor(drawn.width() / 2, drawn.height() / 2);
    };

    // This one icon object is drawn before and after decoding. It first gives the program's colour
    // and later the photo, so it looks the picture up when drawn and views need not fetch a new
    // icon.
    const QIcon icon = added.iconImage(workspace);
    EXPECT_EQ(centre(icon), workspace.iconColor);
    EXPECT_TRUE(strip::PictureCache::shared().isBusy()) << "the photo is read away from the caller's thread";
    ASSERT_TRUE(tessarine::testing::waitUntil([] { return !strip::PictureCache::shared().isBusy(); }, 60000));
    // The photo's middle: between its red top and blue bottom.
    const QColor shown = centre(icon);
    EXPECT_GT(shown.red(), 70);
    EXPECT_GT(shown.blue(), 70);
    EXPECT_LT(shown.green(), 120);
    EXPECT_EQ(icon.pixmap(48, 48).width(), 48);
    // A width of 48 with a height of 32 is a 3:2 picture scaled to fit; the tolerance of 1 allows
    // for rounding.
    EXPECT_NEAR(icon.pixmap(48, 48).height(), 32, 1) << "the photo's shape";

    // Another picture chosen in its place shows at once; a picture gone leaves the program's icon.
    QImage red(8, 8, QImage::Format_ARGB32);
    red.fill(Qt::red);
    const QString picture = home.file(QStringLiteral("red.jpg"));
    ASSERT_TRUE(red.save(picture));
    setIcon(added, picture);
    added = manager().apps().first();
    // Asks for a fresh icon on each try, as drawing is what starts a decode. Red is tested against
    // a threshold because JPEG does not keep colours exactly.
    ASSERT_TRUE(tessarine::testing::waitUntil(
        [&] { return centre(added.iconImage(workspace)).red() > 200 && !strip::PictureCache::shared().isBusy(); },
        30000));
    // Deleted behind the manager's back: the application still names the path, so the fall back to
    // the program's icon has to come from noticing that the file is gone.
    QFile::remove(*added.customIconPath);
    EXPECT_TRUE(tessarine::testing::waitUntil([&] { return centre(added.iconImage(workspace)) == workspace.iconColor; },
                                              30000));
}

// Adds nothing to the fixture; the class name gives these tests a suite of their own.
class QuickActionFrontmost : public QuickActionsTest {};

TEST_F(QuickActionFrontmost, theActiveWindowsProgramIsTrackedAndThisProgramNeverHasActions)
{
    const QuickActionApp editor = configured(QStringLiteral("org.example.Editor"), 1);
    // The viewer has a desktop entry but is never configured, so it can be in front with an id and
    // still have no actions.
    const QString viewerPath = app(QStringLiteral("org.example.Viewer"));
    QSignalSpy changed(&manager(), &QuickActionManager::frontmostBundleIdChanged);

    // Set before the window change is announced, because the manager reads the workspace in
    // response to it. In the other order it would still see the old program.
    workspace.frontmost = running(editor.appPath, 100, 7);
    windows.setActiveWindow(7);
    EXPECT_EQ(manager().frontmostBundleId(), QStringLiteral("org.example.Editor"));
    ASSERT_TRUE(manager().frontmostApp());
    EXPECT_EQ(manager().frontmostApp()->id, editor.id);
    EXPECT_EQ(changed.count(), 1);

    // The timer notices a change the window system did not announce; no change, no notice.
    workspace.frontmost = running(viewerPath, 101, 8);
    // The first tick finds the viewer and the second finds nothing new, which brings the total to
    // 2 and not 3. Invoking the timer's signal by name avoids waiting two real intervals.
    for (int tick = 0; tick < 2; ++tick)
        QMetaObject::invokeMethod(manager().refreshTimer(), "timeout", Qt::DirectConnection);
    EXPECT_EQ(manager().frontmostBundleId(), QStringLiteral("org.example.Viewer"));
    EXPECT_FALSE(manager().frontmostApp());
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(manager().refreshTimer()->interval(), 2000);
    EXPECT_TRUE(manager().refreshTimer()->isActive());

    // This program's own window, even when its entry is configured.
    platform::RunningApplication own = running(editor.appPath, kOwnPid, 9);
    // The path is the configured editor's, but the process id is this program's own. The process
    // id has to win, or the strip would offer the editor's actions for itself.
    bringForward(own);
    EXPECT_EQ(manager().frontmostBundleId(), platform::AppPaths::appId());
    EXPECT_FALSE(manager().frontmostApp());

    bringForward(std::nullopt);
    EXPECT_FALSE(manager().frontmostBundleId());
    EXPECT_FALSE(manager().frontmostApp());
}

TEST_F(QuickActionFrontmost, anApplicationAddedWithoutAnIdIsRecognisedByItsPath)
{
    const QString path = app(QStringLiteral("org.example.Editor"));
    // Filled in by hand with no bundleIdentifier, so a match on the id is impossible and only
    // appPath can link the running program to this entry.
    QuickActionApp stored;
    stored.id = QUuid::createUuid();
    stored.appPath = path;
    stored.name = QStringLiteral("Editor");
    manager().setApps({stored});
    bringForward(running(path));
    ASSERT_TRUE(manager().frontmostApp());
    EXPECT_EQ(manager().frontmostApp()->id, stored.id);
}

class QuickActionRunning : public QuickActionsTest {
protected:
    // A new action starts as a keyboard shortcut, so the type has to be set. The path stays as
    // typed and is split into menu titles only when the action runs.
    QuickActionShortcut menuAction(const QString& path)
    {
        QuickActionShortcut action = QuickActionShortcut::makeNew();
        action.type = QuickActionType::menuCommand;
        action.menuPath = path;
        return action;
    }
};

// Mousepad and its settings entry both start "mousepad": a window nothing else tells apart is the
// configured one, its actions show, and moving between two programs without ids is still noticed.
TEST_F(QuickActionRunning, aProgramKnownOnlyByItsSharedExecLineIsTheConfiguredEntry)
{
    const QuickActionApp editor = configured(QStringLiteral("org.example.Editor"), 1, "Editor");
    const QString settingsEntry = app(QStringLiteral("org.example.EditorSettings"));
    platform::RunningApplication unsure = running(QString(), 300, 30);
    unsure.entry.reset();
    unsure.wmClass = QStringLiteral("Unrelated");
    // The settings entry comes first on purpose: simply taking the first candidate would miss the
    // editor, so the candidates have to be searched for a configured one.
    unsure.candidates = {*workspace.entryForFile(settingsEntry), *workspace.entryForFile(editor.appPath)};
    platform::RunningApplication terminal = running(QString(), 301, 31);
    terminal.entry.reset();
    terminal.wmClass = QStringLiteral("XTerm");

    // The signal for a changed id would not do here, since both programs have none. The two
    // notices are nothing to terminal, then terminal to editor.
    QSignalSpy switched(&manager(), &QuickActionManager::frontmostApplicationChanged);
    bringForward(terminal);
    EXPECT_FALSE(manager().frontmostApp());
    bringForward(unsure);
    EXPECT_EQ(switched.count(), 2) << "neither has an id, and the views follow all the same";
    EXPECT_FALSE(manager().frontmostBundleId());
    ASSERT_TRUE(manager().frontmostApp());
    EXPECT_EQ(manager().frontmostApp()->id, editor.id);
    manager().run(menuAction(QStringLiteral("File > New Window")));
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return !menus.clicks().isEmpty(); }));
    // The click goes to the process of the window in front, 300, even though that program was
    // recognised only through its candidates.
    EXPECT_EQ(menus.clicks().first().first, 300);
}

TEST_F(QuickActionRunning, keysArePostedOnTheNextTurnWithTheirModifiers)
{
    QuickActionShortcut action = QuickActionShortcut::makeNew();
    action.keyCode = 1;
    action.command = true;
    action.shift = true;
    manager().run(action);
    EXPECT_TRUE(keys.posted.isEmpty()) << "a popover that ran it has not closed yet";
    // Runs the queued posting. Sent at once, the keys could land in the popover that is still open
    // and not in the program behind it.
    QCoreApplication::processEvents();
    ASSERT_EQ(keys.posted.size(), 1);
    // Key code 1 with command and shift on; the other two modifiers stay off.
    EXPECT_EQ(keys.posted.first(), (platform::KeyCombination{1, true, true, false, false}));
}

TEST_F(QuickActionRunning, aMenuCommandClicksInTheConfiguredFrontApplicationAQuarterSecondLater)
{
    const QuickActionApp editor = configured(QStringLiteral("org.example.Editor"), 0, "Editor");
    bringForward(running(editor.appPath, 321, 7));
    // The spacing around the separators is uneven on purpose: each title is trimmed, giving
    // "File", "Export", "PDF".
    manager().run(menuAction(QStringLiteral(" File > Export >PDF")));
    // Bringing the program forward happens within the call, while the click waits, which gives the
    // program time to come to the front.
    EXPECT_EQ(workspace.activated.size(), 1);
    EXPECT_TRUE(menus.clicks().isEmpty());
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return !menus.clicks().isEmpty(); }));
    EXPECT_EQ(menus.clicks().first().first, 321);
    EXPECT_EQ(menus.clicks().first().second, (QStringList{"File", "Export", "PDF"}));
}

TEST_F(QuickActionRunning, aMenuCommandEndsQuietlyWhenItCannotTargetAConfiguredApplication)
{
    const QuickActionApp editor = configured(QStringLiteral("org.example.Editor"), 0);
    const QString other = app(QStringLiteral("org.example.Other"));
    struct Case {
        const char* what;
        std::optional<platform::RunningApplication> front;
        QString path;
    };
    // The first two cases fail on the path, since a menu title alone names no item to click. The
    // other three have a good path but no configured program to send it to.
    const QList<Case> cases{
        {"one component", running(editor.appPath), QStringLiteral("File")},
        {"empty path", running(editor.appPath), QString()},
        {"nothing in front", std::nullopt, QStringLiteral("File>Save")},
        {"this program in front", running(editor.appPath, kOwnPid), QStringLiteral("File>Save")},
        {"unconfigured program in front", running(other), QStringLiteral("File>Save")},
    };
    for (const Case& c : cases) {
        bringForward(c.front);
        manager().run(menuAction(c.path));
    }
    EXPECT_TRUE(workspace.activated.isEmpty()) << "nothing is even brought forward";
    // Clicks run in the order they were asked for: once a good one has run, none of these is coming.
    bringForward(running(editor.appPath, 321, 7));
    manager().run(menuAction(QStringLiteral("Edit>Undo")));
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return !menus.clicks().isEmpty(); }));
    // Comparing the whole list, and not just its first click, shows that none of the five earlier
    // runs left a click waiting.
    EXPECT_EQ(menus.clicks(), (QList<QPair<qint64, QStringList>>{{321, {"Edit", "Undo"}}}));
}

// Menu commands need the session's accessibility on before the target program starts: it is turned on
// as soon as one is set up, and at every start that has one, never for lists without any.
TEST_F(QuickActionRunning, aSetUpMenuCommandTurnsAccessibilityOnAheadOfTheFirstClick)
{
    QuickActionApp editor = configured(QStringLiteral("org.example.Editor"), 1);
    EXPECT_EQ(menus.prepared, 0) << "a new action is a keyboard shortcut";
    // Only the local copy changes here; the manager learns of it through updateShortcut(). Type
    // and path are set in separate steps to show that the type alone is not enough.
    editor.shortcuts.first().type = QuickActionType::menuCommand;
    manager().updateShortcut(editor.shortcuts.first(), editor);
    EXPECT_EQ(menus.prepared, 0) << "no path typed yet";
    editor.shortcuts.first().menuPath = QStringLiteral("File > Save");
    manager().updateShortcut(editor.shortcuts.first(), editor);
    EXPECT_EQ(menus.prepared, 1);

    // The counter belongs to the fixture's menu backend and outlives the manager, so it is reset
    // to count only what the new manager does.
    menus.prepared = 0;
    dropManager();
    // The call alone matters: it builds the manager, which loads the saved list and finds the menu
    // command in it.
    manager();
    EXPECT_EQ(menus.prepared, 1) << "the next start turns it on again";
}

// A click that cannot be done is said on the strip, in words naming the program and what to do.
TEST_F(QuickActionRunning, aMenuClickThatCannotBeDoneSaysWhyAndWhatHelps)
{
    const QuickActionApp editor = configured(QStringLiteral("org.example.Editor"), 0, "Editor");
    bringForward(running(editor.appPath, 321, 7));
    QStringList problems;
    QObject::connect(&manager(), &QuickActionManager::menuClickProblem, &manager(),
                     [&](const QString& message) { problems << message; });
    using platform::MenuClickResult;
    // An empty text means that no message may appear, which holds only for a click that worked.
    // The texts use the display name "Editor", not the id.
    const QList<QPair<MenuClickResult, QString>> cases{
        {MenuClickResult::clicked, QString()},
        {MenuClickResult::programStartedEarlier, QStringLiteral("Quit and reopen Editor to use its menu commands")},
        {MenuClickResult::programNotAccessible,
         QStringLiteral("Editor does not expose its menus, so menu commands cannot reach it")},
        {MenuClickResult::noMenuBar, QStringLiteral("Editor has no menu bar that menu commands can reach")},
        {MenuClickResult::noSuchItem, QStringLiteral("No menu item \u201cFile > Export\u201d in Editor")},
        {MenuClickResult::notActivated,
         QStringLiteral("Editor did not take the menu command \u201cFile > Export\u201d")},
        {MenuClickResult::noAccessibilityBus,
         QStringLiteral("Menu commands need the desktop's accessibility service (at-spi2-core)")},
    };
    for (const auto& [result, expected] : cases) {
        problems.clear();
        menus.setResult(result);
        // Made before the run so that the signal cannot be missed, and anew for each case so that
        // first() belongs to this one.
        QSignalSpy finished(&manager(), &QuickActionManager::menuClickFinished);
        manager().run(menuAction(QStringLiteral("File > Export")));
        ASSERT_TRUE(finished.wait(tessarine::testing::kEventBoundMs));
        EXPECT_EQ(finished.first().first().toBool(), result == MenuClickResult::clicked);
        // There is no further wait here, so the message has to be out by the time the click is
        // reported finished. The number printed on failure tells which result was being tried.
        EXPECT_EQ(problems, expected.isEmpty() ? QStringList() : QStringList{expected}) << int(result);
    }
}

TEST_F(QuickActionRunning, shellCommandsStartAsTypedAndAnEmptyOneStartsNothing)
{
    QuickActionShortcut action = QuickActionShortcut::makeNew();
    action.type = QuickActionType::shellCommand;
    manager().run(action);
    // Quotes, a variable, a semicolon and a line break have to arrive as one unchanged string;
    // splitting or quoting it on the way would alter what the shell sees.
    action.shellCommand = QStringLiteral("echo \"$HOME\"; touch 'x'\nexit 3");
    manager().run(action);
    // Exactly one entry is expected, which also shows that the empty command run first started
    // nothing.
    EXPECT_EQ(shellCommands, QStringList{action.shellCommand});
}
