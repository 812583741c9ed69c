// What the widget folders register reaches the catalogue and the configure window, which hands a
// folder's page its own services.
#include "app/WidgetRegistrations.h"
#include "configure/ConfigureFixture.h"
#include "configure/WidgetSettingsContent.h"
#include "settings/WidgetCatalogue.h"
#include "settings/WidgetRegistrar.h"
#include "widgets/media/MediaWidgetModule.h"

#include <QLabel>

#include <gtest/gtest.h>

namespace tessarine::app {
namespace {

// Registrations are kept outside the fixture, so they would carry over into the next test of the
// same process.
class WidgetRegistrationsTest : public configure::testing::ConfigureTest {
protected:
    // Clears views and pages in the destructor, which runs even when a test body stopped at a
    // failed assertion.
    ~WidgetRegistrationsTest() override
    {
        settings::resetWidgetViewRegistrations();
        configure::resetWidgetPageRegistrations();
    }
};

// The object name tells the tests which maker produced a widget. With a null parent the caller
// owns the label.
QWidget* namedLabel(const QString& name, QWidget* parent)
{
    auto* label = new QLabel(name, parent);
    label->setObjectName(name);
    return label;
}

TEST_F(WidgetRegistrationsTest, ViewsPagesDashboardsAndHooksReachTheirPlaces)
{
    settings::WidgetRegistrar registrar;
    settings::WidgetViewMakers views;
    views.makeMenuBarView = [](const settings::StripViewContext&, QWidget* parent) {
        return namedLabel("drivesStrip", parent);
    };
    ASSERT_TRUE(registrar.addViews("drives", views));
    // Stays null until the page is made; the maker then stores the address of the store it was
    // handed.
    settings::WidgetSettingsStore* pageStore = nullptr;
    ASSERT_TRUE(registrar.addSettingsPage("drives", [&](settings::WidgetPageServices s, QWidget* parent) {
        pageStore = &s.store;
        return namedLabel("drivesPage", parent);
    }));
    // Registered under another kind than the page above, so each can be checked without the other
    // standing in for it.
    ASSERT_TRUE(registrar.addDashboard(
        "habits", [](settings::WidgetPageServices, QWidget* parent) { return namedLabel("habitsChart", parent); }));
    QStringList added;
    registrar.hooks().addToAppLauncher = [&](const QString& path) { added << path; };

    // Up to here the makers and the hook sit only in the registrar; this call passes them on to
    // the catalogue, the configure window and the given services.
    applyWidgetRegistrations(registrar, *services);

    // Made without a parent, so the test owns the strip and has to delete it.
    std::unique_ptr<QWidget> strip(settings::widgetForId("drives")->makeMenuBarView(nullptr));
    EXPECT_EQ(strip->objectName(), "drivesStrip");

    configure::WidgetSettingsContent drives("drives", *services);
    ASSERT_NE(drives.page(), nullptr);
    EXPECT_EQ(drives.page()->objectName(), "drivesPage");
    // Compares addresses: an equal but separate store would not pass.
    EXPECT_EQ(pageStore, store.get()) << "the page works on the window's services, not the program's";

    configure::WidgetSettingsContent habits("habits", *services);
    // The page shown follows the selected tab, so the dashboard is selected before it is looked
    // up.
    habits.setSelectedTab(configure::WidgetDetailTab::dashboard);
    ASSERT_NE(habits.page(), nullptr);
    EXPECT_EQ(qobject_cast<QLabel*>(habits.page())->text(), "habitsChart");

    // Checked first because calling an empty std::function throws.
    ASSERT_TRUE(services->hooks.addToAppLauncher);
    services->hooks.addToAppLauncher(QStringLiteral("/usr/share/applications/org.gnome.gedit.desktop"));
    EXPECT_EQ(added, QStringList{"/usr/share/applications/org.gnome.gedit.desktop"});
}

TEST_F(WidgetRegistrationsTest, TheProgramRegistersItsOwnKindsAndTheMediaWidgetModuleTheVideoHooks)
{
    settings::WidgetRegistrar registrar;
    registerBuiltInWidgets(registrar);
    ASSERT_TRUE(registrar.views().contains("feednotices"));
    EXPECT_TRUE(registrar.views().value("feednotices").makeMenuBarView);
    EXPECT_TRUE(registrar.views().value("feednotices").makeView);
    EXPECT_TRUE(registrar.views().contains("quickcommands"));

    // A fresh registrar, so the hook found in it can only come from the media module.
    settings::WidgetRegistrar media;
    widgets::media::MediaWidgetModule().registerWidgets(media, services->pageServices());
    EXPECT_TRUE(media.hooks().videoHasPageTitle);
}

} // namespace
} // namespace tessarine::app
