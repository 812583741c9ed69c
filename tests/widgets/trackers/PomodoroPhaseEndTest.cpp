/*
 * Covers what happens once a phase of PomodoroManager runs out. The manager either asks through an
 * alert, whose button index decides the next phase, or, with focus groups and the automatic start
 * on, counts down in a panel and starts the next phase itself. Cancelling the panel leads back to
 * the alert, and a reset or manual switch takes a waiting alert away. The tests script the alert's
 * answers before running a phase out and step the countdown by hand; some use the real message box
 * or panel offscreen. Deferred steps need settle() before their result can be checked.
 */
#include "TrackersFixture.h"

#include "platform/alerts/AlertPresenter.h"
#include "support/WaitUntil.h"
#include "widgets/trackers/PhaseCountdownPanel.h"
#include "widgets/trackers/TrackersSettings.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>

namespace tessarine::widgets::trackers::testing {
namespace {

using Phase = PomodoroManager::Phase;

// Adds short phase lengths, a way to run a phase to its end and the focus group settings that
// several tests share.
class PomodoroPhaseEndTest : public TrackersTest {
protected:
    PomodoroPhaseEndTest()
    {
        // Phases of one, two and three minutes keep the tick counts small.
        trackerSettings::pomodoroWorkMinutes.set(store, 1);
        trackerSettings::pomodoroBreakMinutes.set(store, 2);
        trackerSettings::pomodoroLongBreakMinutes.set(store, 3);
    }

    // Runs the current phase until its end has been handled (a scripted answer included).
    static void runOut(PomodoroManager& pomodoro)
    {
        // Takes one tick more than the seconds left, 61 for the one-minute work phase: the loop
        // stops at 0 and the extra tick ends the phase. settle() then lets deferred handling
        // finish, so an answer queued in alerts.answers has taken effect on return. Without one
        // the alert is still waiting.
        pomodoro.start();
        while (pomodoro.timeRemaining() > 0)
            pomodoro.tick();
        pomodoro.tick();
        settle();
    }

    void useGroups(bool autoStart)
    {
        // With autoStart false the groups still follow the phase while its end goes to the alert;
        // with true the countdown panel can take the alert's place.
        store.setUseFocusGroups(true);
        trackerSettings::pomodoroWorkFocusGroupId.set(store, QStringLiteral("fg-dev"));
        trackerSettings::pomodoroBreakFocusGroupId.set(store, QStringLiteral("fg-play"));
        trackerSettings::pomodoroAutoSwitchFocusGroups.set(store, autoStart);
    }

