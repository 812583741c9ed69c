/*
 * Runs the built program inside a private headless weston session and checks how it behaves with
 * and without XWayland. The fixture starts the compositor first; the socket name, log path and X
 * display settled there go into the program's environment, so startWeston has to come before
 * startProgram. With XWayland, the test opens its own connection to the same display and searches
 * the window tree for a dock window owned by the program's process. Without it, the test follows
 * the program's standard error for the messages about what X11 would have been needed for.
 */
#include "platform/x11/X11Connection.h"
#include "support/OutsidePrograms.h"
#include "support/PlainSessionEnvironment.h"
#include "support/ProgramUnderTest.h"
#include "support/TempHome.h"
#include "support/WaitUntil.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>

#include <sys/stat.h>

namespace {

using tessarine::testing::plainSessionEnvironment;

// A real Wayland compositor (weston, headless) with or without XWayland, in a private runtime folder.
class WaylandSession : public ::testing::Test {
protected:
    // The program is ended before the compositor it is a client of. GoogleTest calls this after a
    // failed assertion too, so a test that stops early still has both processes ended here.
    void TearDown() override
    {
        // The compositor with the X server it started.
        for (QProcess* process : {&program, &weston})
            tessarine::testing::endProgram(*process);
    }

    // Starts the compositor; with `xwayland`, returns the X display it serves (":N").
    QByteArray startWeston(bool xwayland)
    {
        // XWayland's sockets live here; a machine that never ran an X server may not have the folder.
        if (!QFileInfo::exists(QStringLiteral("/tmp/.X11-unix")) && ::mkdir("/tmp/.X11-unix", 01777) == 0)
            ::chmod("/tmp/.X11-unix", 01777);
        // The process id keeps the name distinct between test processes running at the same time.
        socket = QStringLiteral("wayland-tessarine-%1").arg(QCoreApplication::applicationPid());
        // The log serves twice: the X display is read from it, and its text goes into the failure
        // message.
        logPath = home.path() + QStringLiteral("/weston.log");
        // The headless backend needs no screen or input device, and --no-config keeps the user's
        // own weston settings out of the test.
        QStringList arguments{QStringLiteral("--backend=headless-backend.so"),
                              QStringLiteral("--no-config"),
                              QStringLiteral("--socket=") + socket,
                              QStringLiteral("--log=") + logPath,
                              QStringLiteral("--width=1280"),
                              QStringLiteral("--height=800")};
        if (xwayland)
            arguments << QStringLiteral("--xwayland");
        // Weston creates its socket in XDG_RUNTIME_DIR and clients look for it there, so
        // startProgram has to set the same folder.
        QProcessEnvironment environment = plainSessionEnvironment();
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.runtimeDir());
        weston.setProcessEnvironment(environment);
        weston.setStandardOutputFile(QProcess::nullDevice());
        weston.setStandardErrorFile(QProcess::nullDevice());
        weston.start(QStringLiteral("weston"), arguments);
        // This only tells that the process was launched; whether it serves clients is found by the
        // polling below. The empty result on failure is also what a good start without XWayland
        // returns, so callers check the recorded failure to tell them apart.
        if (!weston.waitForStarted(tessarine::testing::kEventBoundMs)) {
            ADD_FAILURE() << "weston did not start (scripts/setup installs it)";
            return {};
        }
        const QString socketPath = home.runtimeDir() + QStringLiteral("/") + socket;
        QByteArray display;
        // The Wayland socket is enough for a plain session. With XWayland the display number is
        // needed as well, and the log is read again from the start at each poll because the line
        // may be written at any time.
        const bool ready = tessarine::testing::waitUntil([&] {
            if (!QFileInfo::exists(socketPath))
                return false;
            if (!xwayland)
                return true;
            QFile log(logPath);
            if (!log.open(QIODevice::ReadOnly))
                return false;
            // A log line ending in "display :1" gives ":1". Without a match the capture is empty,
            // so the display stays empty until the line is there.
            const auto match = QRegularExpression(QStringLiteral("xserver listening on display (:\\d+)"))
                                   .match(QString::fromUtf8(log.readAll()));
            display = match.captured(1).toLatin1();
            return match.hasMatch();
        });
        // An EXPECT is used because the fatal ASSERT macros only work in functions returning void.
        // After a timeout the method still returns, with whatever display was found.
        EXPECT_TRUE(ready) << "weston is not serving; its log:\n" << logText().toStdString();
        return display;
    }

    // Gives an empty text when the log cannot be opened, so a failure message can be built even if
    // weston never wrote one.
    QString logText() const
    {
        QFile log(logPath);
        return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
    }

    // Started as the desktop's menu starts it inside that session: no platform chosen.
    void startProgram(const QByteArray& display)
    {
        QProcessEnvironment environment = plainSessionEnvironment();
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.runtimeDir());
        environment.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland"));
        environment.insert(QStringLiteral("WAYLAND_DISPLAY"), socket);
        // Without an X display the variable is not inserted at all, rather than being set to an
        // empty value.
        if (!display.isEmpty())
            environment.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(display));
        program.setProcessEnvironment(environment);
        program.start(tessarine::testing::programUnderTest(QStringLiteral(TESSARINE_PROGRAM)), {});
        ASSERT_TRUE(program.waitForStarted(tessarine::testing::kEventBoundMs));
    }

    // Declared first and so destroyed last: the folder with the socket and the log outlives both
    // process objects.
    tessarine::testing::TempHome home;
    QProcess weston;
    QProcess program;
    QString socket;
    QString logPath;
};

