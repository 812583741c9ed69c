// What the program hears of the user's typing and pointer anywhere on the desktop, with real input
// made through XTest (xdotool): only what it acts on reaches its main thread.
#include "platform/x11/PointerZoneWatch.h"
#include "platform/x11/RawInputWatch.h"
#include "platform/x11/X11Connection.h"
#include "support/WaitUntil.h"

#include "support/PlainWindow.h"
#include "support/X11Session.h"

#include <QAbstractNativeEventFilter>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QProcess>
#include <QScopeGuard>
#include <QShortcut>
#include <QTemporaryDir>
#include <QWidget>

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include <xcb/xcb.h>
// The XKB header names a member "explicit", which C++ reserves.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

using tessarine::platform::PointerZoneWatch;
using tessarine::platform::RawInputWatch;
using tessarine::platform::X11Connection;
using tessarine::testing::X11Session;

namespace {

// Real input through XTest, on the test's X server.
bool xdotool(const QStringList& arguments)
{
    X11Session* session = X11Session::current();
    return session && session->xdotool(arguments);
}

// A chord as a person makes it: the modifier goes down first and stays down while the key is pressed
// (xdotool's own chords press both within microseconds, faster than any hand). A chord with Control
// returns once the watch has read its end, so that each chord's gesture is told apart.
bool chord(const RawInputWatch& watch, const QString& modifier, const QString& key)
{
    if (!xdotool({QStringLiteral("keydown"), modifier}))
        return false;
    const bool heard = X11Session::waitUntil([&] { return watch.hearsKeys(); });
    const bool pressed = key.isEmpty() || xdotool({QStringLiteral("key"), key});
    const bool released = xdotool({QStringLiteral("keyup"), modifier});
    return heard && pressed && released
           && (modifier != QLatin1String("ctrl") || X11Session::waitUntil([&] { return !watch.hearsKeys(); }));
}

// A click on a menu as a hand makes it: the button is let go only once the watch has looked where it
// went down (xdotool's own clicks are over before a menu that closes on the release can be seen).
bool clickMenu(const RawInputWatch& watch, QPoint at)
{
    const int asked = watch.counts().questions;
    return xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                    QStringLiteral("mousedown"), QStringLiteral("1")})
           && X11Session::waitUntil([&] { return watch.counts().questions > asked; })
           && xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
}

// A window of this program, made active, whose program keeps the clipboard: what is typed or clicked
// there may copy without a change of the clipboard's owner.
class ClipboardKeeper {
public:
    explicit ClipboardKeeper(const QRect& geometry = QRect(300, 200, 400, 300))
    {
        m_window.setWindowTitle(QStringLiteral("keeps the clipboard"));
        m_window.setGeometry(geometry);
        m_window.show();
        QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
    }
    // Made the active window, owning the clipboard.
    bool activate()
    {
        X11Session* session = X11Session::current();
        m_window.activateWindow();
        return session && X11Session::waitUntil([&] {
                   return session->activeWindow() == m_window.winId() && QGuiApplication::clipboard()->ownsClipboard();
               });
    }
    QWidget& window() { return m_window; }

private:
    QWidget m_window;
};

// Typing (twenty keys, Shift among them) wakes nothing. A copy chord with Control is told once, when
// Control is let go; Control with another key, or alone, is no copy.
TEST(InputWatch, TypingWakesNothingAndOnlyACopyChordIsACopyGesture)
{
    X11Session* session = X11Session::current();
    ASSERT_NE(session, nullptr) << "needs an X server (run under tests/support/run-x11)";
    ClipboardKeeper keeper;
    ASSERT_TRUE(keeper.activate());
    RawInputWatch watch(session->display());
    ASSERT_TRUE(watch.isActive());
    QSignalSpy keys(&watch, &RawInputWatch::keyCopyGesture);
    QSignalSpy clicks(&watch, &RawInputWatch::pointerCopyGesture);
    const auto wakes = [&] { return watch.counts().mainThreadBatches; };

    ASSERT_TRUE(xdotool(
        {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("5"), QStringLiteral("quick brown fox")}));
    // A chord is heard after the typing before it, so once it is, the typing has been seen too.
    ASSERT_TRUE(chord(watch, QStringLiteral("ctrl"), QStringLiteral("c")));
    ASSERT_TRUE(X11Session::waitUntil([&] { return !keys.isEmpty(); }));
    EXPECT_EQ(keys.count(), 1);
    EXPECT_LE(wakes(), 2) << "typing woke the watch";
    ASSERT_TRUE(X11Session::waitUntil([&] { return !watch.hearsKeys(); }));
    const int wakesAfterChord = wakes();
    ASSERT_TRUE(xdotool(
        {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("5"), QStringLiteral("jumps over")}));
    ASSERT_TRUE(chord(watch, QStringLiteral("ctrl"), QStringLiteral("x")));
    ASSERT_TRUE(X11Session::waitUntil([&] { return keys.count() == 2; }));
    EXPECT_LE(wakes() - wakesAfterChord, 4) << "typing after a chord woke the watch";

    struct Case {
        const char* key;
        bool copies;
    };
    const Case cases[] = {
        {"Left", false}, {"a", false}, {"s", false}, {"", false}, {"Right", false}, {"shift+c", true}, {"Insert", true},
    };
    for (const Case& c : cases) {
        const qsizetype before = keys.count();
        ASSERT_TRUE(chord(watch, QStringLiteral("ctrl"), QString::fromLatin1(c.key))) << c.key;
        // A copy chord after it is told only once this one has been read.
        ASSERT_TRUE(chord(watch, QStringLiteral("ctrl"), QStringLiteral("c"))) << c.key;
        ASSERT_TRUE(X11Session::waitUntil([&] { return keys.count() >= before + (c.copies ? 2 : 1); })) << c.key;
        QTest::qWait(50);
        EXPECT_EQ(keys.count(), before + (c.copies ? 2 : 1)) << "control with " << c.key;
    }

    // A click picks from menus; a wheel step does not.
    QMenu menu;
    menu.addAction(QStringLiteral("Copy"));
    menu.popup(QPoint(360, 260));
    ASSERT_TRUE(X11Session::waitUntil(
        [&] { return menu.isVisible() && X11Session::current()->viewable(xcb_window_t(menu.winId())); }));
    QTest::qWait(200);
    ASSERT_TRUE(xdotool({QStringLiteral("mousemove"), QString::number(menu.geometry().center().x()),
                         QString::number(menu.geometry().center().y())}));
    ASSERT_TRUE(xdotool({QStringLiteral("click"), QStringLiteral("4")}));
    ASSERT_TRUE(xdotool({QStringLiteral("click"), QStringLiteral("1")}));
    ASSERT_TRUE(X11Session::waitUntil([&] { return !clicks.isEmpty(); }));
    QTest::qWait(100);
    EXPECT_EQ(clicks.count(), 1);
}

