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

TEST_F(SectionsTest, WeatherWritesItsOwnPreferences)
{
    open("weather");
    for (const char* key : {"tessarine_weather_show_icon", "tessarine_weather_show_temperature", "tessarine_weather_show_forecast"})
        EXPECT_TRUE(find<QCheckBox>(key)->isChecked()) << key;
    auto* lookAhead = find<QComboBox>("tessarine_weather_forecast_window_minutes");
    auto* interval = find<QComboBox>("tessarine_weather_update_interval_minutes");
    EXPECT_EQ(lookAhead->currentText(), "15 minutes");
    EXPECT_EQ(interval->currentText(), "10 minutes");
    EXPECT_TRUE(defaults->allKeys().filter("weather").isEmpty()) << "nothing written just by looking";

    interval->setCurrentIndex(4);
    emit interval->activated(4);
    EXPECT_EQ(defaults->integer("tessarine_weather_update_interval_minutes"), 60);
    find<QCheckBox>("tessarine_weather_show_forecast")->click();
    EXPECT_EQ(defaults->boolValue("tessarine_weather_show_forecast", true), false);
    EXPECT_FALSE(lookAhead->isEnabledTo(content.get()));

    // A stored value outside the options selects nothing and stays stored.
    defaults->setInteger("tessarine_weather_update_interval_minutes", 20);
    open("weather");
    EXPECT_EQ(find<QComboBox>("tessarine_weather_update_interval_minutes")->currentIndex(), -1);
    EXPECT_EQ(defaults->integer("tessarine_weather_update_interval_minutes"), 20);
}

TEST_F(SectionsTest, MusicWritesItsKeys)
{
    open("music");
    EXPECT_TRUE(visible("musicAutohideCaption"));
    find<QCheckBox>("musicAutohide")->click();
    EXPECT_EQ(defaults->boolValue("music.autohide", true), false);
    EXPECT_FALSE(visible("musicAutohideCaption"));
    find<QCheckBox>("musicShowTitle")->click();
    EXPECT_EQ(defaults->boolValue("music.showTitle"), true);
    auto* well = find<settings::ColorWell>("musicVisualizerColor");
    EXPECT_NEAR(well->color().alphaF(), 0.4, 0.01);
    well->setColor(QColor(255, 0, 0));
    EXPECT_DOUBLE_EQ(defaults->doubleValue("music.visualizerRed"), 1.0);
    EXPECT_DOUBLE_EQ(defaults->doubleValue("music.visualizerGreen", -1), 0.0);
    EXPECT_DOUBLE_EQ(defaults->doubleValue("music.visualizerAlpha"), 1.0);
}

TEST_F(SectionsTest, VideoWritesItsKeysAndTellsTheRemote)
{
    QList<bool> ducked;
    int refreshes = 0;
    services->hooks.videoIsPlaying = [] { return true; };
    services->hooks.videoUpdateMusicDucking = [&](bool playing) { ducked << playing; };
    services->hooks.videoRefresh = [&] { ++refreshes; };
    open("video");
    EXPECT_TRUE(ducked.isEmpty()) << "nothing is called just for showing the page";
    EXPECT_FALSE(visible("videoDuckingBlock"));
    find<QCheckBox>("videoMusicDuckingEnabled")->click();
    EXPECT_TRUE(visible("videoDuckingBlock"));
    find<QSlider>("videoMusicDuckingVolume")->setValue(426); // 42.6
    EXPECT_EQ(defaults->integer("video.musicDuckingVolume", -1), 43);
    EXPECT_EQ(find<QLabel>("videoMusicDuckingVolume.value")->text(), "43");
    EXPECT_EQ(ducked, QList<bool>({true, true}));

    auto* seek = find<QSpinBox>("videoSeekSeconds");
    EXPECT_EQ(find<QLabel>("videoSeekSeconds.value")->text(), "10 sec");
    seek->stepDown();
    EXPECT_EQ(store->videoSeekSeconds(), 5);
    seek->stepDown();
    EXPECT_EQ(store->videoSeekSeconds(), 5);

    find<QCheckBox>("videoShowLivePreviewWhenAvailable")->click();
    settle();
    EXPECT_EQ(refreshes, 1);
    find<QCheckBox>("videoAutohide")->click();
    EXPECT_TRUE(visible("videoAutohideCaption"));
    EXPECT_EQ(content->findChildren<QWidget*>(QRegularExpression("^brand:")).size(), 10);
    EXPECT_EQ(content->findChildren<QWidget*>(QRegularExpression("^brandMark:")).size(), 10);

    // The port is stored, and the launch line follows it with a profile of its own.
    EXPECT_TRUE(find<QLabel>("videoLaunchCommand")->text().contains("--remote-debugging-port=9222"));
    find<QSpinBox>("videoRemoteDebuggingPort")->setValue(9333);
    EXPECT_EQ(defaults->integer("video.remoteDebuggingPort"), 9333);
    EXPECT_TRUE(find<QLabel>("videoLaunchCommand")->text().contains("--remote-debugging-port=9333 --user-data-dir="));
    settle();
    EXPECT_EQ(refreshes, 2);
    ConfigureTest::saveScreenshot(*content, "video");
}

TEST_F(SectionsTest, WidgetsWithoutTheirOwnPageEditTheStore)
{
    open("quicknote");
    find<QCheckBox>("quickNoteShowPreview")->click();
    EXPECT_FALSE(store->quickNoteShowPreview());
    EXPECT_EQ(defaults->boolValue("quicknote.showPreview", true), false);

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
