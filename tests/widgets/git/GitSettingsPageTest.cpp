// The git widget's settings page: watched folders typed and browsed, the Git app, the credentials and
// the toggles, each written to the settings store at once.

#include "widgets/git/GitManagerFixture.h"
#include "support/Screenshots.h"

#include "widgets/git/GitMenuBarView.h"
#include "widgets/git/GitSettingsPage.h"
#include "widgets/git/GitWidgets.h"

#include "platform/clock/Clock.h"
#include "platform/net/HttpClient.h"
#include "settings/FocusGroupManager.h"
#include "settings/WidgetRegistrar.h"
#include "settings/WidgetSettingsManager.h"
#include "support/WaitUntil.h"
#include "widgets/git/GitSettings.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>

using namespace tessarine::widgets::git;

namespace {

// Drives the settings page through its fields, buttons and check boxes, then reads the outcome
// back from the store, the secret storage and the plain defaults. makePage() builds the manager
// first, then a page whose refresh callback reaches that manager and whose two pickers return
// browsedFolder and chosenApp instead of opening dialogs. A test therefore sets those strings
// before it browses or chooses. The last test gets its page from the registrar instead, to check
// that registration connects it to the same store.
class GitSettingsPageTest : public GitManagerTest {
protected:
    // The callbacks capture the fixture and read its members when they are called. A test can
    // change the picker answers after the page exists, but the page must not outlive the fixture.
    std::unique_ptr<GitSettingsPage> makePage()
    {
        makeManager();
        return std::make_unique<GitSettingsPage>(
            *store, [this] { manager->refresh(); }, nullptr, [this](QWidget*) { return browsedFolder; },
            [this](QWidget*) { return chosenApp; });
    }
    QString folder(const QString& relative)
    {
        const QString path = home.path() + u'/' + relative;
        QDir().mkpath(path);
        return path;
    }