// Windows of `pid` anywhere in the X tree (the compositor's window manager puts clients in frames).
QList<xcb_window_t> windowsOfProcess(tessarine::platform::X11Connection& x, qint64 pid)
{
    // Walks the tree breadth first from the root: each window taken from the front adds its
    // children at the back, so clients nested in frames are reached at any depth.
    QList<xcb_window_t> found;
    QList<xcb_window_t> pending{x.root()};
    const xcb_atom_t pidAtom = x.ewmh()->_NET_WM_PID;
    while (!pending.isEmpty()) {
        const xcb_window_t window = pending.takeFirst();
        auto* c = x.connection();
        // A window can vanish between being listed and being queried; the reply is then null and
        // the window is passed over. The child list lies inside the reply, so it is copied before
        // the reply is freed.
        if (auto* tree = xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr)) {
            const xcb_window_t* children = xcb_query_tree_children(tree);
            pending.append(QList<xcb_window_t>(children, children + xcb_query_tree_children_length(tree)));
            free(tree);
        }
        // The length of 1 counts 32-bit units, so a process id comes back as 4 bytes. A window
        // without the property, or with one of another type, gives a value length of 0 and fails
        // the size check before the value is read.
        if (auto* reply =
                xcb_get_property_reply(c, xcb_get_property(c, 0, window, pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr)) {
            if (xcb_get_property_value_length(reply) == 4
                && *static_cast<uint32_t*>(xcb_get_property_value(reply)) == static_cast<uint32_t>(pid))
                found.append(window);
            free(reply);
        }
    }
    return found;
}

bool isDock(tessarine::platform::X11Connection& x, xcb_window_t window)
{
    auto* ewmh = x.ewmh();
    xcb_ewmh_get_atoms_reply_t types;
    // Fails when the window has no type property or is already gone; both count as not a dock.
    if (!xcb_ewmh_get_wm_window_type_reply(ewmh, xcb_ewmh_get_wm_window_type(ewmh, window), &types, nullptr))
        return false;
    // A window may list several types, and the dock type counts at any position in the list.
    const bool dock = std::find(types.atoms, types.atoms + types.atoms_len, ewmh->_NET_WM_WINDOW_TYPE_DOCK)
                      != types.atoms + types.atoms_len;
    // The atom list points into the reply this releases, so the search has to be finished first.
    xcb_ewmh_get_atoms_reply_wipe(&types);
    return dock;
}

// Started from the menu of a Wayland desktop that runs XWayland, the strip docks through X11.
TEST_F(WaylandSession, StripDocksThroughXWayland)
{
    const QByteArray display = startWeston(true);
    ASSERT_FALSE(display.isEmpty());
    startProgram(display);

    // The connection is retried until it opens, and the assignment inside the condition keeps the
    // one that succeeded.
    std::unique_ptr<tessarine::platform::X11Connection> x;
    ASSERT_TRUE(tessarine::testing::waitUntil(
        [&] { return (x = tessarine::platform::X11Connection::open(display)) != nullptr; }));
    // The tree is walked afresh at each poll, since the window may appear, or get its type, after
    // an earlier pass.
    const bool docked = tessarine::testing::waitUntil([&] {
        const QList<xcb_window_t> windows = windowsOfProcess(*x, program.processId());
        return std::any_of(windows.begin(), windows.end(), [&](xcb_window_t w) { return isDock(*x, w); });
    });
    // The streamed text is evaluated only when the check fails, so on success the standard error
    // is still unread for the last check.
    EXPECT_TRUE(docked) << program.readAllStandardError().toStdString();
    EXPECT_EQ(program.state(), QProcess::Running);
    EXPECT_FALSE(program.readAllStandardError().contains("Running on Wayland"));
}

// Without XWayland the program still starts, on Wayland, and says once what will not work there.
TEST_F(WaylandSession, WithoutX11TheLimitsAreSaidOnce)
{
    ASSERT_TRUE(startWeston(false).isEmpty());
    // An empty display is both the expected result here and what a failed start returns; this
    // check separates the two.
    ASSERT_FALSE(HasFailure());
    startProgram({});

    QByteArray err;
    const bool said = tessarine::testing::waitUntil([&] {
        // Each read drains what has arrived, so the pieces are collected: a message may be split
        // over two reads, and the later checks need the whole text.
        err += program.readAllStandardError();
        return err.contains("Running on Wayland without X11");
    });
    EXPECT_TRUE(said) << err.toStdString();
    EXPECT_EQ(err.count("Running on Wayland without X11"), 1);
    EXPECT_EQ(program.state(), QProcess::Running) << err.toStdString();

    // The keyboard mode grabs through X11 as its hot key does: the log points at no shortcut that
    // cannot work here, and asking for the mode says why it cannot be had, blaming no other program.
    QProcess ask;
    // The same environment as the running program's, so the second start belongs to the same
    // session.
    ask.setProcessEnvironment(program.processEnvironment());
    ask.start(tessarine::testing::programUnderTest(QStringLiteral(TESSARINE_PROGRAM)),
              {QStringLiteral("--focus-strip")});
    ASSERT_TRUE(ask.waitForFinished(tessarine::testing::kEventBoundMs));
    // The explanation is awaited on the standard error of the program already running, not on that
    // of the process that asked.
    const bool explained = tessarine::testing::waitUntil([&] {
        err += program.readAllStandardError();
        return err.contains("cannot take the keyboard without an X11 session");
    });
    EXPECT_TRUE(explained) << err.toStdString();
    // The collected text reaches back to the program's start, so this check and the next cover the
    // start messages as well as the answer to the request.
    EXPECT_FALSE(err.contains("Another program holds the keyboard")) << err.toStdString();
    EXPECT_FALSE(err.contains("tessarine --focus-strip")) << err.toStdString();
}

} // namespace
