// A quick action chosen in the palette, inside a private X server: its keys reach the window the
// palette was opened over, not the palette.
#include "widgets/quickactions/QuickActionsPaletteRows.h"

#include "palette/QuickCommandCatalogue.h"
#include "palette/QuickCommandPaletteController.h"
#include "palette/QuickCommandsPaletteView.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/x11/KeyInjector.h"
#include "platform/x11/WindowSystem.h"
#include "widgets/quickactions/QuickActionManager.h"

#include "support/ApplicationFiles.h"
#include "support/FakeWorkspace.h"
#include "support/WaitUntil.h"
#include "support/X11Session.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

using namespace tessarine;
using tessarine::testing::X11Session;

namespace {

// Runs the path from a palette search to a key press in one process, with a real X server between
// the two ends. A line edit stands in for the editor, and the manager holds one Shift-S action for
// it. The palette controller builds its view through a hook, and that view's provider turns the
// manager's actions into rows aimed at the window active before the palette. Typing and Return
// come from xdotool, so they go wherever the X focus is, and each stage waits for the previous one
// to take effect.
TEST(PaletteQuickActionsX11, AShortcutChosenInThePaletteTypesIntoTheWindowItWasOpenedOver)
{
    X11Session* session = X11Session::current();
    if (!session || QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs the X11 session";

    QLineEdit field;
    field.setGeometry(100, 500, 300, 40);
    field.show();
    field.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&field, tessarine::testing::kEventBoundMs));
    field.setFocus();
    // Qt's own idea of the active window is not enough: the controller's previous window is later
    // compared with this id, so the X session must report it too.
    ASSERT_TRUE(X11Session::waitUntil([&] { return session->activeWindow() == field.winId(); }));

    // The field's window stands for an editor configured with one action: Shift-S.
    tessarine::testing::ApplicationFiles files(QStringLiteral("share/Tessarine/QuickActionIcons"));
    tessarine::testing::FakeWorkspace workspace;
    workspace.applicationDirs = {files.appsDir};
    const auto defaults = platform::UserDefaults::inMemory();
    // Passed to the manager by address, so it is declared first and is destroyed after it.
    platform::XTestKeyInjector keys;
    ASSERT_TRUE(keys.isAvailable());
    widgets::quickactions::QuickActionManager manager(*defaults, workspace, platform::WindowSystem::shared(),
                                                      {&keys, nullptr, {}}, files.iconDir, /*ownPid=*/1);
    const QString editorPath = files.app(QStringLiteral("editor"));
    manager.addApp(editorPath);
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return !manager.apps().isEmpty(); }))
        << "the entry is read on a worker";
    manager.addShortcut(manager.apps().constFirst());
    // This is a copy: the edits below reach the manager only through updateShortcut.
    auto action = manager.apps().constFirst().shortcuts.constFirst();
    action.title = QStringLiteral("Type Capital S");
    action.keyCode = 1;
    action.shift = true;
    manager.updateShortcut(action, manager.apps().constFirst());

    palette::QuickCommandPaletteController controller;
    palette::PaletteWindowHooks hooks;
    hooks.makeView = [&](std::function<void()> onDismiss) {
        palette::PaletteServices services;
        // The previous window is read when the provider runs, not when the view is built. The
        // action's work goes through runAfterClosing, as keys sent while the palette still had
        // focus would land in its search field.
        services.widgetProviders.insert(QStringLiteral("quickactions"), [&](const QString& filter) {
            widgets::quickactions::QuickActionTarget target{
                tessarine::testing::FakeWorkspace::runningFor(editorPath, 500, controller.previousActiveWindow()),
                [&](std::function<void()> work) { controller.runAfterClosing(std::move(work)); }};
            return widgets::quickactions::quickActionCommands(manager, target, filter);
        });
        return new palette::QuickCommandsPaletteView(services, {}, std::move(onDismiss));
    };
    hooks.stripFrame = [] { return QRect(400, 0, 700, 30); };
    hooks.stripAtTop = [] { return true; };
    hooks.windows = &platform::WindowSystem::shared();
    controller.setHooks(hooks);
    controller.toggle();
    ASSERT_TRUE(controller.isOpen());
    EXPECT_EQ(controller.previousActiveWindow(), field.winId());
    // Typing before the search field has focus could put letters into the line edit, and the final
    // exact comparison would fail.
    ASSERT_TRUE(X11Session::waitUntil(
        [&] { return controller.view() && QApplication::focusWidget() == controller.view()->searchField(); }));

    // The user types into the palette and presses Return on the action's row.
    ASSERT_TRUE(session->xdotool({"type", "--delay", "20", "actions capital"}));
    // xdotool returning does not mean Qt has handled the keys; Return must wait for the whole
    // filter.
    ASSERT_TRUE(X11Session::waitUntil([&] {
        return controller.view() && controller.view()->searchField()->text() == QLatin1String("actions capital");
    }));
    ASSERT_FALSE(controller.view()->rows().isEmpty());
    ASSERT_EQ(controller.view()->rows().constFirst().title, QStringLiteral("Type Capital S"));
    ASSERT_TRUE(session->xdotool({"key", "Return"}));

    ASSERT_TRUE(X11Session::waitUntil([&] { return !controller.panel(); }));
    // The match is exact: a stray "actions capital", a lowercase "s" or a second "S" fails it.
    EXPECT_TRUE(X11Session::waitUntil([&] { return field.text() == QLatin1String("S"); }))
        << field.text().toStdString();
}

} // namespace