// An item picked from a program's menu with the keyboard alone: Alt with the menu's letter (or Alt
// tapped), arrows, then Return or the item's letter. Alt-Tab followed by typing, and a menu closed
// with Escape, pick nothing.
TEST(InputWatch, MenuItemPickedWithTheKeyboardIsACopyGesture)
{
    X11Session* session = X11Session::current();
    ASSERT_NE(session, nullptr) << "needs an X server (run under tests/support/run-x11)";
    ClipboardKeeper keeper;
    ASSERT_TRUE(keeper.activate());
    RawInputWatch watch(session->display());
    ASSERT_TRUE(watch.isActive());
    QSignalSpy keys(&watch, &RawInputWatch::keyCopyGesture);
    const auto keysThenCopy = [&](const QStringList& sequence) {
        for (const QString& key : sequence) {
            if (!xdotool({QStringLiteral("key"), key}))
                return false;
        }
        // A menu closed or never opened: the watch no longer hears keys once it has read them all.
        // The copy chord then marks the end.
        return X11Session::waitUntil([&] { return !watch.hearsKeys(); })
               && chord(watch, QStringLiteral("ctrl"), QStringLiteral("c"));
    };

    struct Case {
        const char* what;
        const char* letter; // pressed with Alt; none: Alt tapped alone
        QStringList then;
        bool picks;
    };
    const std::vector<Case> cases = {
        {"Alt+E, arrows, Return",
         "e",
         {QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Return")},
         true},
        {"Alt tapped, arrows, the item's letter", "", {QStringLiteral("Down"), QStringLiteral("c")}, true},
        {"Alt+Tab, then typing", "Tab", {QStringLiteral("h"), QStringLiteral("i"), QStringLiteral("Return")}, false},
        {"Alt+E, Escape, then Return", "e", {QStringLiteral("Escape"), QStringLiteral("Return")}, false},
    };
    for (const Case& c : cases) {
        const qsizetype before = keys.count();
        ASSERT_TRUE(chord(watch, QStringLiteral("alt"), QString::fromLatin1(c.letter))) << c.what;
        ASSERT_TRUE(keysThenCopy(c.then)) << c.what;
        const qsizetype expected = before + (c.picks ? 2 : 1);
        ASSERT_TRUE(X11Session::waitUntil([&] { return keys.count() >= expected; })) << c.what;
        QTest::qWait(50);
        EXPECT_EQ(keys.count(), expected) << c.what;
        EXPECT_FALSE(watch.hearsKeys()) << c.what << ": keys are still heard after the menu closed";
    }
}

// Pops a menu up where a button goes down in a window, as a program's context menu does.
class PopUpOnPress : public QObject {
public:
    PopUpOnPress(QWidget& window, QMenu& menu) : m_menu(menu) { window.installEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonPress)
            m_menu.popup(static_cast<QMouseEvent*>(event)->globalPosition().toPoint() + QPoint(4, 4));
        return false;
    }

private:
    QMenu& m_menu;
};

