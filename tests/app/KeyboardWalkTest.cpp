// The program with the keyboard alone: every page of the configure window (found from its sidebar), its
// feedback sheet, and every strip item's popover (found from the catalogue) is walked with Tab,
// Shift-Tab and the arrows. Every control the pointer can use is reached, the one the keys are on shows
// it, and moving the keys never changes what shows. A new page, popover or control is walked the day it
// joins.

#include "OneWidgetStrip.h"
#include "app/WidgetModules.h"
#include "app/WidgetRegistrations.h"
#include "configure/ConfigureFixture.h"
#include "configure/ConfigureSelection.h"
#include "configure/FocusGroupAndWidgetListPanel.h"
#include "configure/SettingsView.h"
#include "configure/WidgetSettingsContent.h"
#include "configure/WidgetSettingsPanel.h"
#include "settings/WidgetCatalogue.h"
#include "strip/MagnifiableItem.h"
#include "strip/StripPopover.h"
#include "strip/SymbolButton.h"
#include "support/KeyboardWalk.h"
#include "support/TempHome.h"
#include "support/WaitUntil.h"

#include <QApplication>
#include <QDialog>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>

#include <gtest/gtest.h>

#include <iostream>

namespace tessarine::app {
namespace {

class KeyboardWalkTest : public configure::testing::ConfigureTest {
protected:
    KeyboardWalkTest()
    {
        // A dialog or popover an earlier test of this process left open would hold the keys and the
        // active window.
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top->isVisible())
                top->close();
        }
        modules.scan();
        modules.loadAll(settings::ModuleNeed::everything);
        settings::WidgetRegistrar builtIn;
        registerBuiltInWidgets(builtIn);
        applyWidgetRegistrations(builtIn, *services);
    }
    ~KeyboardWalkTest() override
    {
        settings::resetWidgetViewRegistrations();
        configure::resetWidgetPageRegistrations();
    }

    static bool activate(QWidget* window)
    {
        window->activateWindow();
        return QTest::qWaitForWindowActive(window, tessarine::testing::kEventBoundMs);
    }

    testing::TempHome home;
    WidgetModules modules{
        QStringLiteral(TESSARINE_TEST_MODULE_DIR), [this] { return services->pageServices(); },
        [this](const settings::WidgetRegistrar& registrar) { applyWidgetRegistrations(registrar, *services); }};
};

// What the configure window shows: the page, the group it edits, a widget page's tab.
QString pageShown(configure::SettingsView& view)
{
    QString shown = view.selection().selectedWidgetId().value_or(QStringLiteral("(none)")) + u'/'
                    + view.selection().editingFocusGroupId().value_or(QString());
    for (auto* content : view.panel()->findChildren<configure::WidgetSettingsContent*>()) {
        if (content->isVisible())
            shown += u'/' + configure::toString(content->selectedTab());
    }
    return shown;
}

// Each page the sidebar opens, opened as the pointer opens it, walked with the keys: with focus groups
// off (the rows' boxes) and on (the groups' page and its cards).
TEST_F(KeyboardWalkTest, EveryConfigurePageAndTheFeedbackSheetAreWalkedWithTheKeysAlone)
{
    services->feedbackBaseURL = [] { return QStringLiteral("http://127.0.0.1:9"); };
    configure::SettingsView view(*services);
    view.resize(1100, 800);
    view.show();
    ASSERT_TRUE(activate(&view));
    QListWidget* list = view.sidebar()->widgetList();

    QStringList faults;
    QStringList walked;
    int stops = 0;
    const auto walkPage = [&](const QString& name) {
        settle();
        const auto walk = tessarine::testing::walkWithKeys(
            &view, [&view] { return pageShown(view); }, [] { settle(); }, name);
        faults << walk.faults;
        stops += int(walk.stops.size());
        walked << name;
    };
    const auto openEveryPage = [&](const QString& look) {
        for (QPushButton* button : view.sidebar()->findChildren<QPushButton*>()) {
            if (!button->isVisible())
                continue;
            QTest::mouseClick(button, Qt::LeftButton);
            walkPage(button->objectName() + look);
        }
        for (int row = 0; row < list->count(); ++row) {
            list->scrollToItem(list->item(row));
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
            const QString id = list->item(row)->data(Qt::UserRole).toString();
            walkPage(id + look);
            for (auto* content : view.panel()->findChildren<configure::WidgetSettingsContent*>()) {
                if (content->isVisible() && configure::isDashboardWidget(id)) {
                    content->setSelectedTab(configure::WidgetDetailTab::dashboard);
                    walkPage(id + QStringLiteral(" dashboard") + look);
                }
            }
        }
    };
    store->setUseFocusGroups(false);
    openEveryPage(QString());
    store->setUseFocusGroups(true);
    openEveryPage(QStringLiteral(" (focus groups on)"));

    // The feedback sheet, as its toolbar button opens it.
    auto* feedbackButton = view.findChild<QPushButton*>(QStringLiteral("betaFeedbackButton"));
    ASSERT_NE(feedbackButton, nullptr);
    feedbackButton->click();
    settle();
    QPointer<QDialog> sheet = view.feedbackSheet();
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(activate(sheet));
    const auto walk = tessarine::testing::walkWithKeys(
        sheet, [&sheet] { return sheet && sheet->isVisible() ? QStringLiteral("open") : QStringLiteral("closed"); },
        [] { settle(); }, QStringLiteral("the feedback sheet"));
    faults << walk.faults;
    stops += int(walk.stops.size());
    EXPECT_GE(walk.stops.size(), 4) << "the sheet's fields were walked";
    if (sheet)
        sheet->close();

    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
    EXPECT_GE(walked.size(), 50) << walked.join(u' ').toStdString();
    std::cout << "walked " << walked.size() << " pages, " << stops << " stops\n";
}