    static QStringList texts(const platform::Alert& alert)
    {
        return QStringList{alert.messageText, alert.informativeText} + alert.buttons;
    }
};

TEST_F(PomodoroPhaseEndTest, EachAlertRowOffersItsButtonsAndCarriesOutTheChoice)
{
    // The answer is the index of the clicked button, and what index 1 does depends on the row:
    // skip before a short break, add time before a long one or after a break. A cycle is counted
    // in the Start Break rows; skipping or adding time leaves cyclesAfter at 0.
    struct Case {
        const char* what;
        qint64 longBreakAfter;
        bool fromBreak;
        int answer;
        QStringList alert; // message, informative text, buttons in order
        Phase phaseAfter;
        qint64 remainingAfter;
        qint64 cyclesAfter;
    } cases[] = {
        {"work, then Start Break",
         4,
         false,
         0,
         {"Work session complete", "Time for a short break.", "Start Break", "Skip break"},
         Phase::shortBreak,
         120,
         1},
        {"work, then Skip break",
         4,
         false,
         1,
         {"Work session complete", "Time for a short break.", "Start Break", "Skip break"},
         Phase::work,
         60,
         0},
        {"work before a long break, then Start Break",
         1,
         false,
         0,
         {"Work session complete", "Time for a long break.", "Start Break", "Add 5 min"},
         Phase::longBreak,
         180,
         1},
        {"work before a long break, then add time",
         1,
         false,
         1,
         {"Work session complete", "Time for a long break.", "Start Break", "Add 5 min"},
         Phase::work,
         300,
         0},
        {"a break, then Start Work",
         4,
         true,
         0,
         {"Break over", "Time to focus!", "Start Work", "Add 5 min"},
         Phase::work,
         60,
         0},
        {"a break, then add time",
         4,
         true,
         1,
         {"Break over", "Time to focus!", "Start Work", "Add 5 min"},
         Phase::shortBreak,
         300,
         0},
    };
    for (const Case& c : cases) {
        // A value of 1 makes the long break due with the very first cycle, since the cycle now
        // ending is included in the decision; 4 keeps the first break short.
        trackerSettings::pomodoroLongBreakAfterCycles.set(store, c.longBreakAfter);
        alerts.shown.clear();
        auto pomodoro = makePomodoro();
        if (c.fromBreak)
            pomodoro->switchToBreak();
        alerts.answers = {c.answer};
        // The day's count lives in the defaults and carries over from row to row, so its
        // difference is checked. cyclesCompleted() starts at 0 in each new manager and is compared
        // directly.
        const qint64 todayBefore = pomodoro->cyclesCompletedToday();
        runOut(*pomodoro);
        ASSERT_EQ(alerts.shown.size(), 1) << c.what;
        EXPECT_EQ(texts(alerts.shown.first()), c.alert) << c.what;
        EXPECT_EQ(alerts.shown.first().style, platform::AlertStyle::informational);
        EXPECT_EQ(pomodoro->phase(), c.phaseAfter) << c.what;
        // Start Break gives the whole new length, 120 or 180 seconds. Adding time gives 5 * 60 =
        // 300 in the phase that had ended.
        EXPECT_EQ(pomodoro->timeRemaining(), c.remainingAfter) << c.what;
        EXPECT_TRUE(pomodoro->isRunning()) << c.what << ": the timer always runs again";
        EXPECT_EQ(pomodoro->cyclesCompleted(), c.cyclesAfter) << c.what;
        EXPECT_EQ(pomodoro->cyclesCompletedToday() - todayBefore, c.cyclesAfter) << c.what;
    }
}

TEST_F(PomodoroPhaseEndTest, TheFourthCycleSinceStartIsFollowedByALongBreakAndSkipsCountNothing)
{
    trackerSettings::pomodoroWorkMinutes.set(store, 25);
    trackerSettings::pomodoroLongBreakMinutes.set(store, 30);
    auto pomodoro = makePomodoro();
    // Three cycles: Start Break, then Start Work after each break.
    alerts.answers = {0, 0, 0, 0, 0, 0};
    for (int i = 0; i < 6; ++i)
        runOut(*pomodoro);
    ASSERT_EQ(pomodoro->cyclesCompleted(), 3);
    // Skipping twice keeps the count and so the same decision.
    alerts.answers = {1, 1, 0};
    // With three cycles done the coming break is a long one, so answer 1 presses the add-time
    // button here. Both runs end with five more minutes of work, and the next runOut() ticks those
    // 300 seconds down.
    runOut(*pomodoro);
    runOut(*pomodoro);
    EXPECT_EQ(pomodoro->cyclesCompleted(), 3);
    EXPECT_EQ(pomodoro->cyclesCompletedToday(), 3);
    // Three counted cycles plus the one ending now make four, which brings the long break.
    runOut(*pomodoro);
    EXPECT_EQ(alerts.shown.last().informativeText, QStringLiteral("Time for a long break."));
    EXPECT_TRUE(pomodoro->isLongBreak());
    EXPECT_EQ(pomodoro->timeRemaining(), 1800);
    EXPECT_EQ(pomodoro->cyclesCompleted(), 4);
}

TEST_F(PomodoroPhaseEndTest, AddTimeResumesTheEndedLongBreakWithTheStoredMinutesAtLeastOne)
{
    auto pomodoro = makePomodoro();
    // The button shows the stored number as it is, while the time added is raised to one minute,
    // hence 60 seconds under a label of 0. Adding nothing would let the phase end again on the
    // next tick.
    trackerSettings::pomodoroAddMinutes.set(store, 0);
    pomodoro->switchToLongBreak();
    alerts.answers = {1};
    runOut(*pomodoro);
    EXPECT_EQ(alerts.shown.last().buttons.at(1), QStringLiteral("Add 0 min"));
    EXPECT_TRUE(pomodoro->isBreak());
    EXPECT_TRUE(pomodoro->isLongBreak());
    EXPECT_EQ(pomodoro->timeRemaining(), 60);
}

TEST_F(PomodoroPhaseEndTest, PhaseChangesActivateTheGroupTiedToWorkOrBreaks)
{
    useGroups(false);
    auto pomodoro = makePomodoro();
    // A group tied to neither phase is active first, so the change to fg-play must come from the
    // switch.
    focusGroups.activate(QStringLiteral("fg-work"));
    // Manual switches from the strip or the palette.
    pomodoro->switchToBreak();
    EXPECT_EQ(focusGroups.activeFocusGroupId(), QStringLiteral("fg-play"));
    pomodoro->switchToWork();
    EXPECT_EQ(focusGroups.activeFocusGroupId(), QStringLiteral("fg-dev"));
    pomodoro->switchToLongBreak();
    EXPECT_EQ(focusGroups.activeFocusGroupId(), QStringLiteral("fg-play"));
    // Phase ends go through the alert when the automatic start is off.
    alerts.answers = {0};
    runOut(*pomodoro);
    EXPECT_EQ(alerts.shown.size(), 1);
    EXPECT_TRUE(panels.empty());
    EXPECT_EQ(focusGroups.activeFocusGroupId(), QStringLiteral("fg-dev"));
    // Added time leaves the group alone.
    focusGroups.activate(QStringLiteral("fg-focus"));
    // Makes a long break due, so that answer 1 is the add-time button. Before a short break the
    // same index is Skip break, which starts a new work phase.
    trackerSettings::pomodoroLongBreakAfterCycles.set(store, 1);
    alerts.answers = {1};
    runOut(*pomodoro);
    EXPECT_EQ(focusGroups.activeFocusGroupId(), QStringLiteral("fg-focus"));
}

TEST_F(PomodoroPhaseEndTest, GroupsStayPutWithoutFocusGroupsOrWithoutAGroupForThePhase)
{
    useGroups(true);
    // The general switch is turned off while the ids and the automatic start stay set, to show
    // that it overrules them: neither the manual switch nor the phase end may touch the group.
    store.setUseFocusGroups(false);
    auto pomodoro = makePomodoro();
    focusGroups.activate(QStringLiteral("fg-work"));
    pomodoro->switchToBreak();
    alerts.answers = {0};
    runOut(*pomodoro);
    EXPECT_EQ(focusGroups.activeFocusGroupId(), QStringLiteral("fg-work"));
    EXPECT_TRUE(panels.empty()) << "no countdown without focus groups";
    EXPECT_EQ(alerts.shown.size(), 1);

    store.setUseFocusGroups(true);
    trackerSettings::pomodoroBreakFocusGroupId.set(store, std::nullopt);
    // The answer above already put the manager in work. Switching to work again still activates
    // fg-dev, so activation does not depend on the phase changing.
    pomodoro->switchToWork();
    EXPECT_EQ(focusGroups.activeFocusGroupId(), QStringLiteral("fg-dev"));
    pomodoro->switchToBreak();
    EXPECT_EQ(focusGroups.activeFocusGroupId(), QStringLiteral("fg-dev")) << "the work group stays";

    trackerSettings::pomodoroWorkFocusGroupId.set(store, QStringLiteral("fg-gone"));
    focusGroups.activate(QStringLiteral("fg-focus"));
    pomodoro->switchToWork();
    EXPECT_EQ(focusGroups.activeFocusGroupId(), QStringLiteral("fg-focus")) << "an unknown group id changes nothing";
}

TEST_F(PomodoroPhaseEndTest, TheAutomaticStartCountsDownInThePanelThenBeginsTheNextPhase)
{
    useGroups(true);
    trackerSettings::pomodoroAutoSwitchCountdownSeconds.set(store, 3);
    auto pomodoro = makePomodoro();
    focusGroups.activate(QStringLiteral("fg-dev"));
    runOut(*pomodoro);
    ASSERT_EQ(panels.size(), 1u);
    // Keeps its own handle on the recorded panel, which is read again after the manager has let
    // the panel go.
    const auto panel = panels.front();
    EXPECT_EQ(panel->title, QStringLiteral("Pomodoro"));
    EXPECT_EQ(panel->text(), QStringLiteral("Starting Break in 3..."));
    EXPECT_TRUE(alerts.shown.isEmpty());
    EXPECT_TRUE(pomodoro->isAutoStartCountdownRunning());
    EXPECT_FALSE(pomodoro->isRunning());

    // A call stands for one second. From 3 the texts go to 2, 1 and 0, and the call that shows 0
    // also closes the panel and starts the break, so the break begins on the third tick, not on a
    // fourth.
    EXPECT_TRUE(pomodoro->autoStartCountdownTick());
    EXPECT_TRUE(pomodoro->autoStartCountdownTick());
    EXPECT_FALSE(pomodoro->isBreak());
    EXPECT_TRUE(pomodoro->autoStartCountdownTick());
    EXPECT_EQ(panel->texts,
              (QStringList{QStringLiteral("Starting Break in 3..."), QStringLiteral("Starting Break in 2..."),
                           QStringLiteral("Starting Break in 1..."), QStringLiteral("Starting Break in 0...")}));
    EXPECT_EQ(panel->closes, 1);
    EXPECT_EQ(pomodoro->phase(), Phase::shortBreak);
    EXPECT_TRUE(pomodoro->isRunning());
    EXPECT_EQ(pomodoro->cyclesCompleted(), 1);
    EXPECT_EQ(pomodoro->cyclesCompletedToday(), 1);
    EXPECT_EQ(focusGroups.activeFocusGroupId(), QStringLiteral("fg-play"));
    EXPECT_FALSE(pomodoro->autoStartCountdownTick()) << "the countdown is over";
    settle();
    EXPECT_TRUE(alerts.shown.isEmpty()) << "its own close hands nothing to the alert";
    EXPECT_FALSE(panel->alive) << "the panel is let go once the countdown ended";

    // After the break, into work.
    runOut(*pomodoro);
    ASSERT_EQ(panels.size(), 2u);
    EXPECT_EQ(panels.back()->text(), QStringLiteral("Starting Work in 3..."));
}

TEST_F(PomodoroPhaseEndTest, CancellingTheCountdownHandsTheSamePhaseEndToTheAlert)
{
    useGroups(true);
    // Long breaks have a switch of their own for the automatic start, apart from the one for short
    // breaks.
    trackerSettings::pomodoroAutoSwitchToLongBreak.set(store, true);
    trackerSettings::pomodoroLongBreakAfterCycles.set(store, 1);
    auto pomodoro = makePomodoro();
    runOut(*pomodoro);
    ASSERT_EQ(panels.size(), 1u);
    EXPECT_EQ(panels.front()->text(), QStringLiteral("Starting Long break in 3..."));
    pomodoro->autoStartCountdownTick();
    // The answer is queued before cancel() because the alert appears during settle() and takes it
    // then. The cycle must be counted once over the whole detour, not once for the countdown and
    // again for the alert.
    alerts.answers = {0};
    panels.front()->cancel();
    EXPECT_FALSE(pomodoro->isAutoStartCountdownRunning());
    EXPECT_TRUE(alerts.shown.isEmpty()) << "the alert comes after the close has finished";
    settle();
    ASSERT_EQ(alerts.shown.size(), 1);
    EXPECT_EQ(alerts.shown.first().informativeText, QStringLiteral("Time for a long break."));
    EXPECT_EQ(pomodoro->phase(), Phase::longBreak);
    EXPECT_EQ(pomodoro->cyclesCompleted(), 1);
    // A second close of the same panel does nothing more.
    panels.front()->cancel();
    settle();
    EXPECT_EQ(alerts.shown.size(), 1);
}

TEST_F(PomodoroPhaseEndTest, TheCountdownLengthIsHeldWithinOneToSixtySecondsAndEachNextPhaseHasItsSwitch)
{
    useGroups(true);
    for (auto [stored, shown] : {std::pair<qint64, const char*>{0, "1"}, {99, "60"}}) {
        // A stored 0 is shown as 1 and 99 as 60. The list is emptied on each pass, since it would
        // otherwise still hold the previous manager's panel.
        panels.clear();
        trackerSettings::pomodoroAutoSwitchCountdownSeconds.set(store, stored);
        // The store keeps the assigned value in memory; the countdown holds it within range.
        auto pomodoro = makePomodoro();
        runOut(*pomodoro);
        ASSERT_EQ(panels.size(), 1u);
        EXPECT_EQ(panels.front()->text(),
                  QStringLiteral("Starting Break in ") + QString::fromLatin1(shown) + QStringLiteral("..."));
    }

    // Turning off this one switch sends the end of work to the alert although the general
    // automatic start is still on.
    trackerSettings::pomodoroAutoSwitchToBreak.set(store, false);
    panels.clear();
    alerts.shown.clear();
    auto pomodoro = makePomodoro();
    runOut(*pomodoro);
    EXPECT_TRUE(panels.empty());
    EXPECT_EQ(alerts.shown.size(), 1);
}

// The real alert, offscreen: the user clicks "Skip break".
TEST_F(PomodoroPhaseEndTest, TheRealAlertIsAnsweredByAClick)
{
    // The real presenter takes the place of the scripted one. It is declared before the manager,
    // so it outlives it.
    platform::MessageBoxAlertPresenter presenter;
    settings::FocusGroupManager groups(*defaults, center);
    PomodoroManager pomodoro(
        PomodoroManager::Services{*defaults, store, groups, clock, sounds, presenter, activator, {}});
    runOut(pomodoro);
    QMessageBox* box = nullptr;
    // The box is looked up by object name among the application's windows and waited for, as it
    // need not be visible as soon as runOut() returns.
    ASSERT_TRUE(tessarine::testing::waitUntil([&] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window->objectName() == QLatin1String("tessarineAlert") && window->isVisible())
                box = qobject_cast<QMessageBox*>(window);
        }
        return box != nullptr;
    }));
    QStringList buttonsSeen;
    for (QAbstractButton* button : box->buttons())
        buttonsSeen.append(button->text());
    EXPECT_EQ(buttonsSeen, (QStringList{QStringLiteral("Start Break"), QStringLiteral("Skip break")}));
    EXPECT_TRUE(pomodoro.isPhaseEndAlertShown());
    // Button 1 is Skip break, so work starts over with 60 seconds and nothing is counted. The
    // effects are checked without settle(): the click itself must carry them out.
    QTest::mouseClick(box->buttons().at(1), Qt::LeftButton);
    EXPECT_FALSE(pomodoro.isPhaseEndAlertShown());
    EXPECT_EQ(pomodoro.phase(), Phase::work);
    EXPECT_EQ(pomodoro.timeRemaining(), 60);
    EXPECT_TRUE(pomodoro.isRunning());
    EXPECT_EQ(pomodoro.cyclesCompleted(), 0);
}

