#include "configure/SettingsWindowController.h"

#include "ConfigureFixture.h"
#include "configure/ConfigureNotifications.h"
#include "configure/ConfigureSelection.h"
#include "configure/FocusGroupAndWidgetListPanel.h"
#include "configure/MenuBarPreviewSection.h"
#include "configure/PreviewStrip.h"
#include "configure/SettingsView.h"
#include "configure/WidgetSettingsPanel.h"
#include "settings/WidgetCatalogue.h"
#include "support/WaitUntil.h"

#include <QAccessible>
#include <QElapsedTimer>
#include <QApplication>
#include <QKeySequence>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QSplitter>

namespace tessarine::configure {
namespace {

using testing::ConfigureTest;

TEST(ConfigureWindowSize, StaysBetweenTheMinimumAndTheVisibleScreen)
{
    const struct {
        const char* name;
        double w, h;
        std::optional<QRect> frame;
        QSize expected;
    } cases[] = {
        {"defaults on a 1440 x 875 frame", 1064, 980, QRect(0, 0, 1440, 875), {1064, 843}},
        {"too small is raised to the minimum", 500, 300, QRect(0, 0, 1440, 875), {780, 520}},
        {"too wide is capped at the frame less 32", 4000, 600, QRect(0, 0, 1280, 800), {1248, 600}},
        // A small screen, or a large scale factor, holds the window below its minimum; the content scrolls.
        {"a frame narrower than the minimum takes the width", 1064, 600, QRect(0, 0, 800, 900), {768, 600}},
        {"a frame shorter than the minimum takes the height", 900, 980, QRect(0, 0, 1440, 540), {900, 508}},
        {"1024 x 600 at scale 1.5", 1064, 980, QRect(0, 0, 683, 400), {651, 368}},
        {"1920 x 1080 at scale 2 below a strip", 1064, 980, QRect(0, 15, 960, 525), {928, 493}},
        {"no screen", 4000, 3000, std::nullopt, {4000, 3000}},
    };
    for (const auto& c : cases) {
        const QSize size = SettingsWindowController::contentSize(c.w, c.h, c.frame);
        EXPECT_EQ(size, c.expected) << c.name;
        EXPECT_EQ(SettingsWindowController::minimumFor(size), QSize(780, 520).boundedTo(size)) << c.name;
    }
}

// The window manager's title bar and border come on top of the size the controller picks; the frame
// as a whole must end up inside the visible screen.
TEST(ConfigureWindowFit, TheWholeFrameLiesOnTheVisibleScreen)
{
    const QSize minimum(780, 520);
    const struct {
        const char* name;
        QRect frame, geometry, visible, expected;
    } cases[] = {
        {"bottom 3 px past the screen", QRect(100, 16, 1066, 755), QRect(101, 35, 1064, 736), QRect(0, 0, 1280, 768),
         QRect(101, 32, 1064, 736)},
        {"taller than the screen with its title bar", QRect(0, 0, 1066, 900), QRect(1, 30, 1064, 869),
         QRect(0, 0, 1280, 768), QRect(1, 30, 1064, 737)},
        {"off the left and right", QRect(-50, 10, 1500, 600), QRect(-49, 40, 1498, 569), QRect(0, 0, 1440, 875),
         QRect(1, 40, 1438, 569)},
        {"beside a panel at the top", QRect(200, 10, 900, 600), QRect(201, 40, 898, 569), QRect(0, 32, 1440, 843),
         QRect(201, 62, 898, 569)},
        {"already inside", QRect(10, 10, 800, 600), QRect(11, 40, 798, 569), QRect(0, 0, 1440, 875),
         QRect(11, 40, 798, 569)},
        {"a screen smaller than the minimum", QRect(0, 0, 782, 551), QRect(1, 30, 780, 520), QRect(0, 0, 683, 400),
         QRect(1, 30, 681, 369)},
        {"under a strip on a short screen", QRect(0, 0, 782, 551), QRect(1, 30, 780, 520), QRect(0, 15, 960, 525),
         QRect(1, 45, 780, 494)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QRect fitted = SettingsWindowController::fittedGeometry(c.frame, c.geometry, c.visible, minimum);
        EXPECT_EQ(fitted, c.expected);
        const QRect fittedFrame =
            fitted.adjusted(c.frame.left() - c.geometry.left(), c.frame.top() - c.geometry.top(),
                            c.frame.right() - c.geometry.right(), c.frame.bottom() - c.geometry.bottom());
        EXPECT_TRUE(c.visible.contains(fittedFrame));
    }
}

class ControllerTest : public ConfigureTest {
protected:
    std::unique_ptr<SettingsWindowController> makeController(
        AppearanceResolver::StyleReader reader = [] { return QVariant(); },
        AppearanceResolver::Probe probe = [] { return false; }, QRect visible = QRect(0, 0, 1440, 875))
    {
        auto controller = std::make_unique<SettingsWindowController>(
            *services, std::make_unique<AppearanceResolver>(clock, reader, probe),
            [visible] { return std::optional<QRect>(visible); });
        m_controller = controller.get();
        return controller;
    }

    // The window fills its preview in over several turns, more of them on a loaded machine: a settled
    // controller has shown it.
    void settle()
    {
        ConfigureTest::settle();
        const bool shown =
            tessarine::testing::waitUntil([this] { return !m_controller || !m_controller->isOpening(); });
        EXPECT_TRUE(shown) << "the window was never shown";
        ConfigureTest::settle();
    }

    QPointer<SettingsWindowController> m_controller;

    void open(const std::optional<QString>& id = std::nullopt)
    {
        QVariantMap info;
        if (id)
            info.insert(kConfigureWidgetIdKey, *id);
        center.post(tessarineOpenSettings, nullptr, info);
    }

    // The window opened on a page, settled and on screen; null (with a failure) when it never showed.
    QWidget* openOnScreen(const QString& id)
    {
        open(id);
        settle();
        QWidget* window = m_controller ? m_controller->window() : nullptr;
        const bool exposed = window && QTest::qWaitForWindowExposed(window, tessarine::testing::kEventBoundMs);
        EXPECT_TRUE(exposed) << "the window never showed";
        return exposed ? window : nullptr;
    }

    QStringList configurePosts() const
    {
        QStringList out;
        for (const QString& name : posted) {
            if (name == tessarineConfigureSelectWidget || name == tessarineConfigureWindowDidAppear)
                out << name;
        }
        return out;
    }
};

TEST_F(ControllerTest, OpeningWithAPageShowsTheWindowThenSelectsThenAnnounces)
{
    auto controller = makeController();
    open(QStringLiteral("stocks"));
    EXPECT_EQ(controller->window(), nullptr) << "handled on a later turn, after the poster returned";
    settle();
    ASSERT_NE(controller->window(), nullptr);
    EXPECT_TRUE(controller->window()->isVisible());
    EXPECT_EQ(controller->window()->windowTitle(), "Configure Tessarine");
    EXPECT_EQ(controller->window()->size(), QSize(1064, 843));
    EXPECT_EQ(configurePosts(), QStringList({tessarineConfigureSelectWidget, tessarineConfigureWindowDidAppear}));

    SettingsView* view = controller->settingsView();
    EXPECT_EQ(view->selection().selectedWidgetId(), "stocks");
    EXPECT_EQ(view->panel()->pageKind(), WidgetSettingsPanel::PageKind::widget);
    ASSERT_NE(view->sidebar()->widgetList()->currentItem(), nullptr);
    EXPECT_EQ(view->sidebar()->widgetList()->currentItem()->data(Qt::UserRole).toString(), "stocks");

    // A second request while the window is up brings the same window forward and announces again.
    QWidget* first = controller->window();
    posted.clear();
    open(QStringLiteral("settings"));
    settle();
    EXPECT_EQ(controller->window(), first);
    EXPECT_EQ(configurePosts(), QStringList({tessarineConfigureSelectWidget, tessarineConfigureWindowDidAppear}));
    EXPECT_EQ(view->panel()->pageKind(), WidgetSettingsPanel::PageKind::stripSettings);
}

// Strip views that each take a few milliseconds to make, as a real widget's does on a loaded machine;
// `made` lists the ids in the order their views were made. The registrations go with the returned guard.
[[nodiscard]] std::shared_ptr<void> registerCostlyViews(const QStringList& ids, QStringList& made)
{
    for (const QString& id : ids) {
        settings::registerWidgetViews(id, {{},
                                           [id, &made](const settings::StripViewContext&, QWidget* parent) {
                                               QElapsedTimer cost;
                                               cost.start();
                                               while (cost.elapsed() < 5) {
                                               }
                                               made << id;
                                               return new QLabel(id, parent);
                                           },
                                           {}});
    }
    return std::shared_ptr<void>(nullptr, [](void*) { settings::resetWidgetViewRegistrations(); });
}

// A strip built in steps makes a few views a turn, ends with every view of the latest group (a group
// change while it builds starts over), and says so once.
TEST_F(ControllerTest, APreviewBuiltInStepsEndsWithEveryViewOfItsLatestGroup)
{
    const QStringList first{"pomodoro", "timer", "weather", "stocks", "clipboard", "quicknote", "habits", "todos"};
    const QStringList second{"emoji", "mood", "quicktext", "timer"};
    QStringList made;
    const auto registered = registerCostlyViews(first + second, made);
    useGroups({{"fg-a", "A", first}, {"fg-b", "B", second}}, "fg-a");

    PreviewStrip strip(*services, nullptr, PreviewStrip::Build::inSteps);
    int built = 0;
    QObject::connect(&strip, &PreviewStrip::built, [&] { ++built; });
    strip.setFocusGroupId(QStringLiteral("fg-a"));
    EXPECT_LT(made.size(), first.size()) << "every view was made in one turn";
    EXPECT_FALSE(strip.isBuilt());
    EXPECT_EQ(built, 0);

    strip.setFocusGroupId(QStringLiteral("fg-b"));
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return strip.isBuilt(); }));
    settle();
    EXPECT_EQ(built, 1);
    QStringList shown = strip.itemFrames().keys();
    shown.sort();
    QStringList expected;
    for (const QString& id : second)
        expected << preview::barItemId(id);
    expected.sort();
    EXPECT_EQ(shown, expected);