// Each kind's popover, opened from its item, walked with the keys.
TEST_F(KeyboardWalkTest, EveryPopoverIsWalkedWithTheKeysAlone)
{
    OneWidgetSource source(*store);
    QStringList faults;
    QStringList walked;
    tessarine::testing::ModalCloser closer;
    for (const settings::AnyTessarineWidget& widget : settings::widgetCatalogue()) {
        const QString id = widget.id();
        source.id = id;
        ShownStrip strip(source, center, false, QSize(1024, 600));
        QPointer<strip::MagnifiableItem> item = strip.view->itemForWidgetId(id);
        if (!item)
            continue;
        QWidget* window = item->window();
        tessarine::testing::clickAt(window, item->mapTo(window, item->rect().center()));
        settle();
        QPointer<strip::StripPopover> popover;
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (auto* shown = qobject_cast<strip::StripPopover*>(top); shown && shown->isVisible())
                popover = shown;
        }
        if (!popover)
            continue;
        QPointer<QWidget> content = popover->content();
        const auto walk = tessarine::testing::walkWithKeys(
            popover,
            [&] {
                return popover && popover->isVisible() && popover->content() == content ? QStringLiteral("open")
                                                                                        : QStringLiteral("changed");
            },
            [] { settle(); }, id + QStringLiteral(" popover"));
        faults << walk.faults;
        walked << QStringLiteral("%1 (%2)").arg(id).arg(walk.stops.size());
        if (popover)
            popover->close();
        settle();
    }
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
    EXPECT_GE(walked.size(), 15) << walked.join(u' ').toStdString();
    std::cout << "walked " << walked.size() << " popovers: " << walked.join(u' ').toStdString() << '\n';
}

// Every kind on one strip too narrow to hold them: the overflow item's shelf, walked with the keys.
TEST_F(KeyboardWalkTest, TheOverflowShelfIsWalkedWithTheKeysAlone)
{
    struct EveryWidgetSource : OneWidgetSource {
        using OneWidgetSource::OneWidgetSource;
        QStringList ids;
        strip::StripContentsInputs contentsInputs() const override
        {
            strip::StripContentsInputs in = OneWidgetSource::contentsInputs();
            in.focusGroups = {{QStringLiteral("fg"), ids}};
            return in;
        }
    } source(*store);
    for (const settings::AnyTessarineWidget& widget : settings::widgetCatalogue())
        source.ids << widget.id();
    // A strip as narrow as a small screen's side, where the kinds cannot all fit.
    ShownStrip strip(source, center, false, QSize(600, 1024));
    const QList<QWidget*> order = strip.view->keyboardOrder();
    ASSERT_FALSE(order.isEmpty());
    QWidget* more = order.last();
    ASSERT_TRUE(qobject_cast<strip::SymbolButton*>(more)) << "every kind fitted: no shelf to walk";
    QWidget* window = more->window();
    tessarine::testing::clickAt(window, more->mapTo(window, more->rect().center()));
    settle();
    QPointer<strip::StripPopover> shelf;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (auto* shown = qobject_cast<strip::StripPopover*>(top); shown && shown->isVisible())
            shelf = shown;
    }
    ASSERT_TRUE(shelf) << "the overflow item opened no shelf";
    QPointer<QWidget> content = shelf->content();
    const auto walk = tessarine::testing::walkWithKeys(
        shelf,
        [&] {
            return shelf && shelf->isVisible() && shelf->content() == content ? QStringLiteral("open")
                                                                              : QStringLiteral("changed");
        },
        [] { settle(); }, QStringLiteral("the overflow shelf"));
    EXPECT_TRUE(walk.faults.isEmpty()) << walk.faults.join(u'\n').toStdString();
    EXPECT_GE(walk.stops.size(), 2) << "the shelf's items were walked";
    std::cout << "walked the shelf's " << walk.stops.size() << " stops\n";
    if (shelf)
        shelf->close();
}

} // namespace
} // namespace tessarine::app