// Acting on the timer while its question waits settles it: the alert goes, its late answer changes nothing.
TEST_F(PomodoroPhaseEndTest, AStartResetOrSwitchWhileTheAlertWaitsTakesTheAlertAway)
{
    const struct {
        const char* what;
        std::function<void(PomodoroManager&)> act;
        Phase phaseAfter;
    } ways[] = {
        {"Reset", [](PomodoroManager& p) { p.reset(); }, Phase::work},
        {"Work", [](PomodoroManager& p) { p.switchToWork(); }, Phase::work},
        {"Break", [](PomodoroManager& p) { p.switchToBreak(); }, Phase::shortBreak},
        {"Long break", [](PomodoroManager& p) { p.switchToLongBreak(); }, Phase::longBreak},
    };
    for (const auto& way : ways) {
        alerts.withdrawn = 0;
        auto pomodoro = makePomodoro();
        // No answer is scripted, so the alert stays open after the phase end.
        runOut(*pomodoro);
        ASSERT_TRUE(pomodoro->isPhaseEndAlertShown()) << way.what;
        way.act(*pomodoro);
        EXPECT_FALSE(pomodoro->isPhaseEndAlertShown()) << way.what;
        EXPECT_EQ(alerts.withdrawn, 1) << way.what;
        // The late answer finds no waiting question and reports false, so it cannot move the phase
        // that was just chosen.
        EXPECT_FALSE(alerts.answer(0)) << way.what << ": nothing waits any more";
        EXPECT_EQ(pomodoro->phase(), way.phaseAfter) << way.what;
        // Even Break counts nothing here, though a whole work phase ran out before it: the count
        // comes with the alert's Start Break answer, which was not given.
        EXPECT_EQ(pomodoro->cyclesCompleted(), 0) << way.what;
        pomodoro->start();
        EXPECT_TRUE(pomodoro->isRunning()) << way.what;
    }
}

