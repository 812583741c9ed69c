#include "configure/FocusGroupsDetailView.h"

#include "ConfigureFixture.h"
#include "configure/ConfigureNotifications.h"
#include "configure/ConfigureSelection.h"
#include "configure/MenuBarPreviewSection.h"
#include "configure/SettingsView.h"
#include "configure/WidgetSettingsPanel.h"
#include "settings/SettingsNotifications.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QSignalSpy>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QContextMenuEvent>

namespace tessarine::configure {
namespace {

using testing::ConfigureTest;

class FocusGroupsPageTest : public ConfigureTest {
protected:
    FocusGroupsPageTest()
    {
        useGroups({{"fg-a", "Work", {"pomodoro"}}, {"fg-b", "Play", {"music"}}}, "fg-a");
        store->setUseFocusGroups(true);
        view = std::make_unique<SettingsView>(*services);
        view->resize(1100, 900);
        view->show();
        settle();
        view->findChild<QPushButton*>("focusGroupsButton")->click();
        settle();
        page = qobject_cast<FocusGroupsDetailView*>(view->panel()->page());
        posted.clear();
    }

    QPushButton* button(const QString& name) const { return view->findChild<QPushButton*>(name); }
    // The chip of a group as the user sees it: its text, or empty when the group has no chip.
    QString chipText(const QString& groupId) const { return page->chipIndex(groupId).data(Qt::DisplayRole).toString(); }
    // Where a group's chip is, in its list's viewport.
    QPoint chipCenter(const QString& groupId) const
    {
        return page->chipList()->visualRect(page->chipIndex(groupId)).center();
    }
    void clickChip(const QString& groupId)
    {
        ASSERT_TRUE(page->chipIndex(groupId).isValid());
        // Many chips are laid out over several turns.
        ASSERT_TRUE(tessarine::testing::waitUntil(
            [&] { return page->chipList()->visualRect(page->chipIndex(groupId)).isValid(); }));
        page->chipList()->scrollTo(page->chipIndex(groupId));
        QTest::mouseClick(page->chipList()->viewport(), Qt::LeftButton, {}, chipCenter(groupId));
    }
    QStringList names() const
    {
        QStringList out;
        for (const auto& group : focusGroups->focusGroups())
            out << group.name;
        return out;
    }
    void triggerMenu(const QString& groupId, const QString& text)
    {
        std::unique_ptr<QMenu> menu(page->makeChipMenu(groupId, nullptr));
        for (QAction* action : menu->actions()) {
            if (action->text() == text) {
                action->trigger();
                settle();
                return;
            }
        }
        ADD_FAILURE() << "no menu entry " << text.toStdString();
    }