    // What the folder picker answers. Empty acts as a cancelled dialog: browsing then adds
    // nothing.
    QString browsedFolder;
    QString chosenApp;
};

// One page goes through the whole life of the list, so each expected list builds on the steps
// before it.
TEST_F(GitSettingsPageTest, TypedAndBrowsedFoldersAreAddedOnceAndRemovedInPlace)
{
    const QString projects = folder(QStringLiteral("Projects"));
    const QString work = folder(QStringLiteral("Work"));
    const QString repo = folder(QStringLiteral("Code/app"));
    folder(QStringLiteral("Code/app/.git"));
    folder(QStringLiteral("Sites/site.git"));
    auto page = makePage();
    // Brings the manager to its "no folders" message first; otherwise the change of message
    // further down would prove nothing.
    manager->refresh();
    ASSERT_EQ(manager->errorMessage(), QStringLiteral("Add watched folders in Settings"));

    // Blanks alone must not enable the button.
    QTest::keyClicks(page->newFolderField(), QStringLiteral("  \t "));
    EXPECT_FALSE(page->addButton()->isEnabled());
    page->newFolderField()->clear();
    QTest::keyClicks(page->newFolderField(), QStringLiteral("~/Projects"));
    ASSERT_TRUE(page->addButton()->isEnabled());
    QTest::mouseClick(page->addButton(), Qt::LeftButton);
    // "~" is replaced by the home folder before storing, so the list holds the full path and not
    // the typed text.
    EXPECT_EQ(gitSettings::watchedFolderPaths(*store), QStringList{projects});
    EXPECT_TRUE(page->newFolderField()->text().isEmpty());
    // The test does not call refresh() after the click, so the new message comes from adding the
    // folder.
    EXPECT_EQ(manager->errorMessage(), QStringLiteral("Select a project")) << "the manager re-read its settings";

    // The same folder in another form adds nothing and clears the field.
    for (const QString& again :
         {projects + QStringLiteral("/"), projects + QStringLiteral("/./"), QStringLiteral("Projects")}) {
        // Goes straight to addTypedFolder(), without the button. The field must be cleared even
        // though nothing was added.
        page->newFolderField()->setText(again);
        page->addTypedFolder();
        EXPECT_EQ(gitSettings::watchedFolderPaths(*store).size(), 1) << again.toStdString();
        EXPECT_TRUE(page->newFolderField()->text().isEmpty());
    }

    // A typed ".git" folder adds the repository holding it; a folder named like a bare repository, its parent.
    page->newFolderField()->setText(repo + QStringLiteral("/.git"));
    page->addTypedFolder();
    page->newFolderField()->setText(home.path() + QStringLiteral("/Sites/site.git"));
    page->addTypedFolder();
    // New folders go to the end, in the order they were added. "Code/app/.git" gives "Code/app",
    // and "Sites/site.git" gives "Sites".
    EXPECT_EQ(gitSettings::watchedFolderPaths(*store),
              (QStringList{projects, repo, home.path() + QStringLiteral("/Sites")}));

    // A folder that does not exist is not added.
    page->newFolderField()->setText(home.path() + QStringLiteral("/missing"));
    page->addTypedFolder();
    EXPECT_EQ(gitSettings::watchedFolderPaths(*store).size(), 3);

    // Browsing: a new folder is added, one already watched is not.
    browsedFolder = work;
    page->browseForFolder();
    browsedFolder = projects;
    page->browseForFolder();
    // The third browse gets an empty answer and must leave the list at four folders.
    browsedFolder.clear();
    page->browseForFolder();
    EXPECT_EQ(gitSettings::watchedFolderPaths(*store),
              (QStringList{projects, repo, home.path() + QStringLiteral("/Sites"), work}));
    // The rows shown must match the store entry by entry, since removal goes by row number.
    EXPECT_EQ(page->folderRowTexts(), gitSettings::watchedFolderPaths(*store));

    page->removeFolder(0);
    // Three folders are left after the first removal, so index 7 is out of range and must be
    // ignored.
    page->removeFolder(7);
    EXPECT_EQ(gitSettings::watchedFolderPaths(*store),
              (QStringList{repo, home.path() + QStringLiteral("/Sites"), work}));

    // A folder gone since shows as "Unknown" and can still be removed.
    QDir(work).removeRecursively();
    // The path is resolved from the bookmark when it is read, so the deletion shows up without any
    // write to the store.
    EXPECT_EQ(gitSettings::watchedFolderPaths(*store).last(), QStringLiteral("Unknown"));
    // Index 2 is the folder just deleted. Removal goes by position, because an entry that no
    // longer resolves has no path to be found by.
    page->removeFolder(2);
    EXPECT_EQ(gitSettings::watchedFolderPaths(*store).size(), 2);
}

// "Choose" depends on the toggle alone; "Clear" needs the toggle on and a stored path as well.
TEST_F(GitSettingsPageTest, TheGitAppIsChosenOnlyWhileInUseAndKeptWhenTurnedOff)
{
    const QString app = writeDesktopEntry(QStringLiteral("Git Client"));
    auto page = makePage();

    EXPECT_EQ(page->appName()->text(), QStringLiteral("No app selected"));
    EXPECT_FALSE(page->chooseAppButton()->isEnabled());
    EXPECT_FALSE(page->clearAppButton()->isEnabled());

    // The check box is found by its object name, so renaming the object breaks this lookup.
    page->findChild<QCheckBox*>(QStringLiteral("gitUsesTool"))->setChecked(true);
    EXPECT_TRUE(gitSettings::usesTool.get(*store));
    EXPECT_TRUE(page->chooseAppButton()->isEnabled());
    EXPECT_FALSE(page->clearAppButton()->isEnabled());

    chosenApp = app;
    QTest::mouseClick(page->chooseAppButton(), Qt::LeftButton);
    // The path is in the store as soon as the click returns; only the display name arrives later.
    EXPECT_EQ(gitSettings::toolAppPath.get(*store), app);
    // The entry is read on a worker; its name replaces the file's when it is in.
    EXPECT_TRUE(tessarine::testing::waitUntil([&] { return page->appName()->text() == QStringLiteral("Git Client"); }))
        << page->appName()->text().toStdString();
    EXPECT_TRUE(page->clearAppButton()->isEnabled());

    // Off keeps the app and its name; only the buttons go.
    gitSettings::usesTool.set(*store, false);
    EXPECT_EQ(gitSettings::toolAppPath.get(*store), app);
    EXPECT_EQ(page->appName()->text(), QStringLiteral("Git Client"));
    EXPECT_FALSE(page->chooseAppButton()->isEnabled());
    EXPECT_FALSE(page->clearAppButton()->isEnabled());

    // An app deleted since reads as none; "Clear" still removes the stored path.
    gitSettings::usesTool.set(*store, true);
    QFile::remove(app);
    // The added blank makes the value differ from the one already stored. By then the file is
    // gone, so the page can no longer read a name.
    gitSettings::setToolAppPath(*store, app + QStringLiteral(" "));
    EXPECT_EQ(page->appName()->text(), QStringLiteral("No app selected"));
    // "Clear" goes by the stored path, not by whether the app can be read. Otherwise the path of a
    // deleted app could not be removed here.
    EXPECT_TRUE(page->clearAppButton()->isEnabled());
    QTest::mouseClick(page->clearAppButton(), Qt::LeftButton);
    EXPECT_EQ(gitSettings::toolAppPath.get(*store), std::nullopt);
    // Clearing the app leaves the toggle on, so another app can be chosen right away.
    EXPECT_TRUE(gitSettings::usesTool.get(*store));
}

TEST_F(GitSettingsPageTest, CredentialsAndTogglesWriteTheStore)
{
    auto page = makePage();
    EXPECT_EQ(page->tokenField()->echoMode(), QLineEdit::Password);
    QTest::keyClicks(page->usernameField(), QStringLiteral("alice"));
    QTest::keyClicks(page->tokenField(), QStringLiteral("fake-token"));
    // The user name is stored while it is being typed, unlike the token below.
    EXPECT_EQ(gitSettings::username.get(*store), QStringLiteral("alice"));
    // Each keyring write can be slow: nothing is written per keystroke, the token once when editing
    // ends, and the stored value does not overwrite the text being typed.
    EXPECT_EQ(secrets.read(QStringLiteral("git.token")), std::nullopt);
    // A store change from elsewhere makes the page update its fields while the token is typed but
    // not yet stored; the typed text has to survive that.
    gitSettings::username.set(*store, QStringLiteral("alice2"));
    EXPECT_EQ(page->tokenField()->text(), QStringLiteral("fake-token"));
    // Return ends the edit, and that is what writes the token.
    QTest::keyClick(page->tokenField(), Qt::Key_Return);
    EXPECT_EQ(store->gitToken(), QStringLiteral("fake-token"));
    EXPECT_EQ(secrets.read(QStringLiteral("git.token")), QStringLiteral("fake-token"));
    // The token belongs in the secret storage only and must not reach the plain defaults.
    EXPECT_FALSE(defaults->contains(QStringLiteral("git.token")));
    EXPECT_FALSE(page->secretStorageNote()->isVisibleTo(page.get()));

    // Each setting's name is also the object name of its check box. All six start switched on, so
    // switching them off is a visible change.
    for (const auto* setting : {&gitSettings::showBranch, &gitSettings::showAheadBehind, &gitSettings::showChangedCount,
                                &gitSettings::stage, &gitSettings::commit, &gitSettings::pushPull}) {
        const char* name = setting->name();
        auto* toggle = page->findChild<QCheckBox*>(QString::fromLatin1(name));
        // Stops the test here, because the next line would use a null pointer.
        ASSERT_TRUE(toggle) << name;
        EXPECT_TRUE(toggle->isChecked()) << name;
        toggle->setChecked(false);
        EXPECT_FALSE(setting->get(*store)) << name;
    }

    page->resize(560, page->sizeHint().height());
    QScrollArea scroll;
    // QScrollArea takes ownership of its widget, hence release(): a unique_ptr that kept the page
    // would delete it a second time. From here on page is null and must not be used.
    scroll.setWidget(page.release());
    scroll.resize(600, 900);
    scroll.show();
    // Takes the page itself and not the scroll area, so the picture is not cut to the visible
    // part.
    tessarine::testing::saveScreenshot(*scroll.widget(), QStringLiteral("git-settings-page"));
}

TEST_F(GitSettingsPageTest, WithoutASecretServiceThePageSaysTheTokenIsKeptForThisSessionOnly)
{
    // Order matters: first the secret storage is made unavailable, then the store is built on it,
    // then the page on that store. The page is given *store, so replacing the store after
    // makePage() would leave it with a destroyed object.
    secrets.setAvailable(false);
    store = std::make_unique<tessarine::settings::WidgetSettingsStore>(
        *defaults, center, secrets, [] { return std::optional<QSizeF>(QSizeF(1512, 982)); });
    auto page = makePage();
    // isVisibleTo() asks whether the note would show if the page did, so it works before show().
    EXPECT_TRUE(page->secretStorageNote()->isVisibleTo(page.get()));
    // The edit ends when the focus leaves the field, as it does when the window closes.
    page->show();
    page->activateWindow();
    // Focus changes only reach widgets in an active window. Without this wait, moving the focus
    // below might not end the edit.
    ASSERT_TRUE(QTest::qWaitForWindowActive(page.get(), tessarine::testing::kEventBoundMs));
    page->tokenField()->setFocus();
    QTest::keyClicks(page->tokenField(), QStringLiteral("kept in memory"));
    // Still empty: typing alone stores nothing in this mode either.
    EXPECT_EQ(store->gitToken(), QString());
    // Moving the focus to another field is what ends the edit here, in place of Return.
    page->usernameField()->setFocus();
    EXPECT_EQ(store->gitToken(), QStringLiteral("kept in memory"));
    EXPECT_EQ(page->secretStorageNote()->text(),
              QStringLiteral("No secret service is running: the token is kept only until Tessarine quits."));
    // A missing secret service must not make the token fall back to the plain defaults.
    EXPECT_FALSE(defaults->contains(QStringLiteral("git.token")));
}

TEST_F(GitSettingsPageTest, TheFolderRegistersItsViewsAndPageOnTheServicesItIsHanded)
{
    // The old key has to be there before registration, since registering is what removes it.
    defaults->setString(QStringLiteral("git.repoPath"), QStringLiteral("/legacy/repo"));
    tessarine::platform::FakeClock clock;
    tessarine::platform::HttpClient http;
    tessarine::settings::WidgetSettingsManager widgetSettings(*defaults, center);
    tessarine::settings::FocusGroupManager focusGroups(*defaults, center);
    // Built from locals declared before the registrar and the widgets, which are therefore
    // destroyed before the services they were handed.
    const tessarine::settings::WidgetServices services{*defaults, center,         clock,      http,
                                                       *store,    widgetSettings, focusGroups};
    tessarine::settings::WidgetRegistrar registrar;
    registerGitWidgets(registrar, services);
    EXPECT_FALSE(defaults->contains(QStringLiteral("git.repoPath"))) << "registering clears the legacy key";
    ASSERT_TRUE(registrar.views().contains(QStringLiteral("git")));
    const tessarine::settings::WidgetViewMakers& makers = registrar.views().value(QStringLiteral("git"));
    // ASSERT, because makeMenuBarView is called below and an empty function would end the run.
    ASSERT_TRUE(makers.makeView && makers.makeMenuBarView && makers.makeMenuBarSnapshotView);
    ASSERT_TRUE(registrar.settingsPages().contains(QStringLiteral("git")));

    // The strip item follows the store it was registered with, through that store's one manager.
    std::unique_ptr<QWidget> item(makers.makeMenuBarView(tessarine::settings::StripViewContext{}, nullptr));
    // The maker returns a plain QWidget; qobject_cast gives null if it is some other class.
    auto* stripView = qobject_cast<GitMenuBarView*>(item.get());
    ASSERT_TRUE(stripView);
    EXPECT_EQ(&GitManager::forStore(*store).store(), store.get());
    // Two calls for one store must give the same manager, so that views of that store share their
    // state.
    EXPECT_EQ(&GitManager::forStore(*store), &GitManager::forStore(*store));

    std::unique_ptr<QWidget> page(registrar.settingsPages().value(QStringLiteral("git"))(services, nullptr));
    auto* view = qobject_cast<GitSettingsPage*>(page.get());
    ASSERT_TRUE(view);
    // Switching the box on the registered page must change the fixture's store, which shows the
    // page was built on the services passed in.
    view->findChild<QCheckBox*>(QStringLiteral("gitStage"))->setChecked(false);
    EXPECT_FALSE(gitSettings::stage.get(*store));
}

} // namespace
