// Synthetic keys and menu clicks on a real X server: keys posted through XTest reach the focused
// window with their modifiers and leave nothing held; a menu path clicks an item of another program
// through its accessibility interface on the session's accessibility bus.
#include "platform/accessibility/MenuInvoker.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/workspace/DesktopWorkspace.h"
#include "platform/x11/KeyInjector.h"
#include "platform/x11/WindowSystem.h"
#include "platform/x11/X11Connection.h"
#include "support/OutsidePrograms.h"
#include "support/PrivateBus.h"
#include "support/TempHome.h"
#include "support/WaitUntil.h"
#include "widgets/quickactions/QuickActionManager.h"

#include <QApplication>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QtTest/QTest>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

using namespace tessarine;

namespace {

struct KeySeen {
    int key;
    Qt::KeyboardModifiers modifiers;
    bool press;
};

class KeyLog : public QObject {
public:
    QList<KeySeen> seen;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (watched->isWidgetType())
                seen.append({key->key(), key->modifiers(), event->type() == QEvent::KeyPress});
        }
        return false;
    }
};

bool anyKeyDown(platform::X11Connection& x)
{
    xcb_query_keymap_reply_t* reply = xcb_query_keymap_reply(x.connection(), xcb_query_keymap(x.connection()), nullptr);
    if (!reply)
        return true;
    bool down = false;
    for (quint8 byte : reply->keys)
        down = down || byte != 0;
    free(reply);
    return down;
}

xcb_window_t inputFocus(platform::X11Connection& x)
{
    xcb_get_input_focus_reply_t* reply =
        xcb_get_input_focus_reply(x.connection(), xcb_get_input_focus(x.connection()), nullptr);
    if (!reply)
        return XCB_NONE;
    const xcb_window_t focus = reply->focus;
    free(reply);
    return focus;
}

// Menu clicks on a bus of the test's own: turning accessibility on makes the bus launcher write the
// switch into the desktop's settings, which must land in the test's home, not the user's.
platform::AtSpiMenuInvoker::Options onBus(tessarine::testing::PrivateBus& bus)
{
    platform::AtSpiMenuInvoker::Options options;
    options.sessionBus = [&bus] { return bus.connection(); };
    return options;
}

} // namespace

TEST(QuickActionKeysX11, aPostedCombinationReachesTheFocusedWindowAndNoKeyStaysDown)
{
    platform::X11Connection* x = platform::X11Connection::forApplication();
    ASSERT_TRUE(x) << "runs on the xcb platform";
    platform::XTestKeyInjector injector;
    ASSERT_TRUE(injector.isAvailable());

    QLineEdit field;
    field.resize(300, 40);
    field.show();
    field.activateWindow();
    // Generous bounds throughout: each wait ends as soon as its condition holds.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&field, tessarine::testing::kEventBoundMs));
    field.setFocus();
    // Qt may call the window active before the window manager has finished handing it the server's
    // input focus, and XTest keys go wherever that focus is.
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return inputFocus(*x) == field.winId(); }))
        << "the field never got the input focus";
    KeyLog log;
    field.installEventFilter(&log);

    struct Case {
        platform::KeyCombination keys;
        int key;
        Qt::KeyboardModifiers modifiers;
    };
    const QList<Case> cases{
        {{1, false, true, false, false}, Qt::Key_S, Qt::ShiftModifier},
        {{0, false, false, false, true}, Qt::Key_A, Qt::ControlModifier},
        {{14, true, true, false, false}, Qt::Key_E, Qt::MetaModifier | Qt::ShiftModifier},
        {{18, false, false, true, false}, Qt::Key_1, Qt::AltModifier},
    };
    for (const Case& c : cases) {
        log.seen.clear();
        ASSERT_TRUE(injector.post(c.keys));
        ASSERT_TRUE(tessarine::testing::waitUntil([&] {
            for (const KeySeen& k : log.seen) {
                if (!k.press && k.key == c.key)
                    return true;
            }
            return false;
        })) << c.keys.keyCode;
        bool pressedWithModifiers = false;
        for (const KeySeen& k : log.seen)
            pressedWithModifiers = pressedWithModifiers || (k.press && k.key == c.key && k.modifiers == c.modifiers);
        EXPECT_TRUE(pressedWithModifiers) << "key " << c.keys.keyCode;
        // The server may still be letting go of a modifier when the client sees the key's release.
        EXPECT_TRUE(tessarine::testing::waitUntil([&] { return !anyKeyDown(*x); })) << "key " << c.keys.keyCode;
    }
    EXPECT_FALSE(injector.post({200, false, false, false, false})) << "a code the table lacks posts nothing";
}