    // Built, it swaps its views in one turn: a shown strip never empties and refills.
    made.clear();
    strip.rebuild();
    EXPECT_EQ(made.size(), second.size());
    EXPECT_EQ(strip.itemFrames().size(), second.size());
}

// The window shows once its preview holds every item, with the chosen page, named and focused as when
// it was made in one go.
TEST_F(ControllerTest, TheWindowShowsOnlyWithEveryPreviewItemAndThePageItWasOpenedAt)
{
    QStringList ids;
    for (const settings::AnyTessarineWidget& widget : settings::pickableWidgets())
        ids << widget.id();
    QStringList made;
    const auto registered = registerCostlyViews(ids, made);
    useGroups({{"fg-a", "A", ids}}, "fg-a");
    auto controller = makeController();
    open(QStringLiteral("weather"));
    bool shownEarly = false;
    ASSERT_TRUE(tessarine::testing::waitUntil([&] {
        QWidget* window = controller->window();
        const bool shown = window && window->isVisible();
        if (shown && controller->settingsView()->preview()->strip()->itemFrames().size() < ids.size())
            shownEarly = true;
        return shown && configurePosts().size() == 2;
    }));
    EXPECT_FALSE(shownEarly) << "the window showed before its preview held every item";
    EXPECT_EQ(made.size(), ids.size());
    SettingsView* view = controller->settingsView();
    EXPECT_EQ(view->selection().selectedWidgetId(), "weather");
    EXPECT_EQ(view->panel()->pageKind(), WidgetSettingsPanel::PageKind::widget);
    EXPECT_EQ(configurePosts(), QStringList({tessarineConfigureSelectWidget, tessarineConfigureWindowDidAppear}));
    auto* strip = view->preview()->strip();
    const QString stripName = QAccessible::queryAccessibleInterface(strip)->text(QAccessible::Name);
    EXPECT_TRUE(stripName.startsWith(QStringLiteral("Strip order"))) << stripName.toStdString();

    // A second request while it is still being made opens nothing more and still reaches its page.
    controller.reset();
    made.clear();
    controller = makeController();
    open(QStringLiteral("weather"));
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return controller->isOpening(); }));
    open(QStringLiteral("stocks"));
    ASSERT_TRUE(tessarine::testing::waitUntil([&] {
        return controller->window() && controller->window()->isVisible()
               && controller->settingsView()->selection().selectedWidgetId() == QLatin1String("stocks");
    }));
    EXPECT_EQ(made.size(), ids.size()) << "a second window or preview was made";
}

