// The trackers' own settings (read, clamped and written by their declarations) and the focus timer's
// and the countdown's configure pages.
#include "TrackersFixture.h"

#include "settings/FormControls.h"
#include "support/PageControls.h"
#include "support/Screenshots.h"
#include "widgets/trackers/PomodoroSettingsPage.h"
#include "widgets/trackers/TimerSettingsPage.h"
#include "widgets/trackers/TrackersSettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>

namespace tessarine::widgets::trackers::testing {
namespace {

// Combines the isolated services of the base fixture with named control lookups, which work on
// whatever pageRoot() returns. A test first puts a page in place with show(), then types into or
// clicks its controls and compares the result with the store and the raw preferences.
class TrackersPagesTest : public TrackersTest, public tessarine::testing::PageControls {
protected:
    // A page shown offscreen at the configure window's width.
    template <typename Page>
    Page& show(std::unique_ptr<Page> made)
    {
        // A second call destroys the page shown before, so a reference from an earlier call must
        // not be used afterwards.
        page = std::move(made);
        page->resize(700, 1400);
        page->show();
        // Lets queued events run first, so a test's first visibility check sees the page after it
        // has been shown.
        settle();
        return *static_cast<Page*>(page.get());
    }

    QWidget* pageRoot() const override { return page.get(); }