TEST(QuickActionMenusX11, aThreeLevelPathTriggersThatItemAndAMissingItemEndsQuietly)
{
    tessarine::testing::TempHome home;
    tessarine::testing::PrivateBus bus;
    ASSERT_TRUE(bus.isRunning()) << bus.errorString().toStdString();
    const QString out = home.file(QStringLiteral("menu.log"));
    QProcess fixture;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    environment.insert(QStringLiteral("QT_ACCESSIBILITY"), QStringLiteral("1"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("NO_AT_BRIDGE"), QStringLiteral("0"));
    fixture.setProcessEnvironment(environment);
    fixture.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    fixture.start(QStringLiteral(TESSARINE_MENU_FIXTURE_APP), {out});
    ASSERT_TRUE(fixture.waitForStarted(tessarine::testing::kEventBoundMs));
    const auto readLog = [&] {
        QFile file(out);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return readLog().contains(QStringLiteral("ready")); }));

    platform::AtSpiMenuInvoker invoker(onBus(bus));
    using platform::MenuClickResult;
    // The program registers on the accessibility bus shortly after its window shows.
    EXPECT_TRUE(tessarine::testing::waitUntil([&] {
        return invoker.invoke(fixture.processId(), {"File", "Export", "PDF"}) == MenuClickResult::clicked;
    }));
    EXPECT_TRUE(tessarine::testing::waitUntil([&] { return readLog().contains(QStringLiteral("PDF")); }))
        << readLog().toStdString();

    EXPECT_EQ(invoker.invoke(fixture.processId(), {"File", "Export", "TIFF"}), MenuClickResult::noSuchItem);
    EXPECT_EQ(invoker.invoke(fixture.processId(), {"Edit", "Undo"}), MenuClickResult::noSuchItem);
    EXPECT_NE(invoker.invoke(999999, {"File", "Export", "PDF"}), MenuClickResult::clicked)
        << "no program with that pid";
    EXPECT_FALSE(readLog().contains(QStringLiteral("PNG")));

    tessarine::testing::endProgram(fixture);
}

namespace {

// The session's accessibility switch as the bus launcher reports it.
std::optional<bool> accessibilityIsOn(QDBusConnection bus)
{
    QDBusMessage query =
        QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                       QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    query.setArguments({QStringLiteral("org.a11y.Status"), QStringLiteral("IsEnabled")});
    const QDBusMessage reply = bus.call(query, QDBus::Block, tessarine::testing::kEventBoundMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    return reply.arguments().constFirst().value<QDBusVariant>().variant().toBool();
}

// The small Qt 6 program with a menu bar, started as a user starts one: no accessibility variables,
// on the given session bus. Its log file says "ready" once its window shows and names each item run.
struct QtMenuProgram {
    QProcess process;
    QString log;

    QtMenuProgram(const QString& logFile, const QByteArray& busAddress) : log(logFile)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name :
             {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "QT_ACCESSIBILITY", "NO_AT_BRIDGE", "AT_SPI_BUS_ADDRESS"})
            environment.remove(QString::fromLatin1(name));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QString::fromLatin1(busAddress));
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QStringLiteral(TESSARINE_MENU_FIXTURE_APP), {log});
    }
    ~QtMenuProgram() { tessarine::testing::endProgram(process); }
    QString written() const
    {
        QFile file(log);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    bool waitUntilReady()
    {
        return process.waitForStarted(tessarine::testing::kEventBoundMs)
               && tessarine::testing::waitUntil([&] { return written().contains("ready"); });
    }
};

} // namespace

// Qt 6 programs expose their menus only while the session's accessibility is on. The invoker turns it
// on as desktops do (the launcher's IsEnabled), so a Qt program started afterwards takes menu clicks
// without any variable set for it. One that was running before either follows the switch (newer Qt)
// or is reported as needing a restart (Qt 6.4 looks only at its start), never a silent nothing.
TEST(QuickActionMenusX11, AQtProgramStartedAfterAccessibilityIsTurnedOnTakesClicksOneStartedBeforeIsToldToReopen)
{
    // The launcher keeps the switch in the desktop's settings: those go to a home of the test's own.
    tessarine::testing::TempHome home;
    tessarine::testing::PrivateBus bus;
    ASSERT_TRUE(bus.isRunning()) << bus.errorString().toStdString();
    using platform::MenuClickResult;

    QtMenuProgram before(home.file(QStringLiteral("before.log")), bus.address());
    ASSERT_TRUE(before.waitUntilReady());
    ASSERT_EQ(accessibilityIsOn(bus.connection()), std::optional<bool>(false)) << "a session with accessibility off";

    platform::AtSpiMenuInvoker invoker(onBus(bus));
    invoker.prepare();
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return accessibilityIsOn(bus.connection()) == true; }));
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return invoker.turnedAccessibilityOn(); }));

    QtMenuProgram after(home.file(QStringLiteral("after.log")), bus.address());
    ASSERT_TRUE(after.waitUntilReady());
    // It registers on the accessibility bus a moment after its window shows.
    EXPECT_TRUE(tessarine::testing::waitUntil([&] {
        return invoker.invoke(after.process.processId(), {"File", "Export", "PDF"}) == MenuClickResult::clicked;
    }));
    EXPECT_TRUE(tessarine::testing::waitUntil([&] { return after.written().contains(QStringLiteral("PDF")); }));

    const MenuClickResult earlier = invoker.invoke(before.process.processId(), {"File", "Export", "PNG"});
    EXPECT_TRUE(earlier == MenuClickResult::clicked || earlier == MenuClickResult::programStartedEarlier)
        << int(earlier);
    if (earlier == MenuClickResult::clicked)
        EXPECT_TRUE(tessarine::testing::waitUntil([&] { return before.written().contains(QStringLiteral("PNG")); }));
    else
        EXPECT_EQ(widgets::quickactions::menuClickProblemText(earlier, QStringLiteral("Menu fixture"),
                                                              {"File", "Export", "PNG"}),
                  QStringLiteral("Quit and reopen Menu fixture to use its menu commands"));
}

