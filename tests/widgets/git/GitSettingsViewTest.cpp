// The git widget's settings page: watched folders typed and browsed, the Git app, the credentials and
// the toggles, each written to the settings store at once.

#include "widgets/git/GitManagerFixture.h"
#include "support/Screenshots.h"

#include "widgets/git/GitSettingsView.h"
#include "widgets/git/GitWidgets.h"

#include "platform/clock/Clock.h"
#include "platform/net/HttpClient.h"
#include "settings/FocusGroupManager.h"
#include "settings/WidgetRegistrar.h"
#include "settings/WidgetSettingsManager.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>

using namespace tessarine::widgets::git;

namespace {

// Exercises GitSettingsView, despite the fixture's name, by typing, clicking and switching boxes,
// and checks the result through the store's own getters. makePage() creates the manager before the
// view and passes callbacks that reach back into the fixture: one refreshes the manager, the other
// two answer the folder and app pickers from browsedFolder and chosenApp. Each test sets up its
// folders or store first, then builds the view, since the view is tied to the store it is given.
// The last test obtains the view through the registrar.
class GitSettingsPage : public GitManagerTest {
protected:
    // The null argument is the parent, so the returned pointer is the only owner. The picker
    // callbacks look up their answers at each call, which lets one view be given several answers
    // in turn.
    std::unique_ptr<GitSettingsView> makePage()
    {
        makeManager();
        return std::make_unique<GitSettingsView>(
            *store, [this] { manager->refresh(); }, nullptr, [this](QWidget*) { return browsedFolder; },
            [this](QWidget*) { return chosenApp; });
    }
    QString folder(const QString& relative)
    {
        const QString path = home.path() + u'/' + relative;
        QDir().mkpath(path);
        return path;
    }