// A copy that leaves the clipboard with its owner can only be made by the owner: a click in another
// program's window is no copy gesture while this program keeps the clipboard, and keys typed there are
// not even heard; a click on a menu this program popped up is one though another window is active, and
// so are a click and a copy chord in its own window.
TEST(InputWatch, OnlyGesturesThatReachTheClipboardsOwnerAreCopyGestures)
{
    X11Session* session = X11Session::current();
    ASSERT_NE(session, nullptr) << "needs an X server (run under tests/support/run-x11)";
    ClipboardKeeper keeper(QRect(40, 40, 300, 200));
    ASSERT_TRUE(keeper.activate());
    RawInputWatch watch(session->display());
    ASSERT_TRUE(watch.isActive());
    QSignalSpy keys(&watch, &RawInputWatch::keyCopyGesture);
    QSignalSpy clicks(&watch, &RawInputWatch::pointerCopyGesture);
    const auto clickAt = [](int x, int y) {
        return xdotool({QStringLiteral("mousemove"), QString::number(x), QString::number(y)})
               && xdotool({QStringLiteral("click"), QStringLiteral("1")});
    };

    tessarine::testing::PlainWindow terminal(*session, QRect(500, 300, 400, 300), QStringLiteral("terminal"));
    ASSERT_TRUE(terminal.activate());
    const int batchesBefore = watch.counts().mainThreadBatches;
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(clickAt(700, 450));
    // Weighed on the watch's reading thread, they never reach the main thread.
    ASSERT_TRUE(X11Session::waitUntil([&] { return watch.counts().clicks == 3; }));
    EXPECT_EQ(watch.counts().mainThreadBatches, batchesBefore) << "clicks in another program woke the main thread";
    // A menu of the program that keeps the clipboard, popped up over the other program's active window.
    QMenu menu;
    menu.addAction(QStringLiteral("Copy"));
    menu.popup(QPoint(560, 340));
    ASSERT_TRUE(
        X11Session::waitUntil([&] { return menu.isVisible() && session->viewable(xcb_window_t(menu.winId())); }));
    QTest::qWait(200);
    ASSERT_TRUE(clickMenu(watch, menu.geometry().center()));
    ASSERT_TRUE(X11Session::waitUntil([&] { return !clicks.isEmpty(); }));
    EXPECT_EQ(clicks.count(), 1) << "clicks in another program's window were told";
    // The server can send each button's press and release from the device that made it and again from
    // the master device: each reaches the reading thread once (the release of a click in another
    // program's window not at all, once the press was weighed), and the server is asked once per click.
    EXPECT_EQ(watch.counts().clicks, 4);
    EXPECT_GE(watch.counts().inputEvents, 5);
    EXPECT_LE(watch.counts().inputEvents, 8) << "a click's second copy woke the reading thread";
    EXPECT_EQ(watch.counts().questions, 4);

    ASSERT_TRUE(X11Session::waitUntil([&] { return !menu.isVisible(); }));
    ASSERT_TRUE(keeper.activate());
    const qsizetype keysBefore = keys.count();
    // Its own window is clicked in its text, which a click does not copy.
    const int clicksHeard = watch.counts().clicks;
    ASSERT_TRUE(clickAt(150, 120));
    ASSERT_TRUE(X11Session::waitUntil([&] { return watch.counts().clicks == clicksHeard + 1; }));
    QTest::qWait(200);
    EXPECT_EQ(clicks.count(), 1) << "a click in the text of the owner's window was told";
    // Pressed in its window where the last click landed, unheard, which pops a menu up beside the
    // pointer, and released on the menu's item once the watch heard the pointer move there, as a hand
    // is slower: the move finds the button held, the release is asked about, and is a copy.
    QMenu context;
    context.addAction(QStringLiteral("Copy"));
    PopUpOnPress popUp(keeper.window(), context);
    ASSERT_TRUE(xdotool({QStringLiteral("mousemove"), QStringLiteral("150"), QStringLiteral("120"),
                         QStringLiteral("mousedown"), QStringLiteral("3")}));
    ASSERT_TRUE(
        X11Session::waitUntil([&] { return context.isVisible() && session->viewable(xcb_window_t(context.winId())); }));
    // Moved there as a hand moves the pointer, with the device's own motion (a warp brings none).
    const QPoint towardsItem = context.geometry().center() - QPoint(150, 120);
    const int heardBeforeMove = watch.counts().inputEvents;
    ASSERT_TRUE(xdotool({QStringLiteral("mousemove_relative"), QStringLiteral("--"), QString::number(towardsItem.x()),
                         QString::number(towardsItem.y())}));
    ASSERT_TRUE(X11Session::waitUntil([&] { return watch.counts().inputEvents > heardBeforeMove; }));
    ASSERT_TRUE(xdotool({QStringLiteral("mouseup"), QStringLiteral("3")}));
    EXPECT_TRUE(X11Session::waitUntil([&] { return clicks.count() == 2; })) << "dragged from its window to its menu";
    ASSERT_TRUE(chord(watch, QStringLiteral("ctrl"), QStringLiteral("c")));
    EXPECT_TRUE(X11Session::waitUntil([&] { return keys.count() == keysBefore + 1; }))
        << "a copy chord in the owner's window";

    // Keys typed with Control held in another program's window are not heard at all; once the owner's
    // window is the active one, Control still held, a click there brings them back.
    ASSERT_TRUE(terminal.activate());
    const int questionsBefore = watch.counts().questions;
    ASSERT_TRUE(xdotool({QStringLiteral("keydown"), QStringLiteral("ctrl")}));
    ASSERT_TRUE(X11Session::waitUntil([&] { return watch.counts().questions > questionsBefore; }));
    const int eventsBefore = watch.counts().inputEvents;
    for (const char* key : {"a", "Left", "c", "x"})
        ASSERT_TRUE(xdotool({QStringLiteral("key"), QString::fromLatin1(key)})) << key;
    QTest::qWait(200);
    EXPECT_FALSE(watch.hearsKeys());
    EXPECT_EQ(watch.counts().inputEvents, eventsBefore) << "keys typed in another program were heard";
    // Openbox focuses no window clicked with Control held: it is made active as other window managers
    // do on such a click.
    ASSERT_TRUE(keeper.activate());
    ASSERT_TRUE(clickAt(150, 120));
    ASSERT_TRUE(X11Session::waitUntil([&] { return watch.hearsKeys(); })) << "a click into the owner's window";
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("c")}));
    ASSERT_TRUE(xdotool({QStringLiteral("keyup"), QStringLiteral("ctrl")}));
    EXPECT_TRUE(X11Session::waitUntil([&] { return keys.count() == keysBefore + 2; }))
        << "a copy chord begun in another program and ended in the owner's window";
    EXPECT_TRUE(X11Session::waitUntil([&] { return !watch.hearsKeys(); }));
}