// A real GTK 3 editor (mousepad, as Debian packages it) started outside this program, the way a user
// starts one from a terminal: a second entry (its settings) starts the same program, and its menu
// items carry GTK's padding ("New Window      "). Configured in quick actions, it is recognised as
// the program in front, and a menu action typed as the menu reads opens a new window.
TEST(QuickActionMenusX11, AGtkEditorStartedElsewhereIsRecognisedAndItsPaddedMenuItemsClicked)
{
    const QString mousepad = QStandardPaths::findExecutable(QStringLiteral("mousepad"));
    const QString entryFile = QStringLiteral("/usr/share/applications/org.xfce.mousepad.desktop");
    ASSERT_FALSE(mousepad.isEmpty()) << "mousepad is in scripts/packages.txt";
    ASSERT_TRUE(QFileInfo::exists(entryFile));
    tessarine::testing::TempHome home;
    tessarine::testing::PrivateBus bus;
    ASSERT_TRUE(bus.isRunning()) << bus.errorString().toStdString();

    QProcess editor;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("NO_AT_BRIDGE"), QStringLiteral("0"));
    environment.remove(QStringLiteral("GIO_LAUNCHED_DESKTOP_FILE"));
    editor.setProcessEnvironment(environment);
    editor.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    editor.start(mousepad, {});
    ASSERT_TRUE(editor.waitForStarted(tessarine::testing::kEventBoundMs));
    const auto finish = qScopeGuard([&] { tessarine::testing::endProgram(editor); });

    platform::WindowSystem& windows = platform::WindowSystem::shared();
    platform::DesktopWorkspace::Options options;
    options.applicationDirs = [] { return QStringList{QStringLiteral("/usr/share/applications")}; };
    platform::DesktopWorkspace workspace(windows, options);
    const auto editorWindows = [&] {
        QList<platform::WindowId> found;
        for (const platform::ClientWindow& window : windows.clientWindows()) {
            if (window.pid == editor.processId())
                found << window.id;
        }
        return found;
    };
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return !editorWindows().isEmpty(); }));

    const std::unique_ptr<platform::UserDefaults> defaults = platform::UserDefaults::inMemory();
    platform::AtSpiMenuInvoker menus(onBus(bus));
    widgets::quickactions::QuickActionManager manager(*defaults, workspace, windows,
                                                      widgets::quickactions::QuickActionBackends{nullptr, &menus, {}},
                                                      home.file(QStringLiteral("icons")));
    manager.addApp(entryFile);
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return !manager.apps().isEmpty(); }))
        << "the entry is read on a worker";
    ASSERT_EQ(manager.apps().size(), 1);
    auto app = manager.apps().first();
    EXPECT_EQ(app.name, QStringLiteral("Mousepad"));
    auto action = widgets::quickactions::QuickActionShortcut::makeNew();
    action.type = widgets::quickactions::QuickActionType::menuCommand;
    action.menuPath = QStringLiteral("File > New Window");
    app.shortcuts = {action};
    manager.setApps({app});

    ASSERT_TRUE(windows.activate(editorWindows().first()));
    ASSERT_TRUE(tessarine::testing::waitUntil([&] {
        manager.updateFrontmostBundleId();
        return manager.frontmostApp().has_value();
    })) << "the editor in front is the configured entry, not its settings entry";
    EXPECT_EQ(manager.frontmostApp()->id, app.id);

    // The editor registers on the accessibility bus a moment after its window shows: the action is
    // tried until its menu is there, as a person would press the button again.
    bool opened = false;
    bool pending = false;
    QObject::connect(&manager, &widgets::quickactions::QuickActionManager::menuClickFinished, &manager,
                     [&](bool clicked) {
                         opened = opened || clicked;
                         pending = false;
                     });
    ASSERT_TRUE(tessarine::testing::waitUntil([&] {
        if (!pending && !opened) {
            pending = true;
            manager.run(action);
        }
        return editorWindows().size() >= 2;
    })) << "File > New Window opened a second window";
    EXPECT_TRUE(opened);
}