// The real panel, offscreen: its line, its layout, and Cancel handing over to the alert.
TEST_F(PomodoroPhaseEndTest, TheRealPanelCountsAndItsCancelButtonHandsOverToTheAlert)
{
    useGroups(true);
    // Becomes null when the panel is deleted, which lets the last check prove that it was
    // released. The factory below hands the panel to the manager and keeps just this view of it.
    QPointer<PhaseCountdownPanel> shownPanel;
    settings::FocusGroupManager groups(*defaults, center);
    PomodoroManager pomodoro(PomodoroManager::Services{
        *defaults, store, groups, clock, sounds, alerts, activator, [&](const QString& title, const QString& text) {
            auto panel = PhaseCountdownPanel::open(title, text, &activator);
            shownPanel = static_cast<PhaseCountdownPanel*>(panel.get());
            return panel;
        }});
    runOut(pomodoro);
    ASSERT_TRUE(shownPanel);
    EXPECT_TRUE(shownPanel->isVisible());
    EXPECT_EQ(shownPanel->windowTitle(), QStringLiteral("Pomodoro"));
    EXPECT_EQ(shownPanel->size(), QSize(280, 100));
    // Both parts sit centred in the 280 wide panel: 20 + 240 + 20 for the line, 100 + 80 + 100 for
    // the button.
    EXPECT_EQ(shownPanel->label()->geometry(), QRect(20, 26, 240, 24));
    EXPECT_EQ(shownPanel->cancelButton()->geometry(), QRect(100, 64, 80, 24));
    EXPECT_TRUE(shownPanel->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(activator.windowActivations, 1);
    pomodoro.autoStartCountdownTick();
    EXPECT_EQ(shownPanel->label()->text(), QStringLiteral("Starting Break in 2..."));
    QTest::qWait(0);
    shownPanel->grab().save(QStringLiteral(TESSARINE_BUILD_DIR "/trackers-countdown-panel.png"));

    alerts.answers = {0};
    QTest::mouseClick(shownPanel->cancelButton(), Qt::LeftButton);
    EXPECT_FALSE(shownPanel->isVisible());
    settle();
    ASSERT_EQ(alerts.shown.size(), 1);
    EXPECT_EQ(alerts.shown.first().messageText, QStringLiteral("Work session complete"));
    EXPECT_EQ(pomodoro.phase(), Phase::shortBreak);
    EXPECT_FALSE(shownPanel) << "the closed panel is released";
}

TEST_F(PomodoroPhaseEndTest, ThePanelCentresOnTheProgramsWindowElseTheScreenAndStaysOnIt)
{
    // The same panel object is asked again after each change of the window, so placement() must
    // work out the corner anew on every call.
    PhaseCountdownPanel alone(QStringLiteral("Pomodoro"), QStringLiteral("Starting Work in 3..."));
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(QRect(alone.placement(), alone.size()).center(), screen.center());

    QWidget window;
    window.setGeometry(screen.left() + 100, screen.top() + 120, 600, 400);
    window.show();
    const QRect frame = window.frameGeometry();
    // 140 and 50 are half the panel's 280 by 100, taken off the window's centre. The frame is
    // used, not the inner geometry, so a title bar and borders count.
    EXPECT_EQ(alone.placement(), QPoint(frame.x() + frame.width() / 2 - 140, frame.y() + frame.height() / 2 - 50));

    // A tiny window near the corner: centring alone gives 2 + 50 - 140 = -88 across and 2 + 20 -
    // 50 = -28 down from the screen's edge, window frame aside, so the panel must be moved back
    // inside.
    window.setGeometry(screen.left() + 2, screen.top() + 2, 100, 40);
    const QPoint corner = alone.placement();
    EXPECT_TRUE(screen.contains(QRect(corner, alone.size()))) << corner.x() << "," << corner.y();
}

} // namespace
} // namespace tessarine::widgets::trackers::testing