    // Left empty, this makes browsing a no-op, as if the dialog had been cancelled.
    QString browsedFolder;
    // The answer of the app picker; it has to be set before "Choose" is clicked.
    QString chosenApp;
};

TEST_F(GitSettingsPage, TypedAndBrowsedFoldersAreAddedOnceAndRemovedInPlace)
{
    const QString projects = folder(QStringLiteral("Projects"));
    const QString work = folder(QStringLiteral("Work"));
    const QString repo = folder(QStringLiteral("Code/app"));
    // Makes "Code/app" a repository, while "Sites/site.git" on the next line is an empty folder
    // that only has the name of a bare one.
    folder(QStringLiteral("Code/app/.git"));
    folder(QStringLiteral("Sites/site.git"));
    auto page = makePage();
    manager->refresh();
    // Fixes the starting message, so that the later "Select a project" can be put down to the
    // added folder.
    ASSERT_EQ(manager->errorMessage(), QStringLiteral("Add watched folders in Settings"));

    QTest::keyClicks(page->newFolderField(), QStringLiteral("  \t "));
    // The field is not empty at this point, so the button must look past blanks.
    EXPECT_FALSE(page->addButton()->isEnabled());
    page->newFolderField()->clear();
    QTest::keyClicks(page->newFolderField(), QStringLiteral("~/Projects"));
    ASSERT_TRUE(page->addButton()->isEnabled());
    QTest::mouseClick(page->addButton(), Qt::LeftButton);
    // The typed "~/Projects" is stored as the full path under the home folder.
    EXPECT_EQ(store->gitWatchedFolderPaths(), QStringList{projects});
    EXPECT_TRUE(page->newFolderField()->text().isEmpty());
    EXPECT_EQ(manager->errorMessage(), QStringLiteral("Select a project")) << "the manager re-read its settings";

    // The same folder in another form adds nothing and clears the field.
    for (const QString& again : {projects + QStringLiteral("/"), projects + QStringLiteral("/./"), QStringLiteral("Projects")}) {
        // Sets the text and calls the method directly; a repeat must count as handled and empty
        // the field.
        page->newFolderField()->setText(again);
        page->addTypedFolder();
        EXPECT_EQ(store->gitWatchedFolderPaths().size(), 1) << again.toStdString();
        EXPECT_TRUE(page->newFolderField()->text().isEmpty());
    }

    // A typed ".git" folder adds the repository holding it; a folder named like a bare repository, its parent.
    page->newFolderField()->setText(repo + QStringLiteral("/.git"));
    page->addTypedFolder();
    page->newFolderField()->setText(home.path() + QStringLiteral("/Sites/site.git"));
    page->addTypedFolder();
    // Neither typed path is stored as written: the first loses "/.git", the second its last part.
    // Both are added after the folders already there.
    EXPECT_EQ(store->gitWatchedFolderPaths(), (QStringList{projects, repo, home.path() + QStringLiteral("/Sites")}));

    // A folder that does not exist is not added.
    page->newFolderField()->setText(home.path() + QStringLiteral("/missing"));
    page->addTypedFolder();
    // Still the three folders from before, so the missing path left no entry behind.
    EXPECT_EQ(store->gitWatchedFolderPaths().size(), 3);

    // Browsing: a new folder is added, one already watched is not.
    browsedFolder = work;
    page->browseForFolder();
    browsedFolder = projects;
    page->browseForFolder();
    browsedFolder.clear();
    page->browseForFolder();
    // Of three browses only the first adds a folder: the second names one already watched, the
    // third gives an empty answer.
    EXPECT_EQ(store->gitWatchedFolderPaths(), (QStringList{projects, repo, home.path() + QStringLiteral("/Sites"), work}));
    // The rows have to be rebuilt after each change, or a row number would point at the wrong
    // folder.
    EXPECT_EQ(page->folderRowTexts(), store->gitWatchedFolderPaths());

    page->removeFolder(0);
    // Only indexes 0 to 2 exist now; a row number beyond the end must do nothing.
    page->removeFolder(7);
    EXPECT_EQ(store->gitWatchedFolderPaths(), (QStringList{repo, home.path() + QStringLiteral("/Sites"), work}));

    // A folder gone since shows as "Unknown" and can still be removed.
    QDir(work).removeRecursively();
    // Nothing was written between the deletion and this read, so the path is looked up afresh each
    // time.
    EXPECT_EQ(store->gitWatchedFolderPaths().last(), QStringLiteral("Unknown"));
    // The entry can no longer be found by path, so it is removed by its row.
    page->removeFolder(2);
    EXPECT_EQ(store->gitWatchedFolderPaths().size(), 2);
}

// The stored path and the toggle are independent: switching off does not erase the app, and
// clearing the app does not switch off.
TEST_F(GitSettingsPage, TheGitAppIsChosenOnlyWhileInUseAndKeptWhenTurnedOff)
{
    const QString app = writeDesktopEntry(QStringLiteral("Git Client"));
    auto page = makePage();

    EXPECT_EQ(page->appName()->text(), QStringLiteral("No app selected"));
    EXPECT_FALSE(page->chooseAppButton()->isEnabled());
    EXPECT_FALSE(page->clearAppButton()->isEnabled());

    page->findChild<QCheckBox*>(QStringLiteral("gitUsesTool"))->setChecked(true);
    EXPECT_TRUE(store->gitUsesTool());
    EXPECT_TRUE(page->chooseAppButton()->isEnabled());
    // Being in use is not enough for "Clear"; there must also be a path to clear.
    EXPECT_FALSE(page->clearAppButton()->isEnabled());

    chosenApp = app;
    QTest::mouseClick(page->chooseAppButton(), Qt::LeftButton);
    EXPECT_EQ(store->gitToolAppPath(), app);
    // The name is expected as soon as the click returns, so the entry has to be read within that
    // call.
    EXPECT_EQ(page->appName()->text(), QStringLiteral("Git Client"));
    EXPECT_TRUE(page->clearAppButton()->isEnabled());

    // Off keeps the app and its name; only the buttons go.
    store->setGitUsesTool(false);
    EXPECT_EQ(store->gitToolAppPath(), app);
    EXPECT_EQ(page->appName()->text(), QStringLiteral("Git Client"));
    EXPECT_FALSE(page->chooseAppButton()->isEnabled());
    EXPECT_FALSE(page->clearAppButton()->isEnabled());

    // An app deleted since reads as none; "Clear" still removes the stored path.
    store->setGitUsesTool(true);
    QFile::remove(app);
    // The value differs from the stored one by a blank, and the file it names was deleted just
    // before, so no name can be shown.
    store->setGitToolAppPath(app + QStringLiteral(" "));
    EXPECT_EQ(page->appName()->text(), QStringLiteral("No app selected"));
    // Enabled by the stored path alone, so that a path to a deleted app can still be removed.
    EXPECT_TRUE(page->clearAppButton()->isEnabled());
    QTest::mouseClick(page->clearAppButton(), Qt::LeftButton);
    EXPECT_EQ(store->gitToolAppPath(), std::nullopt);
    EXPECT_TRUE(store->gitUsesTool());
}

TEST_F(GitSettingsPage, CredentialsAndTogglesWriteTheStore)
{
    auto page = makePage();
    EXPECT_EQ(page->tokenField()->echoMode(), QLineEdit::Password);
    QTest::keyClicks(page->usernameField(), QStringLiteral("alice"));
    QTest::keyClicks(page->tokenField(), QStringLiteral("fake-token"));
    // Already stored although the edit has not ended; only the token waits for that.
    EXPECT_EQ(store->gitUsername(), QStringLiteral("alice"));
    // Each keyring write can be slow: nothing is written per keystroke, the token once when editing
    // ends, and the stored value does not overwrite the text being typed.
    EXPECT_EQ(secrets.read(QStringLiteral("git.token")), std::nullopt);
    // Causes an update from the store in the middle of the token edit, when the stored token is
    // still older than the typed one.
    store->setGitUsername(QStringLiteral("alice2"));
    EXPECT_EQ(page->tokenField()->text(), QStringLiteral("fake-token"));
    // Ends the edit. Store and secret storage must both have the token straight afterwards.
    QTest::keyClick(page->tokenField(), Qt::Key_Return);
    EXPECT_EQ(store->gitToken(), QStringLiteral("fake-token"));
    EXPECT_EQ(secrets.read(QStringLiteral("git.token")), QStringLiteral("fake-token"));
    EXPECT_FALSE(defaults->contains(QStringLiteral("git.token")));
    EXPECT_FALSE(page->secretStorageNote()->isVisibleTo(page.get()));

    // One string serves as object name of the check box and as property name of the store, so the
    // two must stay the same.
    for (const char* property : {"gitShowBranch", "gitShowAheadBehind", "gitShowChangedCount", "gitStage", "gitCommit",
                                 "gitPushPull"}) {
        auto* toggle = page->findChild<QCheckBox*>(QString::fromLatin1(property));
        // A missing check box ends the test here instead of being used as a null pointer.
        ASSERT_TRUE(toggle) << property;
        EXPECT_TRUE(toggle->isChecked()) << property;
        toggle->setChecked(false);
        EXPECT_FALSE(store->property(property).toBool()) << property;
    }

    page->resize(560, page->sizeHint().height());
    QScrollArea scroll;
    // The scroll area becomes the owner and deletes the view, so the unique_ptr has to let go of
    // it. The view is reached through scroll.widget() from here on.
    scroll.setWidget(page.release());
    scroll.resize(600, 900);
    scroll.show();
    tessarine::testing::saveScreenshot(*scroll.widget(), QStringLiteral("git-settings-page"));
}

TEST_F(GitSettingsPage, WithoutASecretServiceThePageSaysTheTokenIsKeptForThisSessionOnly)
{
    secrets.setAvailable(false);
    // Replaces the fixture's store before makePage() runs, because the view works on the store it
    // was given and would otherwise be left with the old, deleted one.
    store = std::make_unique<tessarine::settings::WidgetSettingsStore>(
        *defaults, center, secrets, [] { return std::optional<QSizeF>(QSizeF(1512, 982)); });
    auto page = makePage();
    // Asked relative to the view, which has not been shown yet; a plain isVisible() would be false
    // here.
    EXPECT_TRUE(page->secretStorageNote()->isVisibleTo(page.get()));
    // The edit ends when the focus leaves the field, as it does when the window closes.
    page->show();
    page->activateWindow();
    // The edit below ends by a change of focus, which needs an active window, so the test stops if
    // the window does not become active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(page.get()));
    page->tokenField()->setFocus();
    QTest::keyClicks(page->tokenField(), QStringLiteral("kept in memory"));
    EXPECT_EQ(store->gitToken(), QString());
    // Takes the focus away from the token field, and with it ends the edit.
    page->usernameField()->setFocus();
    EXPECT_EQ(store->gitToken(), QStringLiteral("kept in memory"));
    EXPECT_EQ(page->secretStorageNote()->text(),
              QStringLiteral("No secret service is running: the token is kept only until Tessarine quits."));
    // Even without a secret service the token stays out of the plain defaults, where it would be
    // readable and outlast the session.
    EXPECT_FALSE(defaults->contains(QStringLiteral("git.token")));
}

// Registration needs only the registrar here; the services are handed over when a page is made.
TEST_F(GitSettingsPage, TheFolderRegistersTheGitViewsAndAPageBuiltOnThePagesOwnStore)
{
    tessarine::settings::WidgetRegistrar registrar;
    registerGitWidgets(registrar);
    ASSERT_TRUE(registrar.views().contains(QStringLiteral("git")));
    const tessarine::settings::WidgetViewMakers& makers = registrar.views().value(QStringLiteral("git"));
    // The three makers are only checked for being set; none of them is called in this test.
    EXPECT_TRUE(makers.makeView && makers.makeMenuBarView && makers.makeMenuBarSnapshotView);
    ASSERT_TRUE(registrar.settingsPages().contains(QStringLiteral("git")));

    // These are declared before the page, so they still exist while the page is destroyed.
    tessarine::platform::FakeClock clock;
    tessarine::platform::HttpClient http;
    tessarine::settings::WidgetSettingsManager widgetSettings(*defaults, center);
    tessarine::settings::FocusGroupManager focusGroups(*defaults, center);
    std::unique_ptr<QWidget> page(registrar.settingsPages().value(QStringLiteral("git"))(
        {*defaults, center, clock, http, *store, widgetSettings, focusGroups}, nullptr));
    // The maker returns a QWidget, and the cast gives null if it built another class.
    auto* view = qobject_cast<GitSettingsView*>(page.get());
    ASSERT_TRUE(view);
    // The change must arrive in the fixture's store, which is the one passed in with the services
    // above.
    view->findChild<QCheckBox*>(QStringLiteral("gitStage"))->setChecked(false);
    EXPECT_FALSE(store->gitStage());
}

} // namespace
