/*
 * Checks where the command palette is placed and how its controller opens, closes and prepares the
 * panel. The controller gets its surroundings through hooks: a function that builds the view, the
 * strip's position and the window system. The tests count calls of the view function to tell a
 * reused panel from a new one, and count runs of the dark mode command to see that a row was
 * executed. Closing and preparing go on after the call that starts them, so the tests wait for the
 * controller's state before they look further.
 */
#include "palette/QuickCommandPaletteController.h"
#include "palette/QuickCommandsPaletteView.h"

#include "support/FakeWindowSystem.h"
#include "support/QtPrinters.h"
#include "support/WaitUntil.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

using namespace tessarine;
using namespace tessarine::palette;

namespace {

// The palette is 520 by 360, centred on the strip and kept 12 inside the screen. For the top strip
// the middle is 420 + 300 = 720, so x is 720 - 260 = 460. Near the right edge it would be 1320 -
// 260 = 1060, which is held at 1440 - 12 - 520 = 908.
TEST(PaletteFrame, SitsBesideTheStripInsideTheScreen)
{
    const QRect screen(0, 0, 1440, 900);
    const struct {
        const char* what;
        std::optional<QRect> strip;
        bool top;
        QRect expected;
    } cases[] = {
        {"top strip: 10 below it, centred", QRect(420, 0, 600, 30), true, QRect(460, 40, 520, 360)},
        {"bottom strip: 10 above it", QRect(420, 870, 600, 30), false, QRect(460, 500, 520, 360)},
        {"left strip: 12 under the screen's top, held 12 in", QRect(0, 200, 40, 500), false, QRect(12, 12, 520, 360)},
        {"right strip", QRect(1400, 200, 40, 500), false, QRect(908, 12, 520, 360)},
        {"strip near the right edge", QRect(1200, 0, 240, 30), true, QRect(908, 40, 520, 360)},
        {"no strip, top", std::nullopt, true, QRect(460, 12, 520, 360)},
        {"no strip, bottom", std::nullopt, false, QRect(460, 528, 520, 360)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QuickCommandPaletteController::paletteFrame(c.strip, screen, c.top), c.expected) << c.what;
    // A second screen to the right.
    EXPECT_EQ(
        QuickCommandPaletteController::paletteFrame(QRect(1440 + 420, 0, 600, 30), QRect(1440, 0, 1440, 900), true),
        QRect(1440 + 460, 40, 520, 360));
}

// Connects the controller to a fixed strip at the top and to a view whose dark mode command just
// counts. The view must receive the dismiss callback, since that is how it asks the controller to
// close.
class PaletteControllerTest : public ::testing::Test {
protected:
    PaletteControllerTest()
    {
        PaletteWindowHooks hooks;
        hooks.makeView = [this](std::function<void()> onDismiss) {
            ++made;
            PaletteServices services;
            services.toggleDarkMode = [this] { ++ran; };
            return new QuickCommandsPaletteView(services, {}, std::move(onDismiss));
        };
        hooks.stripFrame = [] { return QRect(400, 0, 600, 30); };
        hooks.stripAtTop = [] { return true; };
        controller.setHooks(hooks);
    }

    // The controller gives up its panel when the closing is complete. During a fade the panel is
    // still there, so a null panel is the sign to wait for.
    bool waitClosed()
    {
        return tessarine::testing::waitUntil([&] { return !controller.panel(); });
    }

    QuickCommandPaletteController controller;
    int made = 0;
    int ran = 0;
};

TEST_F(PaletteControllerTest, ToggleOpensAndClosesWithAFadeThatIgnoresFurtherToggles)
{
    controller.toggle();
    ASSERT_TRUE(controller.isOpen());
    // The size is right at once, but the position is reached a little later, so the frame below is
    // waited for.
    EXPECT_EQ(controller.panel()->geometry().size(), QSize(520, 360));
    const QRect expected = QuickCommandPaletteController::paletteFrame(
        QRect(400, 0, 600, 30), QGuiApplication::primaryScreen()->geometry(), true);
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return controller.panel()->geometry() == expected; }));
    controller.toggle();
    EXPECT_TRUE(controller.isClosingAnimated());
    controller.toggle(); // during the fade: nothing
    // The panel is still fading here. Neither this call nor the toggle before it may build another
    // view, so the count stays at 1 until the closing is over and a new toggle opens the second.
    controller.dismiss(false);
    EXPECT_EQ(made, 1);
    ASSERT_TRUE(waitClosed());
    EXPECT_FALSE(controller.isClosingAnimated());
    controller.toggle();
    EXPECT_TRUE(controller.isOpen());
    EXPECT_EQ(made, 2);
}

