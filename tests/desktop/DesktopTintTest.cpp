/*
 * Exercises the tint drawn over the desktop while a pomodoro runs, from the pure choice of colour
 * and opacity, through a view that fades towards that choice, up to the controller that creates
 * and drops the panels. One engine, one phase source and one settings store are shared by all
 * parts of a test, so it drives the engine or the store and reads the result from the view or
 * controller. Targets and durations change at once and are read directly, while the end of a fade
 * or the effect of a changed setting is waited for.
 */
#include "desktop/DesktopTint.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/notifications/NotificationCenter.h"
#include "platform/secrets/SecretStore.h"
#include "settings/WidgetSettingsStore.h"
#include "support/WaitUntil.h"
#include "widgets/trackers/PomodoroManager.h"
#include "widgets/trackers/PomodoroPhaseSource.h"
#include "widgets/trackers/StandalonePomodoro.h"

#include <QGuiApplication>
#include <QScreen>
#include <QtTest/QTest>

#include <gtest/gtest.h>

using namespace tessarine;
using desktop::DesktopTintController;
using desktop::DesktopTintTarget;
using desktop::DesktopTintView;
using widgets::trackers::PomodoroManager;

namespace {

class DesktopTintTest : public ::testing::Test {
protected:
    // The translucency answer is passed as a callable with its own copy of the flag, so it stays
    // valid after this function has returned.
    std::unique_ptr<DesktopTintController> makeController(bool translucency = true)
    {
        return std::make_unique<DesktopTintController>(
            store, phase, DesktopTintController::Options{[translucency] { return translucency; }});
    }

    // The order of these members matters: each is built from ones above it, and destruction runs
    // in reverse, so the store, timer and phase source go before the defaults and centre they were
    // built on.
    std::unique_ptr<platform::UserDefaults> defaults = platform::UserDefaults::inMemory();
    platform::NotificationCenter center;
    platform::InMemorySecretStore secrets;
    settings::WidgetSettingsStore store{*defaults, center, secrets};
    widgets::trackers::testing::StandalonePomodoro focusTimer{*defaults, center, store};
    // A reference to the same engine that the phase source watches, so a change made through it
    // reaches the views and controllers.
    widgets::trackers::PomodoroManager& pomodoro = focusTimer.engine;
    widgets::trackers::PomodoroPhaseSource phase{focusTimer.engine};
};

TEST(DesktopTintTarget, ColourFollowsThePhaseAndOpacityTheRunningState)
{
    const QColor work(255, 140, 51), shortBreak(51, 191, 191), longBreak(128, 102, 230);
    struct Case {
        bool running, isBreak, isLong;
        QColor color;
        double opacity;
    } cases[] = {
        {true, false, false, work, 0.12},
        {true, true, false, shortBreak, 0.12},
        {true, true, true, longBreak, 0.12},
        {false, true, true, longBreak, 0.0},
        {false, false, false, work, 0.0},
        // A long-break flag outside a break does not pick the long-break colour.
        {true, false, true, work, 0.12},
    };
    for (const auto& c : cases) {
        // The last argument is the opacity used while running. A stopped phase keeps its colour
        // and loses only its opacity: false, true, true gives longBreak at 0.0.
        const auto target = DesktopTintTarget::make(c.running, c.isBreak, c.isLong, work, shortBreak, longBreak, 0.12);
        EXPECT_EQ(target.color, c.color) << c.running << c.isBreak << c.isLong;
        EXPECT_DOUBLE_EQ(target.opacity, c.opacity);
    }
}

TEST_F(DesktopTintTest, StartingAndStoppingFadeOverOneAndAHalfSecondsAndAPhaseChangeOverTwo)
{
    DesktopTintView view(phase, store);
    view.resize(40, 40);
    EXPECT_EQ(view.currentColor().alpha(), 0);

    pomodoro.setRunning(true);
    EXPECT_TRUE(view.isAnimating());
    EXPECT_EQ(view.animationDuration(), DesktopTintView::kRunningFadeMs);
    EXPECT_DOUBLE_EQ(view.target().opacity, 0.12);

    // Nothing waits before this line, so the phase changes while the first fade is still under
    // way, and the newer fade's duration is the one reported.
    pomodoro.setPhase(PomodoroManager::Phase::longBreak);
    EXPECT_EQ(view.animationDuration(), DesktopTintView::kPhaseFadeMs);
    EXPECT_EQ(view.target().color, store.pomodoroLongBreakTintColor());

    pomodoro.setRunning(false);
    EXPECT_EQ(view.animationDuration(), DesktopTintView::kRunningFadeMs);
    EXPECT_DOUBLE_EQ(view.target().opacity, 0.0);
    // The target opacity is 0 already, but the current colour only gets there when the animation
    // ends.
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return !view.isAnimating(); }));
    EXPECT_EQ(view.currentColor().alpha(), 0);
}

