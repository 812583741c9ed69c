
/*
 * Exercises the page that the configure window builds for one widget id, along with the
 * whole-number parser behind its minute fields. Tests call open() to build and show a page, then
 * look its controls up by object name, drive them, and check what is displayed or stored. Widget
 * pointers belong to the page that was open when they were looked up, so another open()
 * invalidates them. Page registrations are made through free functions rather than the fixture, so
 * the tests that add one also reset it.
 */
#include "ConfigureFixture.h"
#include "configure/ConfigureAppearance.h"
#include "configure/WidgetSettingsContent.h"
#include "settings/FormControls.h"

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

namespace tessarine::configure {
namespace {

using testing::ConfigureTest;

class SectionsTest : public ConfigureTest {
protected:
    // The page the configure window shows for a widget id, shown offscreen.
    WidgetSettingsContent& open(const QString& id)
    {
        // The new page is fully built before the assignment destroys the previous one, so both
        // exist for a moment.
        content = std::make_unique<WidgetSettingsContent>(id, *services);
        content->resize(700, 1400);
        content->show();
        settle();
        return *content;
    }

    template <typename T>
    T* find(const QString& name) const
    {
        // EXPECT, not ASSERT: an ASSERT cannot be used in a function that returns a value. A
        // missing control is reported by name and null is returned, so the caller still has to
        // stop before dereferencing it.
        T* control = content->findChild<T*>(name);
        EXPECT_NE(control, nullptr) << name.toStdString();
        return control;
    }

    void type(const QString& field, const QString& text)
    {
        auto* edit = find<QLineEdit>(field);
        edit->setText(text);
        emit edit->editingFinished();
    }

    // Relative to the page: false for a name that does not exist as well as for a widget hidden by
    // itself or by a parent inside the page.
    bool visible(const QString& name) const
    {
        auto* widget = content->findChild<QWidget*>(name);
        return widget && widget->isVisibleTo(content.get());
    }

