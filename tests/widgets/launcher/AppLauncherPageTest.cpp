// The app launcher's configure page, offscreen: its sections by mode, the group picker, the add panel
// and drag reordering. A screenshot is saved as screenshots/applauncher-page.png.
#include "LauncherFixture.h"

#include "widgets/launcher/AppIconView.h"
#include "widgets/launcher/AppLauncherSettings.h"
#include "platform/net/HttpClient.h"
#include "settings/WidgetRegistrar.h"
#include "settings/WidgetSettingsManager.h"
#include "support/WaitUntil.h"
#include "widgets/launcher/AppLauncherSettingsPage.h"
#include "widgets/launcher/AppLauncherWidgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest/QTest>

using namespace tessarine;
using namespace tessarine::widgets::launcher;

namespace {

// Helpers over the launcher fixture. The page is built on the fixture's own manager, store and
// focus groups, so a test can change those afterwards and check that the open page follows.
class LauncherPageTest : public LauncherTest {
protected:
    // The caller owns the page. It is sized but not shown, so a test that needs it on screen calls
    // show() itself.
    std::unique_ptr<AppLauncherSettingsPage> page()
    {
        auto view = std::make_unique<AppLauncherSettingsPage>(manager(), *store, *focusGroups, *defaults);
        view->resize(560, 640);
        return view;
    }
    // Names come in the order tiles() gives them, so comparing the result checks the order of the
    // tiles as well as which apps are there.
    QStringList tileNames(const AppLauncherSettingsPage& view) const
    {
        QStringList names;
        for (AppIconView* tile : view.tiles())
            names << tile->app().fileBaseName();
        return names;
    }
};

TEST_F(LauncherPageTest, SectionsFollowFocusGroupsAndThePerGroupSwitch)
{
    // "Focus groups" needs only the first switch, while "Apps" goes away only when both are on,
    // since the apps are then listed per group.
    struct Case {
        bool useFocusGroups;
        bool perGroup;
        QStringList sections;
    } cases[] = {
        {false, false, {"Display", "Apps"}},
        {false, true, {"Display", "Apps"}},
        {true, false, {"Display", "Focus groups", "Apps"}},
        {true, true, {"Display", "Focus groups"}},
    };
    auto view = page();
    // One page runs through all the rows, so each row also tests the change from the one before.
    // Between the second and third rows both switches are briefly on, and "Apps" has to come back
    // after that.
    for (const auto& c : cases) {
        store->setUseFocusGroups(c.useFocusGroups);
        store->setAppLauncherAppsByFocusGroup(c.perGroup);
        EXPECT_EQ(view->visibleSectionTitles(), c.sections) << c.useFocusGroups << c.perGroup;
        // isHidden() reads the widget's own hidden flag, so it works on a page that was never
        // shown; isVisible() would be false in every row.
        EXPECT_EQ(view->groupPicker()->parentWidget()->isHidden(), !(c.useFocusGroups && c.perGroup));
    }
    // A page built with both on shows the same.
    auto fresh = page();
    EXPECT_EQ(fresh->visibleSectionTitles(), QStringList({"Display", "Focus groups"}));
}

TEST_F(LauncherPageTest, ThePickerStartsOnTheFirstGroupAndEditsItsList)
{
    useGroupLists();
    manager().addApp(app("work-app"), QStringLiteral("fg-a"));
    manager().addApp(app("play-app"), QStringLiteral("fg-b"));
    auto view = page();
    EXPECT_EQ(view->selectedGroupId(), "fg-a") << "preselected when the picker comes on screen";
    EXPECT_EQ(view->groupPicker()->itemText(0), "Select a group");
    // Entry 0 is the prompt, so two groups make three entries and the second group, fg-b, sits at
    // index 2.
    EXPECT_EQ(view->groupPicker()->count(), 3);
    EXPECT_EQ(view->groupTitle()->text(), "Apps for Work");
    EXPECT_EQ(tileNames(*view), QStringList({"work-app"}));

    view->groupPicker()->setCurrentIndex(2);
    // setCurrentIndex() does not send activated(), which Qt keeps for a choice by the user, so the
    // test sends it by hand.
    emit view->groupPicker()->activated(2);
    EXPECT_EQ(view->groupTitle()->text(), "Apps for Play");
    EXPECT_EQ(tileNames(*view), QStringList({"play-app"}));

    // "Select a group" shows the first group's list again, under its name.
    emit view->groupPicker()->activated(0);
    // The selected and the effective id part here: the selection is empty, and the effective id
    // falls back to the first group.
    EXPECT_EQ(view->selectedGroupId(), "");
    EXPECT_EQ(view->effectiveGroupId(), "fg-a");
    EXPECT_EQ(view->groupTitle()->text(), "Apps for Work");
    EXPECT_EQ(tileNames(*view), QStringList({"work-app"}));

    // A group deleted while the page is open keeps its id: "Group", and its (empty) list.
    view->setSelectedGroupId("fg-b");
    // This replaces the whole set of groups, leaving fg-b selected but no longer among them.
    focusGroups->setFocusGroups({{"fg-a", "Work", {}}});
    EXPECT_EQ(view->groupTitle()->text(), "Apps for Group");
    EXPECT_EQ(tileNames(*view), QStringList({"play-app"})) << "its stored list stays";

    // No groups at all: only "Select a group", no group block.
    focusGroups->setFocusGroups({});
    // A new page is needed, as the open one still has fg-b selected.
    auto none = page();
    EXPECT_EQ(none->groupPicker()->count(), 1);
    EXPECT_TRUE(none->groupTitle()->parentWidget()->isHidden());
}

TEST_F(LauncherPageTest, CollapsedHidesTheStepperWhichShowsTheStoredValue)
{
    auto view = page();
    auto* collapsed = view->findChild<QCheckBox*>("appLauncherExpanded");
    auto* stepper = view->findChild<QSpinBox*>("appLauncherMaxVisible");
    ASSERT_NE(collapsed, nullptr);
    ASSERT_NE(stepper, nullptr);
    // The box has the opposite sense to the setting it is named after: unchecked means expanded,
    // and the click below, which checks it, stores false.
    EXPECT_FALSE(collapsed->isChecked());
    EXPECT_EQ(stepper->minimum(), 1);
    EXPECT_EQ(stepper->maximum(), 12);
    // 40 is past the stepper's maximum of 12. A spin box clamps its own value, so the stored
    // number has to be read from the separate label.
    launcherSettings::maxVisible.set(*store, 40);
    EXPECT_EQ(view->findChild<QLabel*>("appLauncherMaxVisible.value")->text(), "40") << "the stored value, unclamped";

    collapsed->click();
    EXPECT_FALSE(launcherSettings::expanded.get(*store));
    EXPECT_TRUE(stepper->parentWidget()->isHidden());
    // Hiding the stepper must not write its clamped value back, which would turn 40 into 12.
    EXPECT_EQ(launcherSettings::maxVisible.get(*store), 40);
}

TEST_F(LauncherPageTest, AddingFromThePanelPutsTheLastChosenFirstAndEmptyingShowsTheEmptyState)
{
    auto view = page();
    EXPECT_TRUE(view->showsEmptyState());
    const QStringList chosen{app("one"), app("two"), app("three")};
    // No group id means the global list, the one manager().apps() returns at the end.
    QFileDialog* panel = view->openAddPanel(std::nullopt);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->windowTitle(), "Choose an App");
    EXPECT_EQ(panel->fileMode(), QFileDialog::ExistingFiles);
    EXPECT_TRUE(panel->nameFilters().join(' ').contains("*.desktop"));
    // Each path goes to the front in turn: one, then two one, then three two one. Sending the
    // signal directly spares the test from selecting real files in the dialog.
    emit panel->filesSelected(chosen);
    panel->reject();
    EXPECT_EQ(tileNames(*view), QStringList({"three", "two", "one"}));
    EXPECT_FALSE(view->showsEmptyState());
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get(), tessarine::testing::kEventBoundMs));
    const QString dir = QStringLiteral(TESSARINE_BUILD_DIR "/screenshots");
    // Saving an image does not create folders, so the path is made first; mkpath() also succeeds
    // if it already exists.
    QDir().mkpath(dir);
    view->grab().save(dir + "/applauncher-page.png");

    // The tile's own remove button empties the list; the empty state comes back.
    for (int i = 0; i < 3; ++i) {
        // The first tile is fetched again on each pass, because the click before has shortened the
        // list.
        AppIconView* tile = view->tiles().first();
        QTest::mouseClick(tile, Qt::LeftButton, {}, tile->removeButtonRect().center());
        QCoreApplication::processEvents();
    }
    EXPECT_TRUE(manager().apps().isEmpty());
    EXPECT_TRUE(view->showsEmptyState());
}

