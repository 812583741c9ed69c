// A widget folder's registration: what the registrar takes and what it refuses.
#include "settings/WidgetRegistrar.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace tessarine::settings {
namespace {

TEST(WidgetRegistrar, TakesCatalogueIdsAndDashboardsOnlyForTheThreeThatHaveOne)
{
    const WidgetPageMaker page = [](WidgetPageServices, QWidget* parent) { return new QWidget(parent); };
    const WidgetViewMakers views{[](QWidget* parent) { return new QWidget(parent); }, {}, {}};
    const struct {
        const char* id;
        bool views;
        bool settingsPage;
        bool dashboard;
    } cases[] = {
        {"pomodoro", true, true, true},    {"habits", true, true, true},       {"mood", true, true, true},
        {"jira", true, true, false},       {"feednotices", true, true, false}, {"nosuchwidget", false, false, false},
        {"Pomodoro", false, false, false}, {"", false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        WidgetRegistrar registrar;
        EXPECT_EQ(registrar.addViews(c.id, views), c.views);
        EXPECT_EQ(registrar.addSettingsPage(c.id, page), c.settingsPage);
        EXPECT_EQ(registrar.addDashboard(c.id, page), c.dashboard);
        EXPECT_EQ(registrar.views().contains(c.id), c.views);
        EXPECT_EQ(registrar.settingsPages().contains(c.id), c.settingsPage);
        EXPECT_EQ(registrar.dashboards().contains(c.id), c.dashboard);
    }

    WidgetRegistrar registrar;
    EXPECT_FALSE(registrar.addSettingsPage("jira", {})) << "an empty maker is refused";
    EXPECT_FALSE(registrar.addDashboard("mood", {}));
    EXPECT_TRUE(registrar.settingsPages().isEmpty());
}

} // namespace
} // namespace tessarine::settings