    std::unique_ptr<WidgetSettingsContent> content;
};

TEST(DurationField, RefusesValuesWhoseSecondsOverflow)
{
    // 153722867280912930 minutes is 9223372036854775800 seconds, 7 below the qint64 maximum; one
    // minute more would pass it.
    const qint64 maxMinutes = std::numeric_limits<qint64>::max() / 60;
    EXPECT_EQ(settings::parseWholeNumber(QString::number(maxMinutes), settings::NumberLimit::MinutesToSeconds), maxMinutes);
    EXPECT_FALSE(settings::parseWholeNumber(QString::number(maxMinutes + 1), settings::NumberLimit::MinutesToSeconds));
    // Division truncates toward zero, so the quotient is -153722867280912930 and still fits;
    // subtracting 1 gives the first negative value that does not.
    EXPECT_FALSE(settings::parseWholeNumber(QString::number(std::numeric_limits<qint64>::min() / 60 - 1), settings::NumberLimit::MinutesToSeconds));
    EXPECT_EQ(settings::parseWholeNumber(QString::number(maxMinutes + 1), settings::NumberLimit::None), maxMinutes + 1);
    EXPECT_EQ(settings::parseWholeNumber(" -5 ", settings::NumberLimit::MinutesToSeconds), -5);
    EXPECT_FALSE(settings::parseWholeNumber("12abc", settings::NumberLimit::None));
    // Twenty digits exceed qint64 itself, so this is refused even without a seconds limit.
    EXPECT_FALSE(settings::parseWholeNumber("99999999999999999999", settings::NumberLimit::None));
}

TEST_F(SectionsTest, AWidgetWithADashboardShowsTwoTabsAndFillsTheChosenOne)
{
    registerWidgetSettingsPage("pomodoro", [](ConfigureServices&, QWidget* parent) {
        auto* page = new QLabel("Focus timer page", parent);
        page->setObjectName("pomodoroOwnPage");
        return page;
    });
    open("pomodoro");
    EXPECT_TRUE(visible("tab:Settings"));
    EXPECT_TRUE(visible("pomodoroOwnPage"));

    // The chosen tab is filled with the selection colour, the other is not.
    auto fillOf = [](QPushButton* tab) {
        // Half-way across and three pixels down, the sample reads the tab's fill as long as its
        // title stays below that row.
        const QImage image = tab->grab().toImage();
        return image.pixelColor(image.width() / 2, 3);
    };
    auto* settingsTab = find<QPushButton>("tab:Settings");
    auto* dashboardTab = find<QPushButton>("tab:Dashboard");
    const QColor highlight = settingsTab->palette().color(QPalette::Highlight);
    EXPECT_EQ(fillOf(settingsTab), highlight);
    EXPECT_NE(fillOf(dashboardTab), highlight);
    dashboardTab->click();
    EXPECT_EQ(content->selectedTab(), WidgetDetailTab::dashboard);
    EXPECT_EQ(fillOf(dashboardTab), highlight);
    EXPECT_NE(fillOf(settingsTab), highlight);
    // Looked up directly because visible() would also be false for a page merely hidden; null
    // shows it has left the widget tree.
    EXPECT_EQ(content->findChild<QLabel*>("pomodoroOwnPage"), nullptr);
    resetWidgetPageRegistrations();

    open("timer");
    EXPECT_FALSE(visible("detailTabs")) << "no dashboard, no tabs";
}

// The look switched while the page is open: the tabs take the new look's colours, not the old one's.
TEST_F(SectionsTest, TheTabsFollowASwitchOfLook)
{
    // Saves the palette on construction, so it must precede the first setPalette(); the destructor
    // restores it even if the test returns early.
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
    // The page opened in light, so dark comes first and each pass is a real change of look.
    for (const ColorScheme scheme : {ColorScheme::dark, ColorScheme::light}) {
        const QPalette palette = AppearanceResolver::paletteFor(scheme);
        QApplication::setPalette(palette);
        settle();
        EXPECT_EQ(fillOf(dashboardTab), palette.color(QPalette::Highlight)) << int(scheme);
        EXPECT_EQ(fillOf(settingsTab), palette.color(QPalette::Button)) << int(scheme);
    }
}

TEST_F(SectionsTest, AKindWithoutAPageShowsAnEmptyFormAndARegisteredPageShows)
{
    open("feednotices");
    EXPECT_EQ(content->page(), nullptr) << "no page: an empty form";
    EXPECT_FALSE(visible("detailTabs"));

    registerWidgetSettingsPage("drives", [](ConfigureServices&, QWidget* parent) {
        auto* page = new QLabel("Drives page", parent);
        page->setObjectName("drivesOwnPage");
        return page;
    });
    open("drives");
    EXPECT_TRUE(visible("drivesOwnPage"));
    resetWidgetPageRegistrations();
}

TEST_F(SectionsTest, CredentialFieldsWriteOnlyWhatTheUserTyped)
{
    // The store started before the keyring item could be read: it holds an empty token.
    ASSERT_EQ(secrets.write("googleWorkspace.oauthClientSecret", QStringLiteral("stored")), platform::SecretStore::Status::Ok);
    open("googleworkspace");
    auto* field = find<QLineEdit>("googleWorkspaceOAuthClientSecret");
    ASSERT_NE(field, nullptr);

    // Tabbing through the untouched field.
    emit field->editingFinished();
    EXPECT_EQ(secrets.read("googleWorkspace.oauthClientSecret"), QStringLiteral("stored"));

    field->setFocus();
    // Key events count as user edits for QLineEdit; setText() would not emit textEdited.
    QTest::keyClicks(field, "typed");
    emit field->editingFinished();
    EXPECT_EQ(store->googleWorkspaceOAuthClientSecret(), QStringLiteral("typed"));
    EXPECT_EQ(secrets.read("googleWorkspace.oauthClientSecret"), QStringLiteral("typed"));

    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_Backspace);
    emit field->editingFinished();
    // Clearing the field by hand is an edit too: the item is removed, not stored as an empty
    // string.
    EXPECT_EQ(secrets.read("googleWorkspace.oauthClientSecret"), std::nullopt);

    // A value that arrives later shows in the field.
    store->setGoogleWorkspaceOAuthClientSecret(QStringLiteral("arrived"));
    // The field was left empty above, so this text can only have come from the store, without
    // reopening the page.
    EXPECT_EQ(field->text(), QStringLiteral("arrived"));
}

} // namespace
} // namespace tessarine::configure