// A click in the owner's window after a left one there, the pointer still, lands where the first was
// asked about and is not heard at all (a double click is such). Once the pointer is no longer surely
// there (a menu of the owner's popped up under it, a warp out of the window and back) presses are
// heard again: the next is asked about, and one on the menu is told as a copy.
TEST(InputWatch, AStillPointerIsAskedAboutUntilItLeavesTheOwnersWindow)
{
    X11Session* session = X11Session::current();
    ASSERT_NE(session, nullptr) << "needs an X server (run under tests/support/run-x11)";
    ClipboardKeeper keeper(QRect(40, 40, 300, 200));
    ASSERT_TRUE(keeper.activate());
    RawInputWatch watch(session->display());
    ASSERT_TRUE(watch.isActive());
    QSignalSpy copies(&watch, &RawInputWatch::pointerCopyGesture);
    const QStringList inText{QStringLiteral("mousemove"), QStringLiteral("150"), QStringLiteral("120")};
    // A click, weighed with one question, then `count - 1` more a third of a second apart, as a hand
    // clicks, which the watch does not hear: true once all were made.
    const auto clicksOnceAsked = [&](int count) {
        const auto before = watch.counts();
        if (!xdotool({QStringLiteral("click"), QStringLiteral("1")}) || !X11Session::waitUntil([&] {
                const auto now = watch.counts();
                return now.clicks == before.clicks + 1 && now.inputEvents > before.inputEvents && !watch.hearsClicks();
            }))
            return false;
        const auto first = watch.counts();
        if (count > 1
            && !xdotool({QStringLiteral("click"), QStringLiteral("--repeat"), QString::number(count - 1),
                         QStringLiteral("--delay"), QStringLiteral("300"), QStringLiteral("1")}))
            return false;
        QTest::qWait(200);
        const auto after = watch.counts();
        EXPECT_EQ(after.questions - before.questions, 1);
        EXPECT_EQ(after.clicks, first.clicks);
        EXPECT_EQ(after.inputEvents, first.inputEvents) << "a click where the last one landed was heard";
        EXPECT_EQ(after.mainThreadBatches, before.mainThreadBatches);
        return true;
    };

    ASSERT_TRUE(xdotool(inText));
    ASSERT_TRUE(clicksOnceAsked(4));
    const auto beforeDouble = watch.counts();
    ASSERT_TRUE(xdotool({QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"),
                         QStringLiteral("--delay"), QStringLiteral("80"), QStringLiteral("1")}));
    QTest::qWait(200);
    EXPECT_EQ(watch.counts().inputEvents, beforeDouble.inputEvents) << "a double click was heard";

    // A menu the program puts up under the pointer, which does not move: a window of its own that the
    // window manager does not frame (a popup menu would take the pointer and keyboard too).
    QWidget item(nullptr, Qt::Window | Qt::X11BypassWindowManagerHint | Qt::FramelessWindowHint);
    item.setGeometry(QRect(QPoint(150, 120) - QPoint(40, 10), QSize(120, 24)));
    const int askedBeforeMenu = watch.counts().questions;
    item.show();
    ASSERT_TRUE(
        X11Session::waitUntil([&] { return item.isVisible() && session->viewable(xcb_window_t(item.winId())); }));
    // Leaving the rest is one question, whether a button is held.
    ASSERT_TRUE(X11Session::waitUntil([&] { return watch.counts().questions > askedBeforeMenu; }))
        << "a menu put up under the still pointer was taken for the text";
    ASSERT_TRUE(watch.hearsClicks());
    const int asked = watch.counts().questions;
    ASSERT_TRUE(xdotool({QStringLiteral("mousedown"), QStringLiteral("1")}));
    EXPECT_TRUE(X11Session::waitUntil([&] { return watch.counts().questions > asked; }))
        << "a press on a menu put up under the still pointer was taken to land in the text";
    ASSERT_TRUE(xdotool({QStringLiteral("mouseup"), QStringLiteral("1")}));
    EXPECT_TRUE(X11Session::waitUntil([&] { return copies.count() == 1; })) << "a click on the menu was not told";
    item.hide();
    ASSERT_TRUE(X11Session::waitUntil([&] { return !session->viewable(xcb_window_t(item.winId())); }));

    // Warped out of the window and back: no motion comes from the device, but the window was left.
    ASSERT_TRUE(xdotool(inText));
    ASSERT_TRUE(clicksOnceAsked(2));
    const int askedBeforeWarp = watch.counts().questions;
    ASSERT_TRUE(xdotool({QStringLiteral("mousemove"), QStringLiteral("700"), QStringLiteral("500")}));
    ASSERT_TRUE(X11Session::waitUntil([&] { return watch.counts().questions > askedBeforeWarp; }))
        << "the warp out was not heard";
    ASSERT_TRUE(watch.hearsClicks());
    ASSERT_TRUE(xdotool(inText));
    ASSERT_TRUE(clicksOnceAsked(2));
    EXPECT_EQ(copies.count(), 1) << "a click in the owner's text was told as a copy";
}