TEST_F(LauncherPageTest, DroppingATileOnAnotherMovesItInItsOwnList)
{
    useGroupLists();
    // Each add goes to the front, so adding c, b, a gives a, b, c.
    for (const char* name : {"c", "b", "a"})
        manager().addApp(app(name), QStringLiteral("fg-a"));
    manager().addApp(app("global"));
    auto view = page();
    ASSERT_EQ(tileNames(*view), QStringList({"a", "b", "c"}));
    std::unique_ptr<QMimeData> dragged(view->tiles().first()->makeDragData());
    // The drop is delivered by a direct call, without a real drag. Tile a, dropped on c at index
    // 2, takes that place: a b c becomes b c a.
    EXPECT_TRUE(view->tiles().last()->acceptDrop(dragged.get()));
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(tileNames(*view), QStringList({"b", "c", "a"}));
    EXPECT_EQ(paths(manager().apps()), QStringList({"global"})) << "the global list is untouched";

    // The tiles are the ones dragged, in their new places, and a second drag reads each tile's new place.
    const QList<QPointer<AppIconView>> moved{view->tiles()[0], view->tiles()[1], view->tiles()[2]};
    // Tile a now sits at index 2 and is dropped on b at index 0, which gives a b c again. Drag
    // data still naming its old index 0 would not do this.
    std::unique_ptr<QMimeData> again(view->tiles()[2]->makeDragData());
    EXPECT_TRUE(view->tiles()[0]->acceptDrop(again.get()));
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(tileNames(*view), QStringList({"a", "b", "c"}));
    // In the order b, c, a the saved tiles are 0, 1, 2, so a, b, c is 2, 0, 1. A QPointer becomes
    // null when its widget is deleted, so rebuilt tiles would not match.
    EXPECT_EQ(view->tiles(), (QList<AppIconView*>{moved[2], moved[0], moved[1]}));
}