// On a screen smaller than the window's usual minimum (1024 x 600 at scale 1.5) the whole window is
// on it, and what does not fit is reached by scrolling inside it.
TEST_F(ControllerTest, OnASmallScreenTheWindowFitsAndItsContentScrolls)
{
    const QRect visible(0, 0, 683, 400);
    auto controller = makeController([] { return QVariant(); }, [] { return false; }, visible);
    open(QStringLiteral("settings"));
    settle();
    QWidget* window = controller->window();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->size(), QSize(651, 368));
    EXPECT_LE(window->minimumWidth(), 651);
    EXPECT_LE(window->minimumHeight(), 368);
    EXPECT_TRUE(visible.contains(window->geometry()));
    auto* scroll = window->findChild<QScrollArea*>(QStringLiteral("configureScroll"));
    ASSERT_NE(scroll, nullptr);
    EXPECT_EQ(scroll->widget(), controller->settingsView());
    EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0) << "the content's foot cannot be reached";
    EXPECT_GT(scroll->horizontalScrollBar()->maximum(), 0) << "the content's right side cannot be reached";
    ConfigureTest::saveScreenshot(*window, "small-screen-window");

    // On a screen with room, nothing scrolls.
    window->close();
    settle();
    controller.reset();
    auto roomy = makeController();
    open(QStringLiteral("settings"));
    settle();
    ASSERT_NE(roomy->window(), nullptr);
    auto* roomyScroll = roomy->window()->findChild<QScrollArea*>(QStringLiteral("configureScroll"));
    ASSERT_NE(roomyScroll, nullptr);
    EXPECT_EQ(roomyScroll->verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(roomyScroll->horizontalScrollBar()->maximum(), 0);
}