TEST_F(PaletteControllerTest, EscapeAndRunningARowCloseAtOnceAndReopeningStartsEmpty)
{
    controller.toggle();
    QuickCommandsPaletteView* view = controller.view();
    ASSERT_NE(view, nullptr);
    QTest::keyClicks(view->searchField(), QStringLiteral("dark"));
    // Escape closes although the typed text has a matching row, and that row must not run.
    QTest::keyClick(view->searchField(), Qt::Key_Escape);
    ASSERT_TRUE(waitClosed());
    EXPECT_EQ(ran, 0);

    controller.toggle();
    // The view is fetched again because the closed one is gone. A fresh view accounts for the
    // empty query and the selection back on the first row.
    view = controller.view();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->query(), QString());
    EXPECT_EQ(view->clampedIndex(), 0);
    QTest::keyClicks(view->searchField(), QStringLiteral("dark"));
    QTest::keyClick(view->searchField(), Qt::Key_Return);
    EXPECT_EQ(ran, 1);
    ASSERT_TRUE(waitClosed());
    EXPECT_FALSE(controller.isClosingAnimated());
}

// The panel made ahead is the one the opening shows: no view and no window is made then, and the
// view's rows are those of the moment it opens. A closing makes the next one in an idle moment.
TEST_F(PaletteControllerTest, APanelMadeAheadIsTheOneTheOpeningShowsAndAClosingMakesTheNext)
{
    // Preparing by hand finishes the panel within the call, so the test can look at it without
    // waiting.
    controller.prepare();
    ASSERT_TRUE(controller.isPrepared());
    QWidget* prepared = controller.preparedPanel();
    EXPECT_EQ(made, 1);
    ASSERT_NE(prepared->windowHandle(), nullptr);
    EXPECT_NE(prepared->windowHandle()->handle(), nullptr) << "its window exists ahead";
    EXPECT_FALSE(prepared->isVisible()) << "nothing shows before the opening";
    EXPECT_FALSE(controller.isOpen());
    // Taken after the preparation, so the prepared panel is in the list and any window missing
    // from it was created by the opening.
    const QWidgetList windowsBefore = QApplication::topLevelWidgets();

    controller.toggle();
    ASSERT_TRUE(controller.isOpen());
    EXPECT_EQ(controller.panel(), prepared);
    EXPECT_EQ(made, 1) << "the opening made no view";
    EXPECT_FALSE(controller.isPrepared());
    for (QWidget* window : QApplication::topLevelWidgets())
        EXPECT_TRUE(windowsBefore.contains(window)) << "a window made at the opening";
    QuickCommandsPaletteView* view = controller.view();
    QTest::keyClicks(view->searchField(), QStringLiteral("dark"));
    EXPECT_EQ(view->query(), QStringLiteral("dark"));
    QTest::keyClick(view->searchField(), Qt::Key_Return);
    EXPECT_EQ(ran, 1);
    ASSERT_TRUE(waitClosed());

    // The next opening's panel is made after the closing, fresh.
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return controller.isPrepared(); }));
    // Two views for two openings: the second was built after the first closing, and the toggle
    // below must not add a third.
    EXPECT_EQ(made, 2);
    controller.toggle();
    EXPECT_EQ(made, 2);
    EXPECT_EQ(controller.view()->query(), QString());
    controller.dismiss(false);
}