    // Destroyed before the base fixture's members, so the store and focus groups a page was built
    // on outlive it.
    std::unique_ptr<QWidget> page;
};

TEST_F(TrackersPagesTest, StoredValuesLoadClampedAndWritesKeepWhatWasSet)
{
    // What an older version or a hand edit left in the preferences.
    defaults->setInteger("habits.widgetCount", 40);
    defaults->setInteger("pomodoro.cycleSpacing", -3);
    defaults->setInteger("timer.defaultMinutes", 0);
    defaults->setInteger("pomodoro.autoSwitchCountdownSeconds", 600);
    // The fixture's own store existed before these values were written, so a second store is built
    // on the same preferences to load them.
    settings::WidgetSettingsStore fresh{*defaults, center, secrets};
    // Each stored number lies outside its range and reads as the nearest end: 40 becomes 10, -3
    // becomes 0, 0 becomes 1 and 600 becomes 60.
    EXPECT_EQ(trackerSettings::habitsWidgetCount.get(fresh), 10);
    EXPECT_EQ(trackerSettings::pomodoroCycleSpacing.get(fresh), 0);
    EXPECT_EQ(trackerSettings::timerDefaultMinutes.get(fresh), 1);
    EXPECT_EQ(trackerSettings::pomodoroAutoSwitchCountdownSeconds.get(fresh), 60);
    EXPECT_EQ(defaults->integer("habits.widgetCount"), 40) << "reading writes nothing";
    EXPECT_TRUE(trackerSettings::pomodoroShowTime.get(fresh)) << "an absent key reads as its default";
    EXPECT_FALSE(trackerSettings::pomodoroWorkFocusGroupId.get(fresh));

    // A write clamps only the persisted copy. The store keeps 0 as given while the preferences get
    // 1, so code that needs a usable count asks effectiveHabitsWidgetCount().
    trackerSettings::habitsWidgetCount.set(store, 0);
    EXPECT_EQ(defaults->integer("habits.widgetCount"), 1);
    EXPECT_EQ(trackerSettings::habitsWidgetCount.get(store), 0);
    EXPECT_EQ(trackerSettings::effectiveHabitsWidgetCount(store), 1);
    trackerSettings::habitsWidgetCount.set(store, 99);
    EXPECT_EQ(trackerSettings::effectiveHabitsWidgetCount(store), 10);
}

TEST_F(TrackersPagesTest, AFocusGroupIdRemovesItsKeyOnNoneAndRewritesQuietly)
{
    trackerSettings::pomodoroWorkFocusGroupId.set(store, QStringLiteral("fg-work"));
    int changes = 0;
    trackerSettings::pomodoroWorkFocusGroupId.onChange(store, &store, [&] { ++changes; });

    // Takes the key away without telling the store, which still holds the id. Setting the same id
    // again must restore the key, yet it does not count as a change.
    defaults->remove("pomodoro.workFocusGroupId");
    trackerSettings::pomodoroWorkFocusGroupId.set(store, QStringLiteral("fg-work"));
    EXPECT_EQ(defaults->string("pomodoro.workFocusGroupId"), QStringLiteral("fg-work"));
    EXPECT_EQ(changes, 0);

    trackerSettings::pomodoroWorkFocusGroupId.set(store, std::nullopt);
    EXPECT_FALSE(defaults->contains("pomodoro.workFocusGroupId"));
    EXPECT_EQ(changes, 1);
}

TEST_F(TrackersPagesTest, PomodoroPageWritesItsKeys)
{
    show(std::make_unique<PomodoroSettingsPage>(store, focusGroups));
    type("pomodoroWorkMinutes", "50");
    EXPECT_EQ(defaults->integer("pomodoro.workMinutes"), 50);
    type("pomodoroBreakMinutes", "0");
    EXPECT_EQ(defaults->integer("pomodoro.breakMinutes"), 0) << "stored as typed";
    // 153722867280912930 minutes are 9223372036854775800 seconds, just within a signed 64-bit
    // integer; one minute more passes its maximum by 53. The entry is refused and 50 stays.
    type("pomodoroWorkMinutes", "153722867280912931"); // one more than fits as seconds
    EXPECT_EQ(trackerSettings::pomodoroWorkMinutes.get(store), 50);
    EXPECT_EQ(find<QLineEdit>("pomodoroWorkMinutes")->text(), "50") << "the field shows the kept value again";
    type("pomodoroWorkMinutes", "soon");
    EXPECT_EQ(trackerSettings::pomodoroWorkMinutes.get(store), 50);
    type("pomodoroLongBreakAfterCycles", "6");
    EXPECT_EQ(defaults->integer("pomodoro.longBreakAfterCycles"), 6);
    type("pomodoroAddMinutes", "153722867280912931");
    // Nothing earlier in this test sets the value, so 5 is what it held before the typing.
    EXPECT_EQ(trackerSettings::pomodoroAddMinutes.get(store), 5) << "refused: its seconds do not fit";

    EXPECT_FALSE(visible("pomodoroShowCompletedCycles"));
    find<QCheckBox>("pomodoroShowFillBar")->click();
    EXPECT_TRUE(visible("pomodoroShowCompletedCycles"));
    // The box is the inverse of its key: checking "hide" stores false under showTime. The fallback
    // of true makes a missing key fail the check.
    find<QCheckBox>("pomodoroHideTime")->click();
    EXPECT_EQ(defaults->boolValue("pomodoro.showTime", true), false);
    type("pomodoroCycleSpacing", "50");
    // The store holds the typed 50 while the preferences receive the clamped 20.
    EXPECT_EQ(trackerSettings::pomodoroCycleSpacing.get(store), 50);
    EXPECT_EQ(defaults->integer("pomodoro.cycleSpacing"), 20);

    EXPECT_EQ(find<QLabel>("pomodoroTintAlpha.value")->text(), "12%");
    auto* alpha = find<QSlider>("pomodoroTintAlpha");
    alpha->setValue(alpha->maximum());
    // The slider's last position stands for an opacity of 0.5, not 1.
    EXPECT_DOUBLE_EQ(defaults->doubleValue("pomodoro.tintAlpha"), 0.5);
    find<settings::ColorWell>("pomodoroWorkTintColor")->setColor(QColor::fromRgbF(0.0f, 0.5f, 1.0f, 0.3f));
    // The fallback of -1 tells a stored 0.0 from a key that was never written.
    EXPECT_DOUBLE_EQ(defaults->doubleValue("pomodoro.workTintRed", -1), 0.0);
    EXPECT_DOUBLE_EQ(defaults->doubleValue("pomodoro.workTintBlue", -1), 1.0);
    EXPECT_TRUE(visible("pomodoroTintAlpha"));
    // Changed through the store rather than a control, so the open page has to follow the store to
    // hide the slider.
    store.setPomodoroDesktopTint(false);
    EXPECT_FALSE(visible("pomodoroTintAlpha"));

    // Focus groups: the section appears with the switch; "None" removes the key.
    store.setUseFocusGroups(false);
    EXPECT_FALSE(visible("section:Focus groups"));
    focusGroups.setFocusGroups({{"fg-a", "Deep", {}}, {"fg-b", "Rest", {}}});
    store.setUseFocusGroups(true);
    EXPECT_TRUE(visible("section:Focus groups"));
    auto* work = find<QComboBox>("pomodoroWorkFocusGroupId");
    // "None" comes first, followed by the two groups, so index 2 is "fg-b".
    ASSERT_EQ(work->count(), 3);
    EXPECT_EQ(work->itemText(0), "None");
    work->setCurrentIndex(2);
    // Qt emits activated() only for a user's choice, not for setCurrentIndex(), so the test emits
    // it by hand.
    emit work->activated(2);
    EXPECT_EQ(defaults->string("pomodoro.workFocusGroupId"), "fg-b");
    work->setCurrentIndex(0);
    emit work->activated(0);
    EXPECT_FALSE(defaults->contains("pomodoro.workFocusGroupId"));
    focusGroups.renameGroup("fg-b", "Recover");
    // The picker found earlier is still in use, so the rename has to reach its existing entries.
    EXPECT_EQ(work->itemText(2), "Recover");
    // A group chosen elsewhere (the palette, another window) shows in the picker.
    trackerSettings::pomodoroBreakFocusGroupId.set(store, QStringLiteral("fg-a"));
    EXPECT_EQ(find<QComboBox>("pomodoroBreakFocusGroupId")->currentText(), "Deep");

    EXPECT_FALSE(visible("pomodoroAutoSwitchCountdownSeconds"));
    find<QCheckBox>("pomodoroAutoSwitchFocusGroups")->click();
    EXPECT_TRUE(visible("pomodoroAutoSwitchCountdownSeconds"));
    type("pomodoroAutoSwitchCountdownSeconds", "0");
    EXPECT_EQ(defaults->integer("pomodoro.autoSwitchCountdownSeconds"), 1);
    // Brings the tint controls back before the picture is taken.
    store.setPomodoroDesktopTint(true);
    tessarine::testing::saveScreenshot(*page, "pomodoro-page");
}

TEST_F(TrackersPagesTest, TimerPageAppliesTheNewLengthAndPersistsItClamped)
{
    QList<qint64> applied;
    // The callback reads the store while it runs, so the list also proves that the new length is
    // stored before the callback is called.
    show(std::make_unique<TimerSettingsPage>(store,
                                             [&] { applied << trackerSettings::timerDefaultMinutes.get(store); }));
    type("timerDefaultMinutes", "10");
    type("timerDefaultMinutes", "500");
    type("timerDefaultMinutes", "-3");
    // Every entry calls back once with the number as typed. Only the persisted value is clamped,
    // and the last entry, -3, leaves 1 there.
    EXPECT_EQ(applied, QList<qint64>({10, 500, -3}));
    EXPECT_EQ(defaults->integer("timer.defaultMinutes"), 1);
    find<QCheckBox>("timerSoundEnabled")->click();
    EXPECT_EQ(defaults->boolValue("timer.soundEnabled", true), false);
    tessarine::testing::saveScreenshot(*page, "timer-page");
}

} // namespace
} // namespace tessarine::widgets::trackers::testing