// A favourite coming or going leaves the tiles of the others the widgets they were.
TEST_F(LauncherPageTest, AFavouriteComingOrGoingKeepsTheOtherTiles)
{
    for (const char* name : {"c", "b", "a"})
        manager().addApp(app(name));
    auto view = page();
    ASSERT_EQ(tileNames(*view), QStringList({"a", "b", "c"}));
    const QList<QPointer<AppIconView>> three{view->tiles()[0], view->tiles()[1], view->tiles()[2]};
    // No events are processed before the checks here, so the page has to update its tiles within
    // the call itself.
    manager().addApp(app("d"));
    ASSERT_EQ(tileNames(*view), QStringList({"d", "a", "b", "c"}));
    EXPECT_EQ(view->tiles().mid(1), (QList<AppIconView*>{three[0], three[1], three[2]}));
    // In d a b c, index 2 is b, which was three[1]; the tiles left after d are three[0] and
    // three[2].
    manager().removeApp(view->tiles()[2]->app().id, std::nullopt);
    ASSERT_EQ(tileNames(*view), QStringList({"d", "a", "c"}));
    EXPECT_EQ(view->tiles().mid(1), (QList<AppIconView*>{three[0], three[2]}));
    // After the removal c has moved from index 3 to 2, and its tile must report the new place.
    for (qsizetype i = 0; i < view->tiles().size(); ++i)
        EXPECT_EQ(view->tiles()[i]->index(), i) << "a tile's drag names its place now";
}

} // namespace

namespace {

using AppLauncherRegistration = LauncherTest;

TEST_F(AppLauncherRegistration, PutsTheStripItemAndThePageInPlaceOfTheStandIns)
{
    platform::HttpClient http;
    settings::WidgetSettingsManager widgetSettings(*defaults, center);
    // Declared last, the registrar is destroyed before the local client and settings manager
    // handed over with the registration.
    settings::WidgetRegistrar registrar;
    registerAppLauncherWidgets(registrar, {*defaults, center, clock, http, *store, widgetSettings, *focusGroups});
    // This has to stop the test on failure, since value() on a missing key returns a default
    // entry. The two checks after it only ask whether a factory is set; neither is called.
    ASSERT_TRUE(registrar.views().contains("applauncher"));
    EXPECT_TRUE(registrar.views().value("applauncher").makeMenuBarView);
    EXPECT_TRUE(registrar.views().value("applauncher").makeView);
    EXPECT_TRUE(registrar.settingsPages().contains("applauncher"));
}

} // namespace
