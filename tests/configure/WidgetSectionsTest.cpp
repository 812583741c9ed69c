#include "configure/WidgetSections.h"

#include "ConfigureFixture.h"
#include "configure/WidgetSettingsContent.h"
#include "settings/FormControls.h"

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
        content = std::make_unique<WidgetSettingsContent>(id, *services);
        content->resize(700, 1400);
        content->show();
        settle();
        return *content;
    }

    template <typename T>
    T* find(const QString& name) const
    {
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

    bool visible(const QString& name) const
    {
        auto* widget = content->findChild<QWidget*>(name);
        return widget && widget->isVisibleTo(content.get());
    }

    std::unique_ptr<WidgetSettingsContent> content;
};

TEST(DurationField, RefusesValuesWhoseSecondsOverflow)
{
    const qint64 maxMinutes = std::numeric_limits<qint64>::max() / 60;
    EXPECT_EQ(settings::parseWholeNumber(QString::number(maxMinutes), settings::NumberLimit::MinutesToSeconds), maxMinutes);
    EXPECT_FALSE(settings::parseWholeNumber(QString::number(maxMinutes + 1), settings::NumberLimit::MinutesToSeconds));
    EXPECT_FALSE(settings::parseWholeNumber(QString::number(std::numeric_limits<qint64>::min() / 60 - 1), settings::NumberLimit::MinutesToSeconds));
    EXPECT_EQ(settings::parseWholeNumber(QString::number(maxMinutes + 1), settings::NumberLimit::None), maxMinutes + 1);
    EXPECT_EQ(settings::parseWholeNumber(" -5 ", settings::NumberLimit::MinutesToSeconds), -5);
    EXPECT_FALSE(settings::parseWholeNumber("12abc", settings::NumberLimit::None));
    EXPECT_FALSE(settings::parseWholeNumber("99999999999999999999", settings::NumberLimit::None));
}

TEST_F(SectionsTest, PomodoroWritesItsKeys)
{
    open("pomodoro");
    EXPECT_TRUE(visible("tab:Settings"));
    type("pomodoroWorkMinutes", "50");
    EXPECT_EQ(defaults->integer("pomodoro.workMinutes"), 50);
    type("pomodoroBreakMinutes", "0");
    EXPECT_EQ(defaults->integer("pomodoro.breakMinutes"), 0) << "stored as typed";
    type("pomodoroWorkMinutes", "153722867280912931"); // one more than fits as seconds
    EXPECT_EQ(store->pomodoroWorkMinutes(), 50);
    EXPECT_EQ(find<QLineEdit>("pomodoroWorkMinutes")->text(), "50") << "the field shows the kept value again";
    type("pomodoroWorkMinutes", "soon");
    EXPECT_EQ(store->pomodoroWorkMinutes(), 50);

    EXPECT_FALSE(visible("pomodoroShowCompletedCycles"));
    find<QCheckBox>("pomodoroShowFillBar")->click();
    EXPECT_TRUE(visible("pomodoroShowCompletedCycles"));
    find<QCheckBox>("pomodoroHideTime")->click();
    EXPECT_EQ(defaults->boolValue("pomodoro.showTime", true), false);
    type("pomodoroCycleSpacing", "50");
    EXPECT_EQ(store->pomodoroCycleSpacing(), 50);
    EXPECT_EQ(defaults->integer("pomodoro.cycleSpacing"), 20);

    EXPECT_EQ(find<QLabel>("pomodoroTintAlpha.value")->text(), "12%");
    auto* alpha = find<QSlider>("pomodoroTintAlpha");
    alpha->setValue(alpha->maximum());
    EXPECT_DOUBLE_EQ(defaults->doubleValue("pomodoro.tintAlpha"), 0.5);
    find<settings::ColorWell>("pomodoroWorkTintColor")->setColor(QColor::fromRgbF(0.0f, 0.5f, 1.0f, 0.3f));
    EXPECT_DOUBLE_EQ(defaults->doubleValue("pomodoro.workTintRed", -1), 0.0);
    EXPECT_DOUBLE_EQ(defaults->doubleValue("pomodoro.workTintBlue", -1), 1.0);

    // Focus groups: the section appears with the switch; "None" removes the key.
    EXPECT_FALSE(visible("section:Focus groups"));
    useGroups({{"fg-a", "Deep", {}}, {"fg-b", "Rest", {}}}, "fg-a");
    store->setUseFocusGroups(true);
    EXPECT_TRUE(visible("section:Focus groups"));
    auto* work = find<QComboBox>("pomodoroWorkFocusGroupId");
    ASSERT_EQ(work->count(), 3);
    EXPECT_EQ(work->itemText(0), "None");
    work->setCurrentIndex(2);
    emit work->activated(2);
    EXPECT_EQ(defaults->string("pomodoro.workFocusGroupId"), "fg-b");
    work->setCurrentIndex(0);
    emit work->activated(0);
    EXPECT_FALSE(defaults->contains("pomodoro.workFocusGroupId"));
    focusGroups->renameGroup("fg-b", "Recover");
    EXPECT_EQ(work->itemText(2), "Recover");
    type("pomodoroAutoSwitchCountdownSeconds", "0");
    EXPECT_EQ(defaults->integer("pomodoro.autoSwitchCountdownSeconds"), 1);
    ConfigureTest::saveScreenshot(*content, "pomodoro");

    // The chosen tab is filled with the selection colour, the other is not.
    auto fillOf = [](QPushButton* tab) {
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
    EXPECT_EQ(content->findChild<QLineEdit*>("pomodoroWorkMinutes"), nullptr);
}

TEST_F(SectionsTest, TimerAppliesTheNewLengthAndPersistsItClamped)
{
    QList<qint64> applied;
    services->hooks.timerApplyDefaultDuration = [&](qint64 minutes) { applied << minutes; };
    open("timer");
    EXPECT_FALSE(visible("detailTabs"));
    type("timerDefaultMinutes", "10");
    type("timerDefaultMinutes", "500");
    type("timerDefaultMinutes", "-3");
    EXPECT_EQ(applied, QList<qint64>({10, 500, -3}));
    EXPECT_EQ(defaults->integer("timer.defaultMinutes"), 1);
    find<QCheckBox>("timerSoundEnabled")->click();
    EXPECT_EQ(defaults->boolValue("timer.soundEnabled", true), false);
}

TEST_F(SectionsTest, ClipboardStepperBounds)
{
    open("clipboard");
    find<QCheckBox>("clipboardCollapsed")->click();
    EXPECT_EQ(defaults->boolValue("clipboard.collapsed"), true);
    EXPECT_FALSE(visible("clipboardMagnifyOnHover"));

    auto* images = find<QSpinBox>("clipboardWidgetImageCount");
    images->setValue(0);
    EXPECT_EQ(store->clipboardWidgetImageCount(), 1) << "strip counts stop at 1";
    images->setValue(25);
    EXPECT_EQ(store->clipboardWidgetImageCount(), 20);
    auto* history = find<QSpinBox>("clipboardCountTables");
    history->setValue(0);
    EXPECT_EQ(defaults->integer("clipboard.count.tables", -1), 0) << "history limits can be 0";
    EXPECT_EQ(find<QLabel>("clipboardCountTables.value")->text(), "0");
}

TEST_F(SectionsTest, WidgetsWithoutTheirOwnPageEditTheStore)
{
    open("habits");
    find<QCheckBox>("habitsCollapsed")->click();
    EXPECT_TRUE(store->habitsCollapsed());
    EXPECT_EQ(defaults->boolValue("habits.collapsed"), true);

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