// A desktop window: its own icon in task lists, and it closes with Escape or Ctrl+W wherever the
// keyboard focus is inside it.
TEST_F(ControllerTest, ClosesWithEscapeOrCtrlWAndCarriesTheProgramsIcon)
{
    auto controller = makeController();
    const struct {
        const char* name;
        QKeyCombination keys;
    } cases[] = {{"Escape", QKeyCombination(Qt::Key_Escape)},
                 {"Ctrl+W", QKeyCombination(Qt::ControlModifier, Qt::Key_W)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        open(QStringLiteral("settings"));
        settle();
        QPointer<QWidget> window = controller->window();
        ASSERT_NE(window, nullptr);
        EXPECT_FALSE(window->windowIcon().isNull());
        EXPECT_FALSE(window->windowIcon().pixmap(32).isNull());
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window, tessarine::testing::kEventBoundMs));
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : window.data();
        QTest::keyClick(target, c.keys.key(), c.keys.keyboardModifiers());
        settle();
        EXPECT_EQ(controller->window(), nullptr);
        EXPECT_TRUE(window.isNull() || !window->isVisible());
    }
}

// Counts the paints each watched widget receives.
class PaintCounter : public QObject {
public:
    QHash<QObject*, int> paints;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints[watched];
        return false;
    }
};

