// The page the configure window shows for one widget (its tabs, its form, its credential fields), and
// the parsing of a duration typed in minutes.
#include "ConfigureFixture.h"
#include "configure/ConfigureAppearance.h"
#include "configure/WidgetSettingsContent.h"
#include "settings/FormControls.h"
#include "support/PageControls.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTest>

#include <limits>
#include <tuple>

namespace tessarine::configure {
namespace {

using testing::ConfigureTest;

class SectionsTest : public ConfigureTest, public tessarine::testing::PageControls {
protected:
    // The page the configure window shows for a widget id, shown offscreen.
    WidgetSettingsContent& open(const QString& id)
    {
        content = std::make_unique<WidgetSettingsContent>(id, *services);
        content->resize(700, 1400);
        content->show();
        settle();
        return *content;
    }

    QWidget* pageRoot() const override { return content.get(); }

    // Registers a page of the kind's own: a label that bears `objectName`.
    static void registerStandInPage(const QString& kind, const QString& objectName)
    {
        registerWidgetSettingsPage(kind, [objectName](ConfigureServices&, QWidget* parent) {
            auto* page = new QLabel(objectName, parent);
            page->setObjectName(objectName);
            return page;
        });
    }

    std::unique_ptr<WidgetSettingsContent> content;
};

TEST(DurationField, RefusesValuesWhoseSecondsOverflow)
{
    const qint64 maxMinutes = std::numeric_limits<qint64>::max() / 60;
    EXPECT_EQ(settings::parseWholeNumber(QString::number(maxMinutes), settings::NumberLimit::MinutesToSeconds),
              maxMinutes);
    EXPECT_FALSE(settings::parseWholeNumber(QString::number(maxMinutes + 1), settings::NumberLimit::MinutesToSeconds));
    EXPECT_FALSE(settings::parseWholeNumber(QString::number(std::numeric_limits<qint64>::min() / 60 - 1),
                                            settings::NumberLimit::MinutesToSeconds));
    EXPECT_EQ(settings::parseWholeNumber(QString::number(maxMinutes + 1), settings::NumberLimit::None), maxMinutes + 1);
    EXPECT_EQ(settings::parseWholeNumber(" -5 ", settings::NumberLimit::MinutesToSeconds), -5);
    EXPECT_FALSE(settings::parseWholeNumber("12abc", settings::NumberLimit::None));
    EXPECT_FALSE(settings::parseWholeNumber("99999999999999999999", settings::NumberLimit::None));
}

TEST_F(SectionsTest, AWidgetWithADashboardShowsTwoTabsAndFillsTheChosenOne)
{
    registerStandInPage("pomodoro", "pomodoroOwnPage");
    open("pomodoro");
    EXPECT_TRUE(visible("tab:Settings"));
    EXPECT_TRUE(visible("pomodoroOwnPage"));

    // The chosen tab is filled with the selection colour (darkened as far as its title needs), the other
    // is not.
    auto fillOf = [](QPushButton* tab) {
        const QImage image = tab->grab().toImage();
        return image.pixelColor(image.width() / 2, 3).rgb();
    };
    auto* settingsTab = find<QPushButton>("tab:Settings");
    auto* dashboardTab = find<QPushButton>("tab:Dashboard");
    const QRgb highlight = chosenSegmentFill(settingsTab->palette()).rgb();
    EXPECT_EQ(fillOf(settingsTab), highlight);
    EXPECT_NE(fillOf(dashboardTab), highlight);
    dashboardTab->click();
    EXPECT_EQ(content->selectedTab(), WidgetDetailTab::dashboard);
    EXPECT_EQ(fillOf(dashboardTab), highlight);
    EXPECT_NE(fillOf(settingsTab), highlight);
    EXPECT_EQ(content->findChild<QLabel*>("pomodoroOwnPage"), nullptr);
    resetWidgetPageRegistrations();

    open("timer");
    EXPECT_FALSE(visible("detailTabs")) << "no dashboard, no tabs";
}

// Read by a screen reader, the two tabs are one switch: radio buttons named for the page each shows
// (never "Settings" alone, which the sidebar's own entry is called), the open one checked; the arrows
// move the choice, as in any radio group.
TEST_F(SectionsTest, TheTabsReadAsARadioPairNamingThePageAndWhichIsOpen)
{
    open("pomodoro");
    auto* settingsTab = find<QPushButton>("tab:Settings");
    auto* dashboardTab = find<QPushButton>("tab:Dashboard");
    auto heard = [](QPushButton* tab) {
        QAccessibleInterface* node = QAccessible::queryAccessibleInterface(tab);
        return std::make_tuple(node->role(), node->text(QAccessible::Name), bool(node->state().checked));
    };
    EXPECT_EQ(heard(settingsTab), std::make_tuple(QAccessible::RadioButton, QStringLiteral("Settings page"), true));
    EXPECT_EQ(heard(dashboardTab), std::make_tuple(QAccessible::RadioButton, QStringLiteral("Dashboard page"), false));

    settingsTab->setFocus();
    QTest::keyClick(settingsTab, Qt::Key_Right);
    EXPECT_EQ(content->selectedTab(), WidgetDetailTab::dashboard);
    EXPECT_EQ(heard(settingsTab), std::make_tuple(QAccessible::RadioButton, QStringLiteral("Settings page"), false));
    EXPECT_EQ(heard(dashboardTab), std::make_tuple(QAccessible::RadioButton, QStringLiteral("Dashboard page"), true));
    QTest::keyClick(dashboardTab, Qt::Key_Left);
    EXPECT_EQ(content->selectedTab(), WidgetDetailTab::settings);

    // A screen reader's own action on a half opens its page too.
    QAccessibleInterface* dashboard = QAccessible::queryAccessibleInterface(dashboardTab);
    ASSERT_TRUE(dashboard->actionInterface());
    ASSERT_TRUE(dashboard->actionInterface()->actionNames().contains(QAccessibleActionInterface::toggleAction()));
    dashboard->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_EQ(content->selectedTab(), WidgetDetailTab::dashboard);
    EXPECT_TRUE(visible("dashboard"));
}

// The look switched while the page is open: the tabs take the new look's colours, not the old one's.
TEST_F(SectionsTest, TheTabsFollowASwitchOfLook)
{
    struct AppPalette {
        ~AppPalette() { QApplication::setPalette(saved); }
        QPalette saved = QApplication::palette();
    } restore;
    QApplication::setPalette(AppearanceResolver::paletteFor(ColorScheme::light));
    open("habits");
    auto fillOf = [](QPushButton* tab) {
        const QImage image = tab->grab().toImage();
        return image.pixelColor(image.width() / 2, 3);
    };
    auto* settingsTab = find<QPushButton>("tab:Settings");
    auto* dashboardTab = find<QPushButton>("tab:Dashboard");
    dashboardTab->click();
    for (const ColorScheme scheme : {ColorScheme::dark, ColorScheme::light}) {
        const QPalette palette = AppearanceResolver::paletteFor(scheme);
        QApplication::setPalette(palette);
        settle();
        EXPECT_EQ(fillOf(dashboardTab).rgb(), chosenSegmentFill(palette).rgb()) << int(scheme);
        EXPECT_EQ(fillOf(settingsTab), palette.color(QPalette::Button)) << int(scheme);
    }
}

TEST_F(SectionsTest, AKindWithoutAPageShowsAnEmptyFormAndARegisteredPageShows)
{
    open("feednotices");
    EXPECT_EQ(content->page(), nullptr) << "no page: an empty form";
    EXPECT_FALSE(visible("detailTabs"));

    registerStandInPage("drives", "drivesOwnPage");
    open("drives");
    EXPECT_TRUE(visible("drivesOwnPage"));
    resetWidgetPageRegistrations();
}

TEST_F(SectionsTest, CredentialFieldsWriteOnlyWhatTheUserTyped)
{
    // The store started before the keyring item could be read: it holds an empty token.
    ASSERT_EQ(secrets.write("googleWorkspace.oauthClientSecret", QStringLiteral("stored")),
              platform::SecretStore::Status::Ok);
    open("googleworkspace");
    auto* field = find<QLineEdit>("googleWorkspaceOAuthClientSecret");
    ASSERT_NE(field, nullptr);

    // Tabbing through the untouched field.
    emit field->editingFinished();
    EXPECT_EQ(secrets.read("googleWorkspace.oauthClientSecret"), QStringLiteral("stored"));

    field->setFocus();
    QTest::keyClicks(field, "typed");
    emit field->editingFinished();
    EXPECT_EQ(store->googleWorkspaceOAuthClientSecret(), QStringLiteral("typed"));
    EXPECT_EQ(secrets.read("googleWorkspace.oauthClientSecret"), QStringLiteral("typed"));

    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_Backspace);
    emit field->editingFinished();
    EXPECT_EQ(secrets.read("googleWorkspace.oauthClientSecret"), std::nullopt);

    // A value that arrives later shows in the field.
    store->setGoogleWorkspaceOAuthClientSecret(QStringLiteral("arrived"));
    EXPECT_EQ(field->text(), QStringLiteral("arrived"));
}

} // namespace
} // namespace tessarine::configure