// A GTK editor that holds the clipboard, clicked in its text: a click there is weighed as its button
// goes down, with one question, and those after it while the pointer stays still are not heard at
// all, however long held; the release of the first is not heard unless it comes before that question
// is answered (only a release after the pointer moved may pick a menu's item). Once it is seen taking the clipboard again for a copy, as GTK programs do for each, its clicks
// are not heard at all.
TEST(InputWatch, ClicksInTheTextOfAGtkOwnerAskOnceAndNothingOnceItTakesTheClipboardAgain)
{
    X11Session* session = X11Session::current();
    ASSERT_NE(session, nullptr) << "needs an X server (run under tests/support/run-x11)";
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString held = folder.filePath(QStringLiteral("held.txt"));
    {
        QFile file(held);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(5000, 'h'));
    }
    QProcess editor;
    editor.setProcessEnvironment(session->environment());
    editor.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral(TESSARINE_GTK_COPYING_EDITOR), held, QStringLiteral("1111")});
    const auto editorEnds = qScopeGuard([&] {
        editor.kill();
        editor.waitForFinished();
    });
    QByteArray said;
    const auto saidLine = [&](const QByteArray& word) {
        said += editor.readAllStandardOutput();
        for (const QByteArray& line : said.split('\n')) {
            if (line.startsWith(word))
                return line.trimmed();
        }
        return QByteArray();
    };
    ASSERT_TRUE(X11Session::waitUntil([&] { return !saidLine("owning").isEmpty(); })) << "the editor took no clipboard";
    // Started after the editor's copy, as the strip is: what kind of owner it is is not known yet.
    RawInputWatch watch(session->display());
    ASSERT_TRUE(watch.isActive());
    ASSERT_TRUE(watch.hearsInput());
    QSignalSpy clicks(&watch, &RawInputWatch::pointerCopyGesture);
    ASSERT_TRUE(xdotool({QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--name"),
                         QStringLiteral("gtk-editor"), QStringLiteral("windowactivate"), QStringLiteral("--sync")}));
    editor.write("text\n");
    QList<QByteArray> text;
    ASSERT_TRUE(X11Session::waitUntil([&] {
        text = saidLine("text ").split(' ');
        return text.size() == 3;
    }));
    ASSERT_TRUE(xdotool({QStringLiteral("mousemove"), QString::fromLatin1(text[1]), QString::fromLatin1(text[2])}));

    // Clicks as a hand makes them, the button let go after the watch has weighed the press: the first
    // is heard as its press alone, those after it not at all.
    const auto before = watch.counts();
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(xdotool({QStringLiteral("mousedown"), QStringLiteral("1")}));
        if (i == 0) {
            ASSERT_TRUE(X11Session::waitUntil([&] {
                const auto now = watch.counts();
                return now.clicks == before.clicks + 1 && now.inputEvents > before.inputEvents && !watch.hearsClicks();
            }));
        }
        ASSERT_TRUE(xdotool({QStringLiteral("mouseup"), QStringLiteral("1")}));
    }
    QTest::qWait(200);
    const auto handMade = watch.counts();
    EXPECT_EQ(handMade.clicks, before.clicks + 1);
    EXPECT_EQ(handMade.questions, before.questions + 1) << "a click where the last one landed was asked about";
    EXPECT_EQ(handMade.inputEvents, before.inputEvents + 1) << "a click where the last one landed was heard";
    // Quick ones, where the last landed: nothing is heard.
    ASSERT_TRUE(xdotool({QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("4"),
                         QStringLiteral("--delay"), QStringLiteral("100"), QStringLiteral("1")}));
    QTest::qWait(200);
    const auto clicked = watch.counts();
    EXPECT_EQ(clicked.clicks, handMade.clicks);
    EXPECT_EQ(clicked.questions, handMade.questions) << "a click where the last one landed was asked about";
    EXPECT_EQ(clicked.inputEvents, handMade.inputEvents) << "a click where the last one landed was heard";
    EXPECT_EQ(clicked.mainThreadBatches, before.mainThreadBatches);
    EXPECT_TRUE(clicks.isEmpty()) << "a click in the owner's text was told as a copy";
    // The pointer moving after such a click is heard once, for a drag that may follow, and asks
    // whether a button is held; the next click asks afresh and is weighed once.
    ASSERT_TRUE(xdotool(
        {QStringLiteral("mousemove_relative"), QStringLiteral("--"), QStringLiteral("3"), QStringLiteral("0")}));
    ASSERT_TRUE(X11Session::waitUntil([&] { return watch.counts().inputEvents > clicked.inputEvents; }));
    ASSERT_TRUE(xdotool(
        {QStringLiteral("mousemove_relative"), QStringLiteral("--"), QStringLiteral("3"), QStringLiteral("0")}));
    const int asked = watch.counts().questions;
    ASSERT_TRUE(xdotool({QStringLiteral("mousedown"), QStringLiteral("1")}));
    ASSERT_TRUE(X11Session::waitUntil([&] { return watch.counts().questions > asked; }));
    ASSERT_TRUE(xdotool({QStringLiteral("mouseup"), QStringLiteral("1")}));
    QTest::qWait(200);
    const auto moved = watch.counts();
    EXPECT_EQ(moved.inputEvents, clicked.inputEvents + 2) << "the pointer's moves were heard after the first";
    EXPECT_EQ(moved.clicks, clicked.clicks + 1);
    EXPECT_EQ(moved.questions, clicked.questions + 2);
    EXPECT_TRUE(clicks.isEmpty());

    // Control-C there: the editor takes the clipboard again, and from then on nothing is heard.
    QSignalSpy copyKey(&watch, &RawInputWatch::copyChordKeyDown);
    ASSERT_TRUE(chord(watch, QStringLiteral("ctrl"), QStringLiteral("c")));
    ASSERT_TRUE(X11Session::waitUntil([&] { return !watch.hearsInput(); })) << "the editor's new copy went unseen";
    ASSERT_TRUE(X11Session::waitUntil([&] { return copyKey.count() == 1; })) << "the copy chord was not told";
    const auto copied = watch.counts();
    ASSERT_TRUE(xdotool({QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("4"),
                         QStringLiteral("--delay"), QStringLiteral("100"), QStringLiteral("1")}));
    QTest::qWait(300);
    const auto after = watch.counts();
    EXPECT_EQ(after.inputEvents, copied.inputEvents) << "clicks in the text of an owner that takes the clipboard "
                                                        "again for each copy were heard";
    EXPECT_EQ(after.questions, copied.questions);
    EXPECT_EQ(after.mainThreadBatches, copied.mainThreadBatches);
    EXPECT_TRUE(clicks.isEmpty());
}