// A page switch repaints the sidebar's rows it changes, not the whole sidebar: every row repainted, and
// its repaint flushed to the screen, made each switch cost the main thread as much as opening the window.
TEST_F(ControllerTest, APageSwitchRepaintsOnlyTheSidebarRowsItChanges)
{
    auto controller = makeController();
    QWidget* window = openOnScreen(QStringLiteral("timer"));
    ASSERT_NE(window, nullptr);
    FocusGroupAndWidgetListPanel* sidebar = controller->settingsView()->sidebar();
    ConfigureSelection& selection = controller->settingsView()->selection();

    // A page's row in the sidebar: the list's row of its widget, or the row of its own button.
    QHash<QString, QWidget*> rows;
    for (QWidget* row : sidebar->findChildren<QWidget*>()) {
        const QString name = row->objectName();
        if (name.startsWith(QStringLiteral("row:")))
            rows.insert(name.mid(4), row);
    }
    ASSERT_GE(rows.size(), 20) << "the widget rows were not found";
    rows.insert(kFocusGroupsPageId, sidebar->findChild<QWidget*>(QStringLiteral("focusGroupsRow")));
    rows.insert(kSettingsPageId, sidebar->findChild<QWidget*>(QStringLiteral("settingsRow")));
    const auto rowOf = [&](QObject* object) -> QString {
        for (auto it = rows.cbegin(); it != rows.cend(); ++it) {
            for (QObject* o = object; o; o = o->parent()) {
                if (o == it.value())
                    return it.key();
            }
        }
        return {};
    };

    PaintCounter counter;
    for (QWidget* row : rows) {
        ASSERT_NE(row, nullptr);
        row->installEventFilter(&counter);
        for (QWidget* child : row->findChildren<QWidget*>())
            child->installEventFilter(&counter);
    }
    const struct {
        const char* to;
    } switches[] = {{"music"}, {"focusgroups"}, {"pomodoro"}, {"settings"}, {"stocks"}, {"weather"}};
    QString from = QStringLiteral("timer");
    for (const auto& step : switches) {
        const QString to = QString::fromLatin1(step.to);
        counter.paints.clear();
        selection.setSelectedWidgetId(to);
        // The new page paints once it is laid out; the rows it changed paint in the same pass.
        ASSERT_TRUE(tessarine::testing::waitUntil([&] {
            QCoreApplication::processEvents();
            return std::any_of(counter.paints.keyBegin(), counter.paints.keyEnd(),
                               [&](QObject* o) { return rowOf(o) == to; });
        })) << "the row of "
            << step.to << " was never repainted";
        settle();
        QStringList others;
        for (auto it = counter.paints.cbegin(); it != counter.paints.cend(); ++it) {
            const QString row = rowOf(it.key());
            if (row != from && row != to && !others.contains(row))
                others << row;
        }
        EXPECT_TRUE(others.isEmpty()) << "from " << from.toStdString() << " to " << step.to
                                      << " also repainted: " << others.join(QStringLiteral(", ")).toStdString();
        from = to;
    }
}

