// The program with the keyboard alone: every page of the configure window (found from its sidebar), its
// feedback sheet, and every strip item's popover (found from the catalogue) is walked with Tab,
// Shift-Tab and the arrows. Every control the pointer can use is reached, the one the keys are on shows
// it, and moving the keys never changes what shows. A new page, popover or control is walked the day it
// joins.

#include "OneWidgetStrip.h"
#include "app/PaletteWiring.h"
#include "app/WidgetModules.h"
#include "app/WidgetRegistrations.h"
#include "configure/ConfigureFixture.h"
#include "configure/ConfigureSelection.h"
#include "configure/FocusGroupAndWidgetListPanel.h"
#include "configure/SettingsView.h"
#include "configure/WidgetSettingsContent.h"
#include "configure/WidgetSettingsPanel.h"
#include "palette/QuickCommandsPaletteView.h"
#include "platform/notifications/NotificationCenter.h"
#include "settings/WidgetCatalogue.h"
#include "strip/MagnifiableItem.h"
#include "strip/StripNotifications.h"
#include "strip/StripPopover.h"
#include "strip/SymbolButton.h"
#include "support/KeyboardWalk.h"
#include "support/TempHome.h"
#include "support/WaitUntil.h"

#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QListWidget>
#include <QPointer>
#include <QListView>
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

// The palette as the program makes it, with its own keys (Tab moves its highlight, by design, so the
// page walk's Tab does not apply): the keys stay in the query field, Down reaches every row the query
// shows and Up every row back, each in sight and heard by its name as the one highlighted; Return runs
// the highlighted row once, Escape closes without running one. That a screen reader is told of each
// move is the AT-SPI check's question, on the running program.
TEST_F(KeyboardWalkTest, ThePaletteIsWalkedWithItsOwnKeys)
{
    int dismissals = 0;
    std::unique_ptr<palette::QuickCommandsPaletteView> view(makeProgramPaletteView([&dismissals] { ++dismissals; }));
    view->resize(palette::QuickCommandsPaletteView::kWidth, palette::QuickCommandsPaletteView::kHeight);
    view->show();
    ASSERT_TRUE(activate(view.get()));
    QWidget* field = view->searchField();
    field->setFocus();
    settle();

    struct Step {
        Qt::Key key;
        int expected;
    };
    QStringList faults;
    int walked = 0;
    // The rows with nothing typed, and the many a one-letter query finds among the widgets' rows.
    QStringList counts;
    for (const QString& query : {QString(), QStringLiteral("t")}) {
        view->setQuery(query);
        settle();
        // The list's interface keeps the rows it made; with no screen reader here to hear the list
        // change, it is made anew for the new rows.
        if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(view->resultsView()))
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(view->resultsView());
        ASSERT_NE(list, nullptr);
        const auto rows = view->rows();
        if (rows.size() < 2) {
            faults << QStringLiteral("query '%1' shows %2 rows: nothing to walk").arg(query).arg(rows.size());
            continue;
        }
        counts << QString::number(rows.size());
        QList<Step> steps;
        for (int i = 1; i < rows.size(); ++i)
            steps.append({Qt::Key_Down, i});
        // The last row holds on Down; Up walks back to the first, which holds on Up.
        steps.append({Qt::Key_Down, int(rows.size()) - 1});
        for (int i = int(rows.size()) - 2; i >= 0; --i)
            steps.append({Qt::Key_Up, i});
        steps.append({Qt::Key_Up, 0});
        for (const Step& step : steps) {
            QTest::keyClick(QApplication::focusWidget(), step.key);
            ++walked;
            const QString where = QStringLiteral("query '%1', %2 to row %3 (%4)")
                                      .arg(query, QLatin1String(step.key == Qt::Key_Down ? "Down" : "Up"))
                                      .arg(step.expected)
                                      .arg(rows.value(step.expected).title);
            if (QApplication::focusWidget() != field)
                faults << where + QStringLiteral(": the keys left the query field");
            if (view->clampedIndex() != step.expected)
                faults << where + QStringLiteral(": the highlight is on row %1").arg(view->clampedIndex());
            const QRect row = view->rowRect(step.expected);
            if (!view->resultsView()->viewport()->rect().contains(row.center()))
                faults << where + QStringLiteral(": the highlighted row is out of sight");
            QAccessibleInterface* reached = list->child(step.expected);
            if (!reached || !reached->state().selected)
                faults << where + QStringLiteral(": a screen reader hears another row as the highlighted one");
            else if (reached->text(QAccessible::Name) != rows.value(step.expected).title)
                faults << where + QStringLiteral(": heard as '%1'").arg(reached->text(QAccessible::Name));
        }
    }

    // Return runs the highlighted row once and closes the palette; Escape closes it running nothing.
    view->setQuery(QStringLiteral("open settings"));
    settle();
    ASSERT_FALSE(view->rows().isEmpty());
    ASSERT_EQ(view->rows().at(view->clampedIndex()).id, QStringLiteral("settings"));
    int opened = 0;
    const platform::ObserverToken watch = platform::NotificationCenter::shared().addObserver(
        strip::tessarineOpenSettings, [&opened](const platform::Notification&) { ++opened; });
    QTest::keyClick(field, Qt::Key_Return);
    settle();
    EXPECT_EQ(opened, 1) << "Return runs the highlighted row once";
    EXPECT_EQ(dismissals, 1) << "the palette closes once it ran";
    QTest::keyClick(field, Qt::Key_Escape);
    settle();
    EXPECT_EQ(opened, 1) << "Escape runs nothing";
    EXPECT_EQ(dismissals, 2) << "Escape closes the palette";

    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
    std::cout << "walked the palette's rows (" << counts.join(u'+').toStdString() << ") with " << walked << " keys\n";
}

} // namespace
} // namespace tessarine::app