// Input reaches only windows on screen: while the clipboard has no owner, or its owner is a program
// whose one window is never mapped (xclip), the watch hears no click, key or modifier at all. Whether
// the owner has a window input could reach is asked each time the selection changes hands.
TEST(InputWatch, NothingIsHeardWhileTheClipboardsOwnerHasNoWindowInputCouldReach)
{
    X11Session* session = X11Session::current();
    ASSERT_NE(session, nullptr) << "needs an X server (run under tests/support/run-x11)";
    ClipboardKeeper keeper(QRect(40, 40, 300, 200));
    ASSERT_TRUE(keeper.activate());
    RawInputWatch watch(session->display());
    ASSERT_TRUE(watch.isActive());
    ASSERT_TRUE(watch.hearsInput());
    QSignalSpy keys(&watch, &RawInputWatch::keyCopyGesture);
    QSignalSpy clicks(&watch, &RawInputWatch::pointerCopyGesture);
    tessarine::testing::PlainWindow terminal(*session, QRect(500, 300, 400, 300), QStringLiteral("terminal"));
    ASSERT_TRUE(terminal.activate());
    QProcess xclip;
    // -quiet keeps xclip in the foreground, serving the selection until it is ended here.
    xclip.start(QStringLiteral("xclip"), {QStringLiteral("-quiet"), QStringLiteral("-selection"),
                                          QStringLiteral("clipboard"), QStringLiteral("-i")});
    ASSERT_TRUE(xclip.waitForStarted());
    xclip.write("kept by xclip");
    xclip.closeWriteChannel();
    const auto xclipEnds = qScopeGuard([&] {
        xclip.kill();
        xclip.waitForFinished();
    });

    struct Step {
        const char* owner;
        std::function<void()> take;
        bool heard;
    };
    const std::vector<Step> steps = {
        {"xclip, its one window never mapped", [] {}, false},
        {"this program, with windows on screen", [] { QGuiApplication::clipboard()->setText(QStringLiteral("kept")); },
         true},
        {"a program whose one window is on screen", [&] { terminal.takeSelection("CLIPBOARD"); }, true},
        {"the same window taken off screen, then taking the clipboard again",
         [&] {
             terminal.hide();
             terminal.takeSelection("CLIPBOARD");
         },
         false},
        {"this program, seen taking the clipboard again for its next copy, which that announces",
         [] {
             QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
             QGuiApplication::clipboard()->setText(QStringLiteral("kept, copied again"));
         },
         false},
        {"nobody: its program gave the selection up",
         [&] {
             QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
             QGuiApplication::clipboard()->clear();
         },
         false},
    };
    for (const Step& step : steps) {
        step.take();
        ASSERT_TRUE(X11Session::waitUntil([&] { return watch.hearsInput() == step.heard; })) << step.owner;
        if (step.heard)
            continue;
        const auto before = watch.counts();
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(xdotool({QStringLiteral("mousemove"), QStringLiteral("700"), QStringLiteral("450")}));
            ASSERT_TRUE(xdotool({QStringLiteral("click"), QStringLiteral("1")})) << step.owner;
            ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+c")})) << step.owner;
            ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("alt")})) << step.owner;
        }
        QTest::qWait(200);
        const auto after = watch.counts();
        EXPECT_EQ(after.inputEvents, before.inputEvents) << step.owner << ": input was heard";
        EXPECT_EQ(after.questions, before.questions) << step.owner << ": the server was asked about input";
        EXPECT_EQ(after.mainThreadBatches, before.mainThreadBatches) << step.owner << ": the main thread was woken";
        EXPECT_FALSE(watch.hearsKeys()) << step.owner;
    }
    EXPECT_TRUE(keys.isEmpty());
    EXPECT_TRUE(clicks.isEmpty());

    // Heard again once a program with windows holds the clipboard, not yet seen taking it again: a
    // click on its menu and a chord in its window are told, and nothing of the input made meanwhile
    // comes late.
    QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
    ASSERT_TRUE(keeper.activate());
    ASSERT_TRUE(X11Session::waitUntil([&] { return watch.hearsInput(); }));
    const int clicksBefore = watch.counts().clicks;
    QMenu menu;
    menu.addAction(QStringLiteral("Copy"));
    menu.popup(QPoint(100, 100));
    ASSERT_TRUE(
        X11Session::waitUntil([&] { return menu.isVisible() && session->viewable(xcb_window_t(menu.winId())); }));
    QTest::qWait(200);
    ASSERT_TRUE(clickMenu(watch, menu.geometry().center()));
    ASSERT_TRUE(X11Session::waitUntil([&] { return clicks.count() == 1; }));
    EXPECT_EQ(watch.counts().clicks, clicksBefore + 1);
    ASSERT_TRUE(chord(watch, QStringLiteral("ctrl"), QStringLiteral("c")));
    EXPECT_TRUE(X11Session::waitUntil([&] { return keys.count() == 1; }));
}