// The widget list's colours are the same whether the window is active or not, so a change of the
// active window leaves its picture as it is: each repaint of every row, sent whole to the display,
// cost the main thread as much as a page switch whenever the user moved between windows. A list
// whose selection is drawn in other colours in an inactive window still repaints.
TEST_F(ControllerTest, ActivatingTheWindowRepaintsTheWidgetListOnlyWhenItsColoursChange)
{
    auto controller = makeController();
    QWidget* window = openOnScreen(QStringLiteral("timer"));
    ASSERT_NE(window, nullptr);
    QListWidget* list = controller->settingsView()->sidebar()->widgetList();
    ASSERT_NE(list, nullptr);
    ASSERT_GE(list->count(), 20);

    PaintCounter counter;
    list->viewport()->installEventFilter(&counter);
    for (QWidget* child : list->viewport()->findChildren<QWidget*>())
        child->installEventFilter(&counter);
    const auto paints = [&] {
        int total = 0;
        for (const int n : counter.paints)
            total += n;
        return total;
    };

    const struct {
        const char* name;
        bool otherInactiveHighlight;
        bool repaints;
    } cases[] = {{"the same colours", false, false}, {"another inactive highlight", true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QPalette palette = window->palette();
        if (c.otherInactiveHighlight)
            palette.setColor(QPalette::Inactive, QPalette::Highlight, QColor(0x80, 0x80, 0x80));
        list->setPalette(palette);
        settle();
        counter.paints.clear();
        for (const QEvent::Type type : {QEvent::WindowDeactivate, QEvent::WindowActivate}) {
            QEvent event(type);
            QCoreApplication::sendEvent(window, &event);
        }
        if (c.repaints) {
            EXPECT_TRUE(tessarine::testing::waitUntil([&] {
                QCoreApplication::processEvents();
                return counter.paints.value(list->viewport()) > 0;
            })) << "the list kept colours it no longer has";
        }
        settle();
        if (!c.repaints) {
            EXPECT_EQ(paints(), 0) << "the list and its rows were repainted for nothing";
        }
    }
}

// What a screen reader hears, read through Qt's accessibility interface: every control on the
// sidebar has a name, and the widget rows are named after their widgets.
TEST_F(ControllerTest, SidebarControlsHaveAccessibleNames)
{
    auto controller = makeController();
    store->setUseFocusGroups(false);
    open();
    settle();
    QWidget* window = controller->window();
    ASSERT_NE(window, nullptr);
    FocusGroupAndWidgetListPanel* sidebar = controller->settingsView()->sidebar();

    QStringList unnamed;
    int checkBoxes = 0;
    for (QWidget* control : sidebar->findChildren<QWidget*>()) {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
        if (!accessible || !control->isVisibleTo(window))
            continue;
        const QAccessible::Role role = accessible->role();
        if (role != QAccessible::CheckBox && role != QAccessible::Button && role != QAccessible::List)
            continue;
        checkBoxes += role == QAccessible::CheckBox;
        if (accessible->text(QAccessible::Name).trimmed().isEmpty())
            unnamed << control->objectName() + QStringLiteral(" (") + control->metaObject()->className() + u')';
    }
    EXPECT_TRUE(unnamed.isEmpty()) << unnamed.join(QStringLiteral(", ")).toStdString();
    EXPECT_GE(checkBoxes, 20) << "the widget rows' check boxes were not found";
    EXPECT_EQ(
        QAccessible::queryAccessibleInterface(sidebar->findChild<QWidget*>("enabled:stocks"))->text(QAccessible::Name),
        "Show Stocks in the strip");
    EXPECT_EQ(
        QAccessible::queryAccessibleInterface(sidebar->findChild<QWidget*>("useFocusGroups"))->text(QAccessible::Name),
        "Use Focus Groups");

    // The list's rows, as its accessible children.
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(sidebar->widgetList());
    ASSERT_NE(list, nullptr);
    QStringList rowNames;
    for (int i = 0; i < list->childCount(); ++i) {
        QAccessibleInterface* row = list->child(i);
        if (row && row->role() == QAccessible::ListItem)
            rowNames << row->text(QAccessible::Name);
    }
    EXPECT_EQ(rowNames.size(), sidebar->widgetList()->count());
    EXPECT_FALSE(rowNames.contains(QString())) << rowNames.join(u'|').toStdString();
    EXPECT_TRUE(rowNames.contains(QStringLiteral("Stocks")));

    // Keyboard accelerators on the sidebar's own rows.
    for (const char* name : {"focusGroupsButton", "settingsButton"})
        EXPECT_FALSE(QKeySequence::mnemonic(sidebar->findChild<QPushButton*>(name)->text()).isEmpty()) << name;
}

// Walked with Tab alone, the window's stops come round to the start, and the widget list is one stop
// however many rows it has: its rows are reached with the arrows, their boxes ticked with Space.
TEST_F(ControllerTest, TabPassesTheWidgetListInOneStepAndComesRound)
{
    auto controller = makeController();
    open(QStringLiteral("pomodoro"));
    settle();
    QWidget* window = controller->window();
    ASSERT_NE(window, nullptr);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window, tessarine::testing::kEventBoundMs));
    QListWidget* list = controller->settingsView()->sidebar()->widgetList();
    list->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), list);

    QStringList stops;
    QWidget* focus = list;
    for (int step = 0; step < 200; ++step) {
        QTest::keyClick(focus, Qt::Key_Tab);
        focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr) << "Tab left the keys on nothing after " << stops.join(", ").toStdString();
        if (focus == list)
            break;
        EXPECT_FALSE(list->isAncestorOf(focus)) << "a stop inside the list: " << focus->objectName().toStdString();
        EXPECT_TRUE(focus->isVisibleTo(window)) << "a hidden stop: " << focus->objectName().toStdString();
        stops << focus->objectName();
    }
    EXPECT_EQ(focus, list) << "Tab never came back to the list; stops: " << stops.join(", ").toStdString();
    EXPECT_GE(stops.size(), 5) << "the page's own controls were not reached";

    // Shift-Tab from the stop after the list comes back to it.
    list->setFocus(Qt::TabFocusReason);
    QTest::keyClick(list, Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), list);
}

