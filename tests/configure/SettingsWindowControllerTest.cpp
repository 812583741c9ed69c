#include "configure/SettingsWindowController.h"

#include "ConfigureFixture.h"
#include "configure/ConfigureNotifications.h"
#include "configure/ConfigureSelection.h"
#include "configure/FocusGroupAndWidgetListPanel.h"
#include "configure/SettingsView.h"
#include "configure/WidgetSettingsPanel.h"

#include <QListWidget>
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
        {"a frame too narrow to cap leaves the width", 1064, 600, QRect(0, 0, 800, 900), {1064, 600}},
        {"a frame too short to cap leaves the height", 900, 980, QRect(0, 0, 1440, 540), {900, 980}},
        {"no screen", 4000, 3000, std::nullopt, {4000, 3000}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SettingsWindowController::contentSize(c.w, c.h, c.frame), c.expected) << c.name;
}

class ControllerTest : public ConfigureTest {
protected:
    std::unique_ptr<SettingsWindowController> makeController(AppearanceResolver::StyleReader reader = [] { return QVariant(); },
                                                             AppearanceResolver::Probe probe = [] { return false; })
    {
        return std::make_unique<SettingsWindowController>(
            *services, std::make_unique<AppearanceResolver>(clock, reader, probe),
            [] { return std::optional<QRect>(QRect(0, 0, 1440, 875)); });
    }

    void open(const std::optional<QString>& id = std::nullopt)
    {
        QVariantMap info;
        if (id)
            info.insert(kConfigureWidgetIdKey, *id);
        center.post(tessarineOpenSettings, nullptr, info);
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
    auto controller = makeController([&] { return style; }, [&] { ++probes; return probeDark; });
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
    AppearanceResolver resolver(clock, [] { return QVariant(); }, [&] { ++probes; return false; });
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

} // namespace
} // namespace tessarine::configure