// The pointer moving anywhere else costs the main thread nothing; coming to the edge where a zone lies
// (pushing against it, or sliding along it into the zone), moving inside the zone and leaving it are
// told.
TEST(InputWatch, PointerIsToldOnlyAboutItsZones)
{
    X11Session* session = X11Session::current();
    ASSERT_NE(session, nullptr) << "needs an X server (run under tests/support/run-x11)";
    ASSERT_TRUE(xdotool({QStringLiteral("mousemove"), QStringLiteral("700"), QStringLiteral("500")}));
    PointerZoneWatch watch(session->display());
    ASSERT_TRUE(watch.isActive());
    QSignalSpy moved(&watch, &PointerZoneWatch::pointerMoved);
    const QRect zone(500, 0, 500, 100);
    watch.setZones({zone});
    // Setting zones looks at the pointer once: it is not in any, which is news to the watch.
    ASSERT_TRUE(X11Session::waitUntil([&] { return !moved.isEmpty(); }));
    QTest::qWait(200);
    moved.clear();

    // Moves as a mouse makes them (relative; a jump to a place is a warp, of which no device tells).
    const auto moveBy = [&](int dx, int dy) {
        return xdotool(
            {QStringLiteral("mousemove_relative"), QStringLiteral("--"), QString::number(dx), QString::number(dy)});
    };
    QStringList wandering;
    for (int step = 0; step < 60; ++step) {
        const int dx = (step % 4 < 2 ? 7 : -7);
        const int dy = (step % 6 < 3 ? 5 : -5);
        wandering << QStringLiteral("mousemove_relative") << QStringLiteral("--") << QString::number(dx)
                  << QString::number(dy) << QStringLiteral("sleep") << QStringLiteral("0.005");
    }
    ASSERT_TRUE(xdotool(wandering));
    // Up against the edge inside the zone: the moves before it have been read once this one is told.
    ASSERT_TRUE(xdotool({QStringLiteral("mousemove"), QStringLiteral("700"), QStringLiteral("120")}));
    ASSERT_TRUE(moveBy(0, -200));
    ASSERT_TRUE(X11Session::waitUntil([&] { return !moved.isEmpty(); }));
    QTest::qWait(200);
    EXPECT_EQ(moved.count(), 1) << "moves outside every zone were told";

    moved.clear();
    ASSERT_TRUE(moveBy(20, 30));
    EXPECT_TRUE(X11Session::waitUntil([&] { return !moved.isEmpty(); })) << "a move inside the zone";
    QTest::qWait(200);
    moved.clear();
    ASSERT_TRUE(moveBy(0, 300));
    EXPECT_TRUE(X11Session::waitUntil([&] { return !moved.isEmpty(); })) << "leaving the zone";

    // Along the edge from outside the zone into it: the pointer slides over the zone's end.
    QTest::qWait(200);
    moved.clear();
    ASSERT_TRUE(xdotool({QStringLiteral("mousemove"), QStringLiteral("300"), QStringLiteral("200")}));
    ASSERT_TRUE(moveBy(0, -400));
    ASSERT_TRUE(moveBy(120, 0));
    QTest::qWait(200);
    EXPECT_TRUE(moved.isEmpty()) << "moves along the edge outside the zone were told";
    // On into the zone, unheld.
    ASSERT_TRUE(moveBy(150, 0));
    ASSERT_TRUE(moveBy(10, 0));
    EXPECT_TRUE(X11Session::waitUntil([&] { return !moved.isEmpty(); })) << "sliding into the zone";

    // Warped by a program (as one placing the pointer does): no device tells and no barrier
    // stops it; the watch finds it by looking.
    std::unique_ptr<tessarine::platform::X11Connection> other =
        tessarine::platform::X11Connection::open(session->display());
    ASSERT_TRUE(other);
    const auto warpTo = [&](int x, int y) {
        xcb_warp_pointer(other->connection(), XCB_NONE, other->root(), 0, 0, 0, 0, int16_t(x), int16_t(y));
        other->flush();
    };
    warpTo(300, 600);
    QTest::qWait(2 * int(PointerZoneWatch::kWarpLook.count()));
    moved.clear();
    warpTo(800, 40);
    EXPECT_TRUE(X11Session::waitUntil([&] { return !moved.isEmpty(); })) << "warped into the zone";
    QTest::qWait(2 * int(PointerZoneWatch::kWarpLook.count()));
    moved.clear();
    warpTo(800, 600);
    EXPECT_TRUE(X11Session::waitUntil([&] { return !moved.isEmpty(); })) << "warped out of it";
    // Resting, the looks find no news.
    QTest::qWait(200);
    moved.clear();
    QTest::qWait(3 * int(PointerZoneWatch::kWarpLook.count()));
    EXPECT_TRUE(moved.isEmpty()) << "a resting pointer was told";
}