TEST_F(DesktopTintTest, ZeroOpacityDrawsNothingWhileRunning)
{
    store.setPomodoroTintAlpha(0.0);
    pomodoro.setRunning(true);
    DesktopTintView view(phase, store);
    view.resize(20, 20);
    QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage has uninitialised pixels; without this fill the alpha read below could be
    // anything.
    image.fill(Qt::transparent);
    // DrawChildren without DrawWindowBackground keeps the widget's background out of the image, so
    // the pixel shows only what the view itself paints.
    view.render(&image, {}, {}, QWidget::DrawChildren);
    EXPECT_EQ(qAlpha(image.pixel(10, 10)), 0);
}

TEST_F(DesktopTintTest, SettingOffAtStartKeepsTheTintOffForTheWholeRun)
{
    // The setting is off before start(), and the controller then does not run at all. One started
    // with the setting on does follow later changes, as the toggling test below shows.
    store.setPomodoroDesktopTint(false);
    auto controller = makeController();
    controller->start();
    EXPECT_FALSE(controller->isRunning());
    store.setPomodoroDesktopTint(true);
    QCoreApplication::processEvents();
    EXPECT_TRUE(controller->panels().empty());
}

// The panels show colour only while a phase runs; the rest of the time nothing ticks.
TEST_F(DesktopTintTest, TicksOnlyWhileAFocusPhaseRuns)
{
    auto controller = makeController();
    controller->start();
    EXPECT_FALSE(controller->isTicking());
    pomodoro.start();
    EXPECT_TRUE(controller->isTicking());
    pomodoro.pause();
    EXPECT_FALSE(controller->isTicking());
    // Ticking is resumed first, because after the pause isTicking() would be false whether or not
    // stop() did anything.
    pomodoro.start();
    controller->stop();
    EXPECT_FALSE(controller->isTicking());
}

TEST_F(DesktopTintTest, TurningTheSettingOffAndOnRemovesAndRebuildsThePanels)
{
    // The phase runs before the controller exists, so start() itself has to build the panels
    // instead of waiting for a phase change.
    pomodoro.setRunning(true);
    auto controller = makeController();
    controller->start();
    ASSERT_TRUE(controller->isRunning());
    EXPECT_EQ(controller->panels().size(), static_cast<size_t>(QGuiApplication::screens().size()));
    const QRect screen = QGuiApplication::screens().first()->geometry();
    EXPECT_EQ(controller->panels().front()->geometry(), screen);

    store.setPomodoroDesktopTint(false);
    // The phase keeps running throughout, so the setting alone removes the panels here and brings
    // them back below.
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return controller->panels().empty(); }));
    store.setPomodoroDesktopTint(true);
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return !controller->panels().empty(); }));

    controller->stop();
    EXPECT_FALSE(controller->isRunning());
    EXPECT_TRUE(controller->panels().empty());
}

// A clear window over the whole screen costs memory and the compositing manager's work: the panels
// come with a running phase, fade in, and go once their colour has faded out.
TEST_F(DesktopTintTest, PanelsExistOnlyWhileTheyShowColour)
{
    auto controller = makeController();
    controller->start();
    EXPECT_TRUE(controller->panels().empty()) << "no phase runs";

    pomodoro.start();
    ASSERT_FALSE(controller->panels().empty());
    // This raw pointer is not used after the pause, since the panels go once the fade-out ends.
    DesktopTintView* view = controller->views().front();
    EXPECT_EQ(view->currentColor().alpha(), 0) << "a new panel fades in";
    EXPECT_TRUE(view->isAnimating());

    pomodoro.pause();
    EXPECT_FALSE(controller->panels().empty()) << "the tint fades out first";
    EXPECT_TRUE(tessarine::testing::waitUntil([&] { return controller->panels().empty(); }));

    // Started again before the fade ends: the same panels fade back in.
    pomodoro.start();
    ASSERT_FALSE(controller->panels().empty());
    pomodoro.pause();
    pomodoro.start();
    // Waits 300 ms longer than a whole fade, so a removal left over from the pause would have
    // happened before the check.
    QTest::qWait(DesktopTintView::kRunningFadeMs + 300);
    EXPECT_FALSE(controller->panels().empty());
    controller->stop();
}

// Without a compositor a translucent window is black: better no tint than a hidden desktop.
TEST_F(DesktopTintTest, NoPanelsWhereTranslucentWindowsCannotShow)
{
    auto controller = makeController(false);
    controller->start();
    // isRunning() tells that the controller was started, not that it has panels: here it is true
    // with none.
    EXPECT_TRUE(controller->isRunning());
    EXPECT_TRUE(controller->panels().empty());
}

} // namespace