// Made in idle turns, the panel is made one step per turn; an opening in the middle finishes that
// panel and shows it: no second view, and no half-made window left behind hidden.
TEST_F(PaletteControllerTest, AnOpeningWhileThePanelIsMadeInStepsTakesThatPanel)
{
    // Counts hidden panels too, by object name, so a half-made one left behind would show up even
    // though nobody sees it.
    const auto panelsMade = [] {
        int count = 0;
        for (QWidget* window : QApplication::topLevelWidgets())
            count += window->objectName() == QLatin1String("quickCommandPalettePanel") ? 1 : 0;
        return count;
    };
    controller.prepareWhenIdle(0);
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return made == 1; }));
    // Whether steps remain at this point depends on timing. Both outcomes are valid and lead to
    // the same expectations; the flag just picks the message for a failure.
    const bool halfMade = !controller.isPrepared();

    controller.toggle();
    ASSERT_TRUE(controller.isOpen());
    EXPECT_EQ(made, 1) << (halfMade ? "the half-made panel was not taken" : "the made panel was not taken");
    EXPECT_FALSE(controller.isPrepared());
    EXPECT_EQ(panelsMade(), 1);
    QuickCommandsPaletteView* view = controller.view();
    ASSERT_NE(view, nullptr);
    QTest::keyClicks(view->searchField(), QStringLiteral("dark"));
    QTest::keyClick(view->searchField(), Qt::Key_Return);
    EXPECT_EQ(ran, 1);
    ASSERT_TRUE(waitClosed());

    // Steps left over from the half-made panel make nothing more; the closing makes the next.
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return controller.isPrepared(); }));
    EXPECT_EQ(made, 2);
    // The closed panel must be gone by now, leaving the newly prepared one alone.
    EXPECT_EQ(panelsMade(), 1);
}

// A panel made for a desktop with a compositor is see-through; made without one it is opaque and cut
// to shape. One made ahead is taken only when the desktop is still as it was.
TEST_F(PaletteControllerTest, APanelMadeAheadIsMadeAgainWhenTheCompositorCameOrWent)
{
    const struct {
        bool before;
        bool atOpening;
    } cases[] = {{true, true}, {true, false}, {false, true}, {false, false}};
    for (const auto& c : cases) {
        const std::string what = std::string(c.before ? "composited" : "opaque") + " ahead, "
                                 + (c.atOpening ? "composited" : "opaque") + " at the opening";
        // Declared before the controller, which receives a pointer to it through the hooks, so it
        // is destroyed after the controller.
        tessarine::testing::FakeWindowSystem windows;
        PaletteWindowHooks hooks;
        hooks.makeView = [this](std::function<void()> onDismiss) {
            ++made;
            return new QuickCommandsPaletteView({}, {}, std::move(onDismiss));
        };
        hooks.windows = &windows;
        QuickCommandPaletteController own;
        own.setHooks(hooks);
        // The view function counts in the fixture's member, so each case starts again from 0.
        made = 0;
        windows.setCompositorActive(c.before);
        own.prepare();
        QWidget* prepared = own.preparedPanel();
        windows.setCompositorActive(c.atOpening);
        own.toggle();
        ASSERT_TRUE(own.isOpen()) << what;
        // With the same state before and at the opening, the prepared panel is used and one view
        // is enough. If the state changed, a second view is built, and its backdrop must fit the
        // state at the opening and not the earlier one.
        EXPECT_EQ(own.panel() == prepared, c.before == c.atOpening) << what;
        EXPECT_EQ(made, c.before == c.atOpening ? 1 : 2) << what;
        EXPECT_EQ(own.view()->isOpaqueBackdrop(), !c.atOpening) << what;
        EXPECT_EQ(own.panel()->testAttribute(Qt::WA_TranslucentBackground), c.atOpening) << what;
        own.dismiss(false);
    }
}

} // namespace