// The keyboard state notices that reach this program's own connection, until the first that has Caps
// Lock locked: what came before it is all the notices the input made before Caps Lock was pressed.
class StateNotices final : public QAbstractNativeEventFilter {
public:
    explicit StateNotices(uint8_t xkbFirstEvent) : m_xkbFirstEvent(xkbFirstEvent)
    {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~StateNotices() override { QCoreApplication::instance()->removeNativeEventFilter(this); }
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if (type != "xcb_generic_event_t" || (event->response_type & ~0x80) != m_xkbFirstEvent)
            return false;
        const auto* state = static_cast<const xcb_xkb_state_notify_event_t*>(message);
        if (state->xkbType != XCB_XKB_STATE_NOTIFY || capsLockSeen)
            return false;
        if (state->lockedMods & XCB_MOD_MASK_LOCK)
            capsLockSeen = true;
        else
            ++beforeCapsLock;
        return false;
    }
    int beforeCapsLock = 0;
    bool capsLockSeen = false;

private:
    uint8_t m_xkbFirstEvent;
};

// Qt asks XKB for every change of the keyboard's state, and the mouse buttons and held modifiers are
// part of it: each click and each Control chord anywhere on the desktop would wake the program's
// reading and main threads twice. Limited, neither brings the program's own connection a notice, and
// its text fields and shortcuts still follow the modifiers, whichever window had the keyboard when
// they went down or up.
TEST(InputWatch, ClicksAndChordsElsewhereBringTheToolkitNoNoticeAndItsKeysKeepTheirModifiers)
{
    X11Session* session = X11Session::current();
    ASSERT_NE(session, nullptr) << "needs an X server (run under tests/support/run-x11)";
    const X11Connection* x = X11Connection::forApplication();
    ASSERT_NE(x, nullptr);
    ASSERT_TRUE(x->limitKeyboardStateNotices());
    const xcb_query_extension_reply_t* xkb = xcb_get_extension_data(x->connection(), &xcb_xkb_id);
    ASSERT_TRUE(xkb && xkb->present);
    StateNotices notices(xkb->first_event);
    const auto key = [](const char* name) { return xdotool({QStringLiteral("key"), QLatin1String(name)}); };
    const auto down = [](const char* name) { return xdotool({QStringLiteral("keydown"), QLatin1String(name)}); };
    const auto up = [](const char* name) { return xdotool({QStringLiteral("keyup"), QLatin1String(name)}); };
    const bool chordsUntold = X11Connection::toolkitReadsHeldModifiersFromEvents();

    tessarine::testing::PlainWindow terminal(*session, QRect(500, 300, 400, 300), QStringLiteral("terminal"));
    ASSERT_TRUE(terminal.activate());
    ASSERT_TRUE(xdotool({QStringLiteral("mousemove"), QStringLiteral("700"), QStringLiteral("450")}));
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(xdotool({QStringLiteral("click"), QStringLiteral("1")}));
        ASSERT_TRUE(xdotool({QStringLiteral("click"), QStringLiteral("3")}));
        if (chordsUntold) {
            for (const char* modifier : {"ctrl", "alt", "shift"}) {
                ASSERT_TRUE(down(modifier));
                ASSERT_TRUE(key(i % 2 ? "Left" : "c"));
                ASSERT_TRUE(up(modifier));
            }
        }
    }
    // The server sends notices in order: once Caps Lock's has come, the input's would have come before.
    ASSERT_TRUE(key("Caps_Lock"));
    ASSERT_TRUE(X11Session::waitUntil([&] { return notices.capsLockSeen; })) << "Caps Lock was not told";
    ASSERT_TRUE(key("Caps_Lock"));
    EXPECT_EQ(notices.beforeCapsLock, 0) << (chordsUntold ? "clicks or chords" : "clicks") << " were told";

    QLineEdit field;
    field.setGeometry(40, 40, 300, 40);
    field.show();
    int shortcuts = 0;
    QShortcut shortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_K), &field);
    QObject::connect(&shortcut, &QShortcut::activated, &field, [&] { ++shortcuts; });
    const auto focusField = [&] {
        field.activateWindow();
        return X11Session::waitUntil([&] { return session->activeWindow() == field.winId() && field.hasFocus(); });
    };
    ASSERT_TRUE(focusField());
    ASSERT_TRUE(
        xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), QStringLiteral("aB:c")}));
    EXPECT_TRUE(X11Session::waitUntil([&] { return field.text() == QLatin1String("aB:c"); }))
        << field.text().toStdString();

    // Shift goes down while the terminal has the keyboard and up after it has it again; Caps Lock is
    // locked there; Control and Shift are held into the field for its shortcut.
    field.clear();
    ASSERT_TRUE(terminal.activate());
    ASSERT_TRUE(down("shift"));
    ASSERT_TRUE(focusField());
    ASSERT_TRUE(key("d"));
    ASSERT_TRUE(terminal.activate());
    ASSERT_TRUE(up("shift"));
    ASSERT_TRUE(key("Caps_Lock"));
    ASSERT_TRUE(focusField());
    ASSERT_TRUE(key("e"));
    ASSERT_TRUE(terminal.activate());
    ASSERT_TRUE(key("Caps_Lock"));
    ASSERT_TRUE(down("ctrl"));
    ASSERT_TRUE(down("shift"));
    ASSERT_TRUE(focusField());
    ASSERT_TRUE(key("k"));
    ASSERT_TRUE(up("shift"));
    ASSERT_TRUE(up("ctrl"));
    ASSERT_TRUE(key("f"));
    EXPECT_TRUE(X11Session::waitUntil([&] { return field.text() == QLatin1String("DEf"); }))
        << field.text().toStdString();
    EXPECT_EQ(shortcuts, 1);
}

} // namespace