TEST_F(ControllerTest, ARequestWithoutAPageDiscardsOneStillPending)
{
    auto controller = makeController();
    open(QStringLiteral("stocks"));
    open();
    settle();
    ASSERT_NE(controller->window(), nullptr);
    EXPECT_FALSE(posted.contains(tessarineConfigureSelectWidget));
    EXPECT_TRUE(posted.contains(tessarineConfigureWindowDidAppear));
    EXPECT_FALSE(controller->settingsView()->selection().selectedWidgetId());
    EXPECT_EQ(controller->settingsView()->panel()->pageKind(), WidgetSettingsPanel::PageKind::placeholder);
}

TEST_F(ControllerTest, AMinimisedWindowIsRestoredNotReplaced)
{
    auto controller = makeController();
    open();
    settle();
    QPointer<QWidget> window = controller->window();
    window->showMinimized();
    settle();
    open(QStringLiteral("timer"));
    settle();
    EXPECT_EQ(controller->window(), window.data());
    EXPECT_FALSE(window->isMinimized());
    EXPECT_EQ(controller->settingsView()->selection().selectedWidgetId(), "timer");
}

TEST_F(ControllerTest, SizeAndSidebarWidthSurviveClosing)
{
    auto controller = makeController();
    open();
    settle();
    controller->window()->resize(900, 700);
    settle();
    SettingsView* view = controller->settingsView();
    view->splitter()->setSizes({300, 600});
    emit view->splitter()->splitterMoved(300, 1);
    EXPECT_EQ(defaults->doubleValue(SettingsView::kLeftPanelWidthKey), 300);

    controller->window()->close();
    settle();
    EXPECT_EQ(controller->window(), nullptr);
    EXPECT_EQ(defaults->doubleValue(SettingsWindowController::kWindowWidthKey), 900);
    EXPECT_EQ(defaults->doubleValue(SettingsWindowController::kWindowHeightKey), 700);

    open();
    settle();
    ASSERT_NE(controller->window(), nullptr);
    EXPECT_EQ(controller->window()->size(), QSize(900, 700));
    EXPECT_EQ(controller->settingsView()->leftPanelWidth(), 300);
    EXPECT_FALSE(controller->settingsView()->selection().selectedWidgetId()) << "view state starts afresh";
}

TEST_F(ControllerTest, NarrowOrBrokenStoredValuesAreIgnored)
{
    defaults->setDouble(SettingsView::kLeftPanelWidthKey, 150);
    defaults->setString(SettingsWindowController::kWindowWidthKey, "wide");
    auto controller = makeController();
    open();
    settle();
    EXPECT_EQ(controller->window()->width(), 1064);
    EXPECT_EQ(controller->settingsView()->leftPanelWidth(), 212);
}

TEST_F(ControllerTest, AppearanceFollowsTheDesktopAndProbesOncePerWindow)
{
    QVariant style;
    bool probeDark = true;
    int probes = 0;
    auto controller = makeController([&] { return style; },
                                     [&] {
                                         ++probes;
                                         return probeDark;
                                     });
    open();
    settle();
    EXPECT_EQ(controller->colorSchemeBridge().colorScheme(), ColorScheme::dark);
    EXPECT_EQ(probes, 1) << "the applications around one opening share one probe";
    EXPECT_LT(controller->window()->palette().color(QPalette::Window).lightness(), 128);
    controller->settingsView()->selection().setSelectedWidgetId(QStringLiteral("clipboard"));
    settle();
    ConfigureTest::saveScreenshot(*controller->window(), "window-dark-clipboard");

    style = QStringLiteral("light");
    controller->configureWindowSyncAppearance();
    EXPECT_EQ(controller->colorSchemeBridge().colorScheme(), ColorScheme::light);
    EXPECT_GT(controller->window()->palette().color(QPalette::Window).lightness(), 128);

    style = QVariant(qint64(1));
    controller->configureWindowSyncAppearance();
    EXPECT_EQ(controller->colorSchemeBridge().colorScheme(), ColorScheme::dark);
}

