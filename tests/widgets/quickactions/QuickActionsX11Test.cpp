// Synthetic keys and menu clicks on a real X server: keys posted through XTest reach the focused
// window with their modifiers and leave nothing held; a menu path clicks an item of another program
// through its accessibility interface on the session's accessibility bus.
#include "platform/accessibility/MenuInvoker.h"
#include "platform/x11/KeyInjector.h"
#include "platform/x11/X11Connection.h"
#include "support/TempHome.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProcess>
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
    xcb_get_input_focus_reply_t* reply = xcb_get_input_focus_reply(x.connection(), xcb_get_input_focus(x.connection()), nullptr);
    if (!reply)
        return XCB_NONE;
    const xcb_window_t focus = reply->focus;
    free(reply);
    return focus;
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
    ASSERT_TRUE(QTest::qWaitForWindowActive(&field, 30000));
    field.setFocus();
    // Qt may call the window active before the window manager has finished handing it the server's
    // input focus, and XTest keys go wherever that focus is.
    ASSERT_TRUE(QTest::qWaitFor([&] { return inputFocus(*x) == field.winId(); }, 30000)) << "the field never got the input focus";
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
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                for (const KeySeen& k : log.seen) {
                    if (!k.press && k.key == c.key)
                        return true;
                }
                return false;
            },
            30000))
            << c.keys.keyCode;
        bool pressedWithModifiers = false;
        for (const KeySeen& k : log.seen)
            pressedWithModifiers = pressedWithModifiers || (k.press && k.key == c.key && k.modifiers == c.modifiers);
        EXPECT_TRUE(pressedWithModifiers) << "key " << c.keys.keyCode;
        // The server may still be letting go of a modifier when the client sees the key's release.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !anyKeyDown(*x); }, 30000)) << "key " << c.keys.keyCode;
    }
    EXPECT_FALSE(injector.post({200, false, false, false, false})) << "a code the table lacks posts nothing";
}

TEST(QuickActionMenusX11, aThreeLevelPathTriggersThatItemAndAMissingItemEndsQuietly)
{
    tessarine::testing::TempHome home;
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
    ASSERT_TRUE(fixture.waitForStarted(5000));
    const auto readLog = [&] {
        QFile file(out);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return readLog().contains(QStringLiteral("ready")); }, 10000));

    platform::AtSpiMenuInvoker invoker;
    // The program registers on the accessibility bus shortly after its window shows.
    bool clicked = false;
    for (int attempt = 0; attempt < 50 && !clicked; ++attempt) {
        clicked = invoker.invoke(fixture.processId(), {"File", "Export", "PDF"});
        if (!clicked)
            QTest::qWait(100);
    }
    EXPECT_TRUE(clicked);
    EXPECT_TRUE(QTest::qWaitFor([&] { return readLog().contains(QStringLiteral("PDF")); }, 5000)) << readLog().toStdString();

    EXPECT_FALSE(invoker.invoke(fixture.processId(), {"File", "Export", "TIFF"}));
    EXPECT_FALSE(invoker.invoke(fixture.processId(), {"Edit", "Undo"}));
    EXPECT_FALSE(invoker.invoke(999999, {"File", "Export", "PDF"})) << "no program with that pid";
    EXPECT_FALSE(readLog().contains(QStringLiteral("PNG")));

    fixture.terminate();
    if (!fixture.waitForFinished(3000)) {
        fixture.kill();
        fixture.waitForFinished(3000);
    }
}