    std::unique_ptr<SettingsView> view;
    FocusGroupsDetailView* page = nullptr;
};

TEST_F(FocusGroupsPageTest, OpensOnTheActiveGroupAndShowsItsCards)
{
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(view->selection().selectedWidgetId(), kFocusGroupsPageId);
    EXPECT_EQ(view->selection().editingFocusGroupId(), "fg-a");
    EXPECT_EQ(view->findChild<QLabel*>("widgetsHeading")->text(), "Widgets for Work");
    EXPECT_TRUE(button("card:pomodoro")->isChecked());
    EXPECT_FALSE(button("card:music")->isChecked());
    EXPECT_TRUE(chipText("fg-a").contains(QStringLiteral("●"))) << "the active group carries the dot";
    EXPECT_FALSE(chipText("fg-b").contains(QStringLiteral("●")));
    EXPECT_EQ(view->findChild<QWidget*>("card:feednotices"), nullptr);
    ConfigureTest::saveScreenshot(*view, "focus-groups");
}

TEST_F(FocusGroupsPageTest, AddEditCardsRenameAndDelete)
{
    button("addFocusGroup")->click();
    button("addFocusGroup")->click();
    const auto groups = focusGroups->focusGroups();
    ASSERT_EQ(groups.size(), 4);
    EXPECT_EQ(groups[2].name, "New Group");
    EXPECT_EQ(groups[3].name, "New Group");
    EXPECT_NE(groups[2].id, groups[3].id);
    const QString added = groups[3].id;
    EXPECT_EQ(view->selection().editingFocusGroupId(), added);
    EXPECT_EQ(focusGroups->activeFocusGroupId(), "fg-a") << "the page never changes the active group";
    EXPECT_FALSE(button("card:pomodoro")->isChecked());
    settle();
    EXPECT_EQ(view->preview()->focusGroupId(), added) << "the preview follows the edited group";

    // Cards append in click order; a second click takes the widget out again.
    button("card:timer")->click();
    button("card:music")->click();
    EXPECT_EQ(focusGroups->widgetIdsForGroup(added), QStringList({"timer", "music"}));
    EXPECT_TRUE(posted.contains(settings::tessarineWidgetSettingsDidChange));
    button("card:timer")->click();
    EXPECT_EQ(focusGroups->widgetIdsForGroup(added), QStringList({"music"}));

    std::optional<QString> answer = QStringLiteral("  Deep  Work \n");
    QStringList shownNames;
    page->setRenamePrompt([&](const QString& current) {
        shownNames << current;
        return answer;
    });
    triggerMenu(added, "Rename...");
    EXPECT_EQ(focusGroups->focusGroups()[3].name, "Deep  Work");
    answer = QStringLiteral(" \n ");
    triggerMenu(added, "Rename...");
    answer.reset();
    triggerMenu(added, "Rename...");
    EXPECT_EQ(focusGroups->focusGroups()[3].name, "Deep  Work") << "blank or cancelled leaves the name";
    EXPECT_EQ(shownNames.value(0), "New Group");

    // Deleting the edited group falls back to the active group on the page and in the preview.
    triggerMenu(added, "Delete");
    EXPECT_EQ(focusGroups->focusGroups().size(), 3);
    EXPECT_EQ(view->selection().editingFocusGroupId(), "fg-a");
    settle();
    EXPECT_EQ(view->preview()->focusGroupId(), "fg-a");
}

// Right-clicks a group's chip and clicks an entry of the menu that opens, as a user would; the
// entries change the chips, the one right-clicked among them.
void chooseFromChipMenu(FocusGroupsDetailView& page, const QString& groupId, const QString& text)
{
    const QModelIndex index = page.chipIndex(groupId);
    ASSERT_TRUE(index.isValid());
    QWidget* viewport = page.chipList()->viewport();
    const QPoint at = page.chipList()->visualRect(index).center();
    auto chosen = std::make_shared<bool>(false);
    QTimer::singleShot(0, viewport, [chosen, text] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        for (QAction* action : menu->actions()) {
            if (action->text() == text) {
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
                *chosen = true;
                return;
            }
        }
        menu->close();
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
    QApplication::sendEvent(viewport, &event);
    EXPECT_TRUE(*chosen) << "no menu entry " << text.toStdString();
}

TEST_F(FocusGroupsPageTest, ChipMenuRenamesAndDeletesItsOwnChip)
{
    page->setRenamePrompt([](const QString&) { return std::optional<QString>(QStringLiteral("R&D")); });
    chooseFromChipMenu(*page, "fg-b", "Rename...");
    settle();
    EXPECT_EQ(names(), QStringList({"Work", "R&D"}));
    // An "&" is text, never a shortcut mark.
    EXPECT_EQ(chipText("fg-b"), "R&D");
    EXPECT_EQ(settings::FocusGroupManager(*defaults, center).focusGroups().value(1).name, "R&D")
        << "the rename is stored";
    ConfigureTest::saveScreenshot(*view, "focus-groups-ampersand");

    chooseFromChipMenu(*page, "fg-b", "Delete");
    settle();
    EXPECT_EQ(names(), QStringList({"Work"}));
    EXPECT_FALSE(page->chipIndex("fg-b").isValid());
    settings::FocusGroupManager reread(*defaults, center);
    ASSERT_EQ(reread.focusGroups().size(), 1) << "the deletion is stored";
    EXPECT_EQ(reread.focusGroups().first().name, "Work");
}

TEST_F(FocusGroupsPageTest, LastGroupCannotBeDeletedAndHintShowsWhenOff)
{
    focusGroups->deleteGroup("fg-b");
    std::unique_ptr<QMenu> menu(page->makeChipMenu("fg-a", nullptr));
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions().first()->text(), "Rename...");

    store->setUseFocusGroups(false);
    EXPECT_TRUE(view->findChild<QLabel*>("focusGroupsHint")->isVisibleTo(view.get()));
    EXPECT_FALSE(button("addFocusGroup")->isVisibleTo(view.get()));
    store->setUseFocusGroups(true);
    EXPECT_TRUE(button("addFocusGroup")->isVisibleTo(view.get()));
}

TEST_F(FocusGroupsPageTest, EditedGroupSurvivesLeavingThePage)
{
    clickChip("fg-b");
    EXPECT_EQ(view->selection().editingFocusGroupId(), "fg-b");
    view->selection().setSelectedWidgetId("timer");
    button("focusGroupsButton")->click();
    EXPECT_EQ(view->selection().editingFocusGroupId(), "fg-b");
    // Turning focus groups off shows the first group in the preview; on again, the edited one.
    settle();
    EXPECT_EQ(view->preview()->focusGroupId(), "fg-b");
    store->setUseFocusGroups(false);
    EXPECT_EQ(view->preview()->focusGroupId(), "fg-a");
    store->setUseFocusGroups(true);
    EXPECT_EQ(view->preview()->focusGroupId(), "fg-b");
}

// A very long group name must not push "Add" out of reach nor make a dialog wider than the screen:
// it is elided where shown and kept whole in the tool tip, the accessible name and the store.
TEST_F(FocusGroupsPageTest, AVeryLongNameIsElidedAndEverythingStaysInReach)
{
    const QString longName = QString(200, QLatin1Char('W'));
    focusGroups->renameGroup("fg-b", longName);
    clickChip("fg-b");
    settle();

    const QModelIndex chip = page->chipIndex("fg-b");
    EXPECT_LE(page->chipList()->visualRect(chip).width(), FocusGroupsDetailView::kChipNameWidth + 80);
    EXPECT_EQ(chip.data(Qt::ToolTipRole).toString(), longName);
    EXPECT_EQ(chip.data(Qt::AccessibleTextRole).toString(), longName);
    EXPECT_EQ(focusGroups->focusGroups().value(1).name, longName);
    QLabel* heading = view->findChild<QLabel*>("widgetsHeading");
    EXPECT_LE(heading->sizeHint().width(), FocusGroupsDetailView::kHeadingWidth + 20);

    // Many groups: the chips scroll, "Add" stays whole inside the page.
    for (int i = 0; i < 12; ++i)
        focusGroups->addGroup(QStringLiteral("Group with a fairly long name %1").arg(i));
    settle();
    QPushButton* add = button("addFocusGroup");
    const QRect addOnPage(add->mapTo(view.get(), QPoint(0, 0)), add->size());
    EXPECT_TRUE(view->rect().contains(addOnPage)) << "Add lies outside the window";
    EXPECT_TRUE(add->isVisibleTo(view.get()));
    ConfigureTest::saveScreenshot(*view, "focus-groups-long-names");

    // The rename dialog keeps to the screen and keeps its buttons on it.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QRect dialogGeometry;
    bool cancelOnScreen = false;
    QTimer::singleShot(0, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (!dialog)
            return;
        dialogGeometry = dialog->frameGeometry();
        for (QPushButton* b : dialog->findChildren<QPushButton*>()) {
            if (b->text() == "Cancel")
                cancelOnScreen = screen.contains(QRect(b->mapToGlobal(QPoint(0, 0)), b->size()));
        }
        dialog->close();
    });
    EXPECT_FALSE(FocusGroupsDetailView::askForName(view.get(), longName));
    EXPECT_LE(dialogGeometry.width(), screen.width());
    EXPECT_TRUE(cancelOnScreen);
}

// Thousands of groups are chips of one list: the page keeps its widgets, and a rename, a new edited
// group or a new group changes only the chips concerned, never the whole row of them.
TEST_F(FocusGroupsPageTest, ThousandsOfGroupsAreChipsOfOneListChangedByDifference)
{
    const int widgets = int(page->findChildren<QWidget*>().size());
    QList<settings::FocusGroup> groups;
    for (int i = 0; i < 3000; ++i)
        groups.append({QStringLiteral("fg-%1").arg(i), QStringLiteral("Group %1").arg(i), {}});
    focusGroups->setFocusGroups(groups);
    focusGroups->setActiveFocusGroupId("fg-0");
    settle();
    ASSERT_EQ(page->chipTexts().size(), 3000);
    EXPECT_EQ(page->findChildren<QWidget*>().size(), widgets) << "a chip is a row, not a widget";

    QAbstractItemModel* chips = page->chipList()->model();
    QSignalSpy changed(chips, &QAbstractItemModel::dataChanged);
    QSignalSpy inserted(chips, &QAbstractItemModel::rowsInserted);
    QSignalSpy reset(chips, &QAbstractItemModel::modelReset);
    focusGroups->renameGroup("fg-1500", "Renamed");
    settle();
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.first().at(0).toModelIndex().row(), 1500);
    EXPECT_EQ(chipText("fg-1500"), "Renamed");
    clickChip("fg-2999");
    settle();
    EXPECT_EQ(view->selection().editingFocusGroupId(), "fg-2999");
    button("addFocusGroup")->click();
    settle();
    EXPECT_EQ(inserted.count(), 1);
    EXPECT_EQ(reset.count(), 0);
    EXPECT_EQ(page->chipTexts().size(), 3001);
}

// The page opened with thousands of groups shows at once with its first chips, and lays out the rest
// over the following turns (their names are measured one by one): the last one is reached once done.
TEST_F(FocusGroupsPageTest, ThousandsOfChipsAreLaidOutOverSeveralTurns)
{
    QList<settings::FocusGroup> groups;
    for (int i = 0; i < 3000; ++i)
        groups.append({QStringLiteral("fg-%1").arg(i), QStringLiteral("Group %1").arg(i), {}});
    focusGroups->setFocusGroups(groups);
    focusGroups->setActiveFocusGroupId("fg-0");
    view->selection().setSelectedWidgetId(QStringLiteral("settings"));
    settle();
    button("focusGroupsButton")->click();
    page = qobject_cast<FocusGroupsDetailView*>(view->panel()->page());
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->chipList()->visualRect(page->chipIndex("fg-0")).isValid());
    EXPECT_FALSE(page->chipList()->visualRect(page->chipIndex("fg-2999")).isValid())
        << "every chip was laid out in the page's opening turn";

    clickChip("fg-2999");
    settle();
    EXPECT_EQ(view->selection().editingFocusGroupId(), "fg-2999");
}

} // namespace
} // namespace tessarine::configure