TEST(AppearanceStyle, StatedValues)
{
    EXPECT_EQ(AppearanceResolver::styleIsDark(QStringLiteral("DARK")), true);
    EXPECT_EQ(AppearanceResolver::styleIsDark(QStringLiteral("Light")), false);
    EXPECT_EQ(AppearanceResolver::styleIsDark(QVariant(0)), false);
    EXPECT_EQ(AppearanceResolver::styleIsDark(QVariant(1.0)), true);
    EXPECT_EQ(AppearanceResolver::styleIsDark(QVariant(2)), std::nullopt);
    EXPECT_EQ(AppearanceResolver::styleIsDark(QStringLiteral("Auto")), std::nullopt);
    EXPECT_EQ(AppearanceResolver::styleIsDark(QVariant()), std::nullopt);
}

TEST(AppearanceStyle, ProbeCachedForOneAndAHalfSeconds)
{
    platform::FakeClock clock;
    int probes = 0;
    AppearanceResolver resolver(
        clock, [] { return QVariant(); },
        [&] {
            ++probes;
            return false;
        });
    resolver.resolveDark();
    clock.advanceMs(1400);
    resolver.resolveDark();
    EXPECT_EQ(probes, 1);
    clock.advanceMs(200);
    resolver.resolveDark();
    EXPECT_EQ(probes, 2);
    resolver.clearCache();
    resolver.resolveDark();
    EXPECT_EQ(probes, 3);
}

// Preferences whose file could not be read at this start and was kept aside.
class KeptAsideStorage final : public platform::PreferencesStorage {
public:
    QVariantMap load() override { return {}; }
    bool save(const QVariantMap&) override { return true; }
    QString loadNotice() const override
    {
        return QStringLiteral("Your preferences file is not JSON (unterminated object at offset 11); it was kept "
                              "as /home/user/.config/vantorel.Tessarine/preferences.json.unreadable-20261215T140000Z "
                              "and Tessarine started with its defaults.");
    }
};

class KeptAsideTest : public ConfigureTest {
protected:
    KeptAsideTest() : ConfigureTest(std::make_unique<platform::UserDefaults>(std::make_unique<KeptAsideStorage>())) {}
};

// The strip's notice goes after a while; the configure window, where a user goes to put the widgets
// back, says at its top what became of the settings, whole, with the kept file's name, for the run.
TEST_F(KeptAsideTest, TheConfigureWindowSaysTheKeptFileAtItsTop)
{
    SettingsView view(*services);
    view.resize(1064, 843);
    view.show();
    settle();
    auto* notice = view.findChild<QLabel*>(QStringLiteral("settingsLoadNotice"));
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->isVisible());
    EXPECT_EQ(notice->text(), defaults->loadNotice());
    EXPECT_TRUE(notice->text().contains(QLatin1String("preferences.json.unreadable-20261215T140000Z")));
    // Whole: wrapped to the window's width, its lines all inside its own height.
    EXPECT_LE(notice->width(), view.width());
    EXPECT_GE(notice->height(), notice->heightForWidth(notice->width()));
    // At the top: above everything else the window holds.
    for (QWidget* other : view.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (other != notice && other->isVisible()) {
            EXPECT_LE(notice->geometry().bottom(), other->geometry().top()) << other->objectName().toStdString();
        }
    }
    saveScreenshot(view, QStringLiteral("configure-kept-aside-notice"));
}

TEST_F(ControllerTest, AStartThatLostNothingShowsNoNoticeInTheConfigureWindow)
{
    SettingsView view(*services);
    EXPECT_EQ(view.findChild<QLabel*>(QStringLiteral("settingsLoadNotice")), nullptr);
}

} // namespace
} // namespace tessarine::configure
