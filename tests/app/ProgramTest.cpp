#include "platform/alerts/AlertPresenter.h"
#include "platform/defaults/FilePreferencesStorage.h"
#include "support/OutsidePrograms.h"
#include "support/ProgramUnderTest.h"
#include "support/TempHome.h"
#include "support/WaitUntil.h"
#include "support/X11Session.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <xcb/res.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <tuple>
#include <utility>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using tessarine::testing::X11Session;

namespace {

// The program started as the user would, with a fresh HOME, on the test's X server.
class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        session = X11Session::current();
        ASSERT_NE(session, nullptr) << "needs an X server (run under tests/support/run-x11)";
        // A user who ran the program before: a first start opens the configure window as well.
        QDir().mkpath(QFileInfo(preferencesFile()).path());
        ASSERT_TRUE(tessarine::platform::FilePreferencesStorage(preferencesFile()).save({}));
    }

    QString preferencesFile() const
    {
        return home.configHome() + QStringLiteral("/vantorel.Tessarine/preferences.json");
    }

    void TearDown() override
    {
        for (auto& process : processes)
            tessarine::testing::endProgram(*process);
    }

    QProcess* launch(const QStringList& arguments = {}, std::optional<QProcessEnvironment> environment = {})
    {
        auto& process = processes.emplace_back(std::make_unique<QProcess>());
        process->setProcessEnvironment(environment.value_or(session->environment()));
        process->start(tessarine::testing::programUnderTest(QStringLiteral(TESSARINE_PROGRAM)), arguments);
        EXPECT_TRUE(process->waitForStarted(tessarine::testing::kEventBoundMs));
        return process.get();
    }

    xcb_window_t waitForStrip(QProcess* program)
    {
        xcb_window_t strip = XCB_NONE;
        X11Session::waitUntil([&] { return (strip = session->clientOfProcess(program->processId())) != XCB_NONE; });
        return strip;
    }

    // The visible configure windows of a process.
    int configureWindows(QProcess* program)
    {
        // A search that finds nothing ends with a failure, which counts as none here.
        const QByteArray ids =
            session
                ->xdotoolOutput({QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("--onlyvisible"),
                                 QStringLiteral("--pid"), QString::number(program->processId()),
                                 QStringLiteral("--name"), QStringLiteral("^Configure Tessarine$")})
                .value_or(QByteArray())
                .trimmed();
        return ids.isEmpty() ? 0 : int(ids.split('\n').size());
    }

    // The program's icon is put on its windows once the strip has shown: the start is past the point
    // where it opens anything of its own.
    bool iconSet(xcb_window_t window)
    {
        auto* c = session->x().connection();
        auto* reply = xcb_get_property_reply(
            c, xcb_get_property(c, 0, window, session->x().ewmh()->_NET_WM_ICON, XCB_ATOM_CARDINAL, 0, 3), nullptr);
        const bool set = reply && xcb_get_property_value_length(reply) >= int(3 * sizeof(uint32_t));
        free(reply);
        return set;
    }

    bool supported(xcb_atom_t atom)
    {
        auto* ewmh = session->x().ewmh();
        xcb_ewmh_get_atoms_reply_t reply;
        if (!xcb_ewmh_get_supported_reply(ewmh, xcb_ewmh_get_supported(ewmh, session->x().screenNumber()), &reply,
                                          nullptr))
            return false;
        const bool found = std::find(reply.atoms, reply.atoms + reply.atoms_len, atom) != reply.atoms + reply.atoms_len;
        xcb_ewmh_get_atoms_reply_wipe(&reply);
        return found;
    }

    tessarine::testing::TempHome home;
    X11Session* session = nullptr;
    std::vector<std::unique_ptr<QProcess>> processes;
};

TEST_F(ProgramTest, StripIsADockOnEveryDesktopAlongTheTopEdge)
{
    QProcess* program = launch();
    const xcb_window_t strip = waitForStrip(program);
    ASSERT_NE(strip, XCB_NONE) << program->readAllStandardError().toStdString();
    auto* ewmh = session->x().ewmh();

    EXPECT_EQ(session->windowTypes(strip), QList<xcb_atom_t>{ewmh->_NET_WM_WINDOW_TYPE_DOCK});
    EXPECT_EQ(session->desktop(strip), 0xFFFFFFFFu);
    const QList<xcb_atom_t> states = session->states(strip);
    EXPECT_TRUE(states.contains(ewmh->_NET_WM_STATE_ABOVE));
    // The window manager owns _NET_WM_STATE once the window is mapped; one that does not know sticky
    // (openbox keeps "all desktops" in _NET_WM_DESKTOP instead) drops it.
    if (supported(ewmh->_NET_WM_STATE_STICKY)) {
        EXPECT_TRUE(states.contains(ewmh->_NET_WM_STATE_STICKY));
    }
    EXPECT_EQ(session->acceptsInput(strip), false);

    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    X11Session::waitUntil(
        [&] { return session->geometry(strip) == QRect(screen.x(), screen.y(), screen.width(), 30); });
    EXPECT_EQ(session->geometry(strip), QRect(screen.x(), screen.y(), screen.width(), 30));
}

// The strip's pictures reach the X server through the program's connection: a window whose picture
// lies in shared memory waits for a round trip to the server before it paints over a part it has sent,
// a figure that changes every two seconds included. A window of this test's own, which keeps the
// toolkit's default, shows that such a segment is seen where there is one.
TEST_F(ProgramTest, StripsPicturesReachTheServerWithoutSharedMemory)
{
    auto* c = session->x().connection();
    const char extension[] = "MIT-SHM";
    std::unique_ptr<xcb_query_extension_reply_t, decltype(&std::free)> shm(
        xcb_query_extension_reply(c, xcb_query_extension(c, sizeof extension - 1, extension), nullptr), &std::free);
    if (!shm || !shm->present)
        GTEST_SKIP() << "the X server offers no shared memory";
    // The server names each kind of resource with an atom, a shared memory segment "ShmSeg".
    const xcb_atom_t segment = session->x().atom("ShmSeg");
    const auto segments = [&](xcb_window_t window) {
        std::unique_ptr<xcb_res_query_client_resources_reply_t, decltype(&std::free)> resources(
            xcb_res_query_client_resources_reply(c, xcb_res_query_client_resources(c, window), nullptr), &std::free);
        if (!resources)
            return -1;
        int count = 0;
        for (auto it = xcb_res_query_client_resources_types_iterator(resources.get()); it.rem; xcb_res_type_next(&it))
            count += it.data->resource_type == segment ? int(it.data->count) : 0;
        return count;
    };

    QWidget own;
    own.resize(200, 100);
    own.show();
    ASSERT_TRUE(X11Session::waitUntil([&] { return session->viewable(xcb_window_t(own.winId())); }));
    ASSERT_TRUE(X11Session::waitUntil([&] { return segments(xcb_window_t(own.winId())) > 0; }))
        << "a window with the toolkit's default holds no segment that could be seen";

    QProcess* program = launch();
    const xcb_window_t strip = waitForStrip(program);
    ASSERT_NE(strip, XCB_NONE) << program->readAllStandardError().toStdString();
    // The icon comes once the strip has shown, and painted.
    ASSERT_TRUE(X11Session::waitUntil([&] { return iconSet(strip); }));
    EXPECT_EQ(segments(strip), 0);
}

// A new user sees where to begin: with no preferences file the configure window opens, once, beside the
// strip. The next start is a returning user's, and so is one whose file could not be read (it is kept
// aside and said on the strip).
TEST_F(ProgramTest, FirstStartOpensTheConfigureWindowOnce)
{
    ASSERT_TRUE(QFile::remove(preferencesFile()));
    QProcess* first = launch();
    const xcb_window_t strip = waitForStrip(first);
    ASSERT_NE(strip, XCB_NONE) << first->readAllStandardError().toStdString();
    EXPECT_TRUE(X11Session::waitUntil([&] { return configureWindows(first) > 0; }))
        << "no configure window at a first start";
    EXPECT_EQ(configureWindows(first), 1);
    ::kill(static_cast<pid_t>(first->processId()), SIGTERM);
    ASSERT_TRUE(first->waitForFinished(tessarine::testing::kEventBoundMs));
    EXPECT_TRUE(QFileInfo(preferencesFile()).isFile()) << "the first start left no preferences";

    auto startsWithoutConfigureWindow = [&](const char* what) {
        SCOPED_TRACE(what);
        QProcess* next = launch();
        const xcb_window_t nextStrip = waitForStrip(next);
        ASSERT_NE(nextStrip, XCB_NONE) << next->readAllStandardError().toStdString();
        ASSERT_TRUE(X11Session::waitUntil([&] { return iconSet(nextStrip); })) << "the strip never showed";
        // Time for a window the start would have opened to come up.
        EXPECT_FALSE(X11Session::waitUntil([&] { return configureWindows(next) > 0; }, 1500));
        ::kill(static_cast<pid_t>(next->processId()), SIGTERM);
        ASSERT_TRUE(next->waitForFinished(tessarine::testing::kEventBoundMs));
    };
    startsWithoutConfigureWindow("the next start");

    QFile damaged(preferencesFile());
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
    damaged.write("{\"format\": ");
    damaged.close();
    startsWithoutConfigureWindow("a start over an unreadable file");
    EXPECT_FALSE(QDir(QFileInfo(preferencesFile()).path())
                     .entryList({QStringLiteral("preferences.json.unreadable-*")}, QDir::Files)
                     .isEmpty())
        << "the unreadable file was not kept aside";
}

// A first start (no list of the modules the strip needed last time) maps every library it needs on
// other threads: the widget modules, the focus timer's engine that comes once the strip has shown, and
// the toolkit's SVG icon engine for the program's icon and the configure window.
TEST_F(ProgramTest, AFirstStartMapsNoLibraryOnTheMainThread)
{
    if (TESSARINE_SANITIZED)
        GTEST_SKIP() << "a library put in front of a sanitized program stops it";
    ASSERT_TRUE(QFile::remove(preferencesFile()));
    const QString record = home.path() + QStringLiteral("/main-thread-maps");
    QProcessEnvironment environment = session->environment();
    environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(TESSARINE_MAIN_THREAD_MAPS));
    environment.insert(QStringLiteral("TESSARINE_TEST_MAIN_THREAD_MAPS"), record);
    environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("tessarine.modules.info=true"));
    QProcess* first = launch({}, environment);
    const xcb_window_t strip = waitForStrip(first);
    ASSERT_NE(strip, XCB_NONE) << first->readAllStandardError().toStdString();
    ASSERT_TRUE(X11Session::waitUntil([&] { return iconSet(strip); })) << "the program's icon never came";
    ASSERT_TRUE(X11Session::waitUntil([&] { return configureWindows(first) > 0; }));
    QByteArray log;
    ASSERT_TRUE(X11Session::waitUntil([&] {
        log += first->readAllStandardError();
        return log.contains("Loaded the \"trackers\" widgets");
    })) << log.toStdString();
    ::kill(static_cast<pid_t>(first->processId()), SIGTERM);
    ASSERT_TRUE(first->waitForFinished(tessarine::testing::kEventBoundMs));
    QFile mapped(record);
    const QByteArray names = mapped.open(QIODevice::ReadOnly) ? mapped.readAll() : QByteArray();
    EXPECT_EQ(names.toStdString(), "");
    // The start's own thread reaches the toolkit early; the toolkit must still take main() for its main thread.
    log += first->readAllStandardError();
    EXPECT_FALSE(log.contains("main() thread")) << log.toStdString();
}

// Task managers tie a window to its menu entry through WM_CLASS and show the icon the window carries.
TEST_F(ProgramTest, StripWindowNamesTheDesktopEntryAndCarriesTheIcon)
{
    QProcess* program = launch();
    const xcb_window_t strip = waitForStrip(program);
    ASSERT_NE(strip, XCB_NONE) << program->readAllStandardError().toStdString();

    auto readProperty = [&](xcb_atom_t property, xcb_atom_t type) {
        auto* c = session->x().connection();
        auto* reply = xcb_get_property_reply(c, xcb_get_property(c, 0, strip, property, type, 0, 1 << 16), nullptr);
        QByteArray value;
        if (reply) {
            value = QByteArray(static_cast<const char*>(xcb_get_property_value(reply)),
                               xcb_get_property_value_length(reply));
            free(reply);
        }
        return value;
    };
    // WM_CLASS is the instance name and the class name, each ended by a NUL.
    const QList<QByteArray> wmClass = readProperty(XCB_ATOM_WM_CLASS, XCB_ATOM_STRING).split('\0');
    ASSERT_GE(wmClass.size(), 2);
    QFile entry(QStringLiteral(TESSARINE_APP_SOURCE_DIR "/vantorel.Tessarine.desktop"));
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    EXPECT_TRUE(entry.readAll().contains("\nStartupWMClass=" + wmClass.at(1) + "\n")) << wmClass.at(1).toStdString();

    // _NET_WM_ICON: width, height, then ARGB pixels, for each size offered. The icon is set once the
    // strip has shown.
    QByteArray icon;
    EXPECT_TRUE(tessarine::testing::waitUntil([&] {
        icon = readProperty(session->x().ewmh()->_NET_WM_ICON, XCB_ATOM_CARDINAL);
        return icon.size() >= int(3 * sizeof(uint32_t));
    }));
    ASSERT_GE(icon.size(), int(3 * sizeof(uint32_t)));
    const auto* words = reinterpret_cast<const uint32_t*>(icon.constData());
    EXPECT_GT(words[0], 0u);
    EXPECT_GT(words[1], 0u);
}

TEST_F(ProgramTest, StripNeverTakesActivationFromTheUsersWindow)
{
    QWidget usersWindow;
    usersWindow.setWindowTitle(QStringLiteral("the user's window"));
    usersWindow.setGeometry(200, 300, 400, 300);
    usersWindow.show();
    usersWindow.activateWindow();
    const auto usersId = static_cast<xcb_window_t>(usersWindow.winId());
    ASSERT_TRUE(X11Session::waitUntil([&] { return session->activeWindow() == usersId; }));

    QProcess* program = launch();
    const xcb_window_t strip = waitForStrip(program);
    ASSERT_NE(strip, XCB_NONE);
    // The window manager acts on a new window as it takes it over: a while after, the user's window is
    // still the active one.
    EXPECT_FALSE(X11Session::waitUntil([&] { return session->activeWindow() != usersId; }, 500));

    const QRect frame = session->geometry(strip).value_or(QRect());
    ASSERT_TRUE(session->xdotool({QStringLiteral("mousemove"), QString::number(frame.center().x()),
                                  QString::number(frame.center().y()), QStringLiteral("click"), QStringLiteral("1")}));
    EXPECT_FALSE(X11Session::waitUntil([&] { return session->activeWindow() != usersId; }, 500));
    EXPECT_NE(session->activeWindow(), strip);
}

TEST_F(ProgramTest, SecondInstanceSaysSoAndLeavesTheFirstRunning)
{
    QProcess* first = launch();
    ASSERT_NE(waitForStrip(first), XCB_NONE);

    struct Case {
        QStringList arguments;
        QByteArray output;
    } cases[] = {
        {{}, "Tessarine is already running.\n"},
        // Handed to the running instance, which answers once it has the request.
        {{QStringLiteral("--toggle-palette")}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        QProcess* second = launch(c.arguments);
        ASSERT_TRUE(second->waitForFinished(tessarine::testing::kEventBoundMs));
        EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(second->exitCode(), 0) << second->readAllStandardError().toStdString();
        EXPECT_EQ(second->readAllStandardOutput(), c.output);
        EXPECT_EQ(first->state(), QProcess::Running);
    }
}

// Started again from the desktop's application menu, the program is reached through the running
// one: its configure window shows, the way in when there is no tray.
TEST_F(ProgramTest, SecondStartShowsTheRunningOnesConfigureWindow)
{
    QProcess* first = launch();
    ASSERT_NE(waitForStrip(first), XCB_NONE);
    auto configureShown = [&] {
        return session->xdotool({QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("--onlyvisible"),
                                 QStringLiteral("--pid"), QString::number(first->processId()), QStringLiteral("--name"),
                                 QStringLiteral("^Configure Tessarine$")});
    };
    ASSERT_FALSE(configureShown());

    QProcess* second = launch();
    ASSERT_TRUE(second->waitForFinished(tessarine::testing::kEventBoundMs));
    EXPECT_EQ(second->exitCode(), 0) << second->readAllStandardError().toStdString();
    EXPECT_TRUE(X11Session::waitUntil(configureShown)) << "no configure window";
    EXPECT_EQ(first->state(), QProcess::Running);
}

// Stopped by the session or from a terminal, the program quits through its event loop (which flushes
// the preferences) instead of dying, and a new one can start at once.
TEST_F(ProgramTest, TerminationIsOrderlyAndReleasesTheGuard)
{
    QProcess* first = launch();
    ASSERT_NE(waitForStrip(first), XCB_NONE);
    ::kill(static_cast<pid_t>(first->processId()), SIGTERM);
    ASSERT_TRUE(first->waitForFinished(tessarine::testing::kEventBoundMs));
    EXPECT_EQ(first->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first->exitCode(), 0);

    QProcess* next = launch();
    EXPECT_NE(waitForStrip(next), XCB_NONE);
    EXPECT_EQ(next->state(), QProcess::Running);
}

// Two starts of one user on one home from sessions that set XDG_RUNTIME_DIR differently or not at all
// (`sudo -u`, an ssh login, some remote desktops): the second never runs a second program on the same
// preferences, which would write over the first one's changes. It reaches the first where it can.
TEST_F(ProgramTest, StartsFromSessionsWithOtherRuntimeFoldersNeverRunTwice)
{
    const QString root = home.file(QStringLiteral("run-user"));
    const QString sessions = root + u'/' + QString::number(::getuid());
    const QString other = home.file(QStringLiteral("other-runtime"));
    for (const QString& folder : {sessions, other}) {
        QDir().mkpath(folder);
        ::chmod(QFile::encodeName(folder).constData(), 0700);
    }
    QDir().mkpath(home.file(QStringLiteral("tmp")));
    struct Case {
        const char* name;
        QString firstRuntime; // empty: unset
        QString secondRuntime;
        int exitCode;
        QByteArray said;
    } cases[] = {
        {"neither has the variable", {}, {}, 0, "Tessarine is already running."},
        {"the desktop has it, the second start not", sessions, {}, 0, "Tessarine is already running."},
        {"each has a folder of its own", sessions, other, 1, "already runs with these settings in another session"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto environment = [&](const QString& runtime) {
            QProcessEnvironment env = session->environment();
            env.insert(QStringLiteral("TESSARINE_USER_RUNTIME_ROOT"), root);
            // The fallback under the temporary folder stays inside this test's home.
            env.insert(QStringLiteral("TMPDIR"), home.file(QStringLiteral("tmp")));
            if (runtime.isEmpty())
                env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
            else
                env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
            return env;
        };
        QProcess* first = launch({}, environment(c.firstRuntime));
        ASSERT_NE(waitForStrip(first), XCB_NONE);
        QProcess* second = launch({}, environment(c.secondRuntime));
        ASSERT_TRUE(second->waitForFinished(tessarine::testing::kEventBoundMs))
            << "a second program runs on the same preferences";
        const QByteArray said = second->readAllStandardOutput() + second->readAllStandardError();
        EXPECT_EQ(second->exitCode(), c.exitCode) << said.toStdString();
        EXPECT_TRUE(said.contains(c.said)) << said.toStdString();
        EXPECT_EQ(first->state(), QProcess::Running);
        ::kill(static_cast<pid_t>(first->processId()), SIGTERM);
        ASSERT_TRUE(first->waitForFinished(tessarine::testing::kEventBoundMs));
    }
}

// Options on a desktop where the program ran before with widgets of every kind, so its start loads
// their modules on a thread while the toolkit starts: a mistyped option gets one line and status 1, and
// --help and --version their answer, every time and never a crash, however the thread is timed.
TEST_F(ProgramTest, MistypedOrInformationalOptionsEndCleanlyEveryTime)
{
    QDir().mkpath(home.cacheHome() + QStringLiteral("/vantorel.Tessarine"));
    QFile list(home.cacheHome() + QStringLiteral("/vantorel.Tessarine/start-modules"));
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    list.write("agenda\ncontacts\ndesk\nfiles\ngit\nlauncher\nmarket\nmedia\nquickactions\nteam\ntrackers\n");
    list.close();

    struct Case {
        QStringList arguments;
        int exitCode;
        QByteArray stdoutHas;
        QByteArray stderrHas;
    };
    std::vector<Case> cases;
    for (int i = 0; i < 30; ++i)
        cases.push_back({{QStringLiteral("--bogus")}, 1, "", "Unknown option 'bogus'."});
    for (int i = 0; i < 5; ++i) {
        cases.push_back({{QStringLiteral("--help")}, 0, "--toggle-palette", ""});
        cases.push_back({{QStringLiteral("--version")}, 0, "Tessarine ", ""});
        cases.push_back({{QStringLiteral("--toggle-palette"), QStringLiteral("-x")}, 1, "", "Unknown option 'x'."});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        QProcess* run = launch(c.arguments);
        ASSERT_TRUE(run->waitForFinished(tessarine::testing::kEventBoundMs));
        const QByteArray out = run->readAllStandardOutput();
        const QByteArray err = run->readAllStandardError();
        ASSERT_EQ(run->exitStatus(), QProcess::NormalExit) << err.toStdString();
        EXPECT_EQ(run->exitCode(), c.exitCode) << err.toStdString();
        EXPECT_TRUE(out.contains(c.stdoutHas)) << out.toStdString();
        EXPECT_TRUE(err.contains(c.stderrHas)) << err.toStdString();
        EXPECT_FALSE(err.contains("QMutex") || err.contains("QThread")) << err.toStdString();
    }
}

// The X server goes away under the running program (it crashed, or the session ended around it): the
// program says so and ends with status 1 instead of dying of an abort, with its settings written. A
// server that is only stopped for a while is waited for.
TEST_F(ProgramTest, ADisplayThatGoesAwayEndsTheProgramWithOneLine)
{
    QString error;
    const std::unique_ptr<X11Session> own = X11Session::start(&error);
    ASSERT_NE(own, nullptr) << error.toStdString();
    QProcess* program = launch({}, own->environment());
    xcb_window_t strip = XCB_NONE;
    ASSERT_TRUE(
        X11Session::waitUntil([&] { return (strip = own->clientOfProcess(program->processId())) != XCB_NONE; }));

    const auto server = static_cast<pid_t>(own->serverProcessId());
    ASSERT_GT(server, 0);
    ::kill(server, SIGSTOP);
    QTest::qWait(1500);
    EXPECT_EQ(program->state(), QProcess::Running);
    ::kill(server, SIGCONT);
    ASSERT_TRUE(X11Session::waitUntil([&] { return own->clientOfProcess(program->processId()) == strip; }));

    ::kill(server, SIGKILL);
    ASSERT_TRUE(program->waitForFinished(tessarine::testing::kEventBoundMs));
    const QByteArray err = program->readAllStandardError();
    EXPECT_EQ(program->exitStatus(), QProcess::NormalExit) << err.toStdString();
    EXPECT_EQ(program->exitCode(), 1) << err.toStdString();
    EXPECT_TRUE(err.contains("Tessarine lost its display " + own->display())) << err.toStdString();
    EXPECT_TRUE(QFileInfo(home.configHome() + QStringLiteral("/vantorel.Tessarine/preferences.json")).isFile());
}

// A session bus that takes the connection and then never says a word (libdbus would wait on its
// greeting indefinitely) neither holds the strip back nor keeps the program from quitting.
TEST_F(ProgramTest, SilentSessionBusHoldsNeitherTheStripNorTheQuit)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QByteArray socketPath = QFile::encodeName(folder.filePath(QStringLiteral("bus")));
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(static_cast<std::size_t>(socketPath.size()), sizeof address.sun_path);
    std::memcpy(address.sun_path, socketPath.constData(), static_cast<std::size_t>(socketPath.size()));
    ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    // Connections complete in the backlog and are never read.
    ASSERT_EQ(::listen(listener, 64), 0);

    const QString preferences = home.configHome() + QStringLiteral("/vantorel.Tessarine/preferences.json");
    QDir().mkpath(QFileInfo(preferences).path());
    ASSERT_TRUE(tessarine::platform::FilePreferencesStorage(preferences)
                    .save({{"tessarine.autoHide", false}, {"unrelated", QStringLiteral("kept")}}));

    QProcessEnvironment environment = session->environment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=") + socketPath);
    QProcess* program = launch({}, environment);
    ASSERT_NE(waitForStrip(program), XCB_NONE) << program->readAllStandardError().toStdString();

    ::kill(static_cast<pid_t>(program->processId()), SIGTERM);
    ASSERT_TRUE(program->waitForFinished(tessarine::testing::kEventBoundMs)) << "SIGTERM did not end the program";
    EXPECT_EQ(program->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program->exitCode(), 0);
    ::close(listener);

    tessarine::platform::FilePreferencesStorage storage(preferences);
    const QVariantMap values = storage.load();
    EXPECT_TRUE(storage.movedAsidePath().isEmpty()) << "the preferences file was not readable";
    EXPECT_EQ(values.value("tessarine.autoHide"), QVariant(false));
    EXPECT_EQ(values.value("unrelated"), QVariant(QStringLiteral("kept")));
}

// The files mapped into a running process, each once: its program, libraries, plug-ins and fonts.
QStringList mappedFiles(qint64 pid)
{
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    if (!maps.open(QIODevice::ReadOnly))
        return {};
    QStringList files;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const qsizetype path = line.indexOf(" /");
        if (path < 0)
            continue;
        const QString file = QString::fromUtf8(line.mid(path + 1));
        if (!files.contains(file))
            files.append(file);
    }
    return files;
}

// A Tk program that holds a short text on the clipboard and says each time another program reads it.
class CountingClipboardOwner {
public:
    explicit CountingClipboardOwner(const QProcessEnvironment& environment)
    {
        m_tk.setProcessEnvironment(environment);
        m_tk.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_tk.start(QStringLiteral("wish"), {QStringLiteral(TESSARINE_COUNTS_READS_SCRIPT), QStringLiteral("1")});
    }
    ~CountingClipboardOwner()
    {
        m_tk.closeWriteChannel();
        tessarine::testing::endProgram(m_tk);
    }
    // Whether a line of its output so far starts with `word` ("owning", "served").
    bool said(const QByteArray& word)
    {
        m_output += m_tk.readAllStandardOutput();
        for (const QByteArray& line : m_output.split('\n')) {
            if (line.startsWith(word))
                return true;
        }
        return false;
    }

private:
    QProcess m_tk;
    QByteArray m_output;
};

// At rest the program holds the code of what its strip shows and no more: the modules of the widgets
// on the strip (a new user's seven), none of another's, and none of the toolkit's image decoders.
// Reading a copied text and writing the program's icon as a file for notification servers (a program
// run from its build folder has no installed icon) each used to load every decoder with its libraries
// (TIFF, WebP, JPEG, MNG, colour management, ...) for the rest of the run.
TEST_F(ProgramTest, AtRestOnlyTheCodeOfWhatTheStripShowsIsLoaded)
{
    // A new user's strip in the first of the five focus groups.
    const QByteArray groups = R"([{"id":"fg-work","name":"Work","widgetIds":["pomodoro","timer","calendar","weather",)"
                              R"("clipboard","git","systemmonitor"]},{"id":"fg-focus","name":"Focus","widgetIds":[]},)"
                              R"({"id":"fg-dev","name":"Dev","widgetIds":[]},{"id":"fg-personal","name":"Personal",)"
                              R"("widgetIds":[]},{"id":"fg-play","name":"Play","widgetIds":[]}])";
    ASSERT_TRUE(tessarine::platform::FilePreferencesStorage(preferencesFile())
                    .save({{"focusGroups", groups}, {"focusGroup.activeId", QStringLiteral("fg-work")}}));
    QProcessEnvironment environment = session->environment();
    environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("tessarine.palette.debug=true"));
    QProcess* program = launch({}, environment);
    const xcb_window_t strip = waitForStrip(program);
    ASSERT_NE(strip, XCB_NONE) << program->readAllStandardError().toStdString();
    ASSERT_TRUE(X11Session::waitUntil([&] { return iconSet(strip); })) << "the start did not finish";
    // What the program makes ahead of a first use (the palette's panel) is part of its rest.
    QByteArray log;
    ASSERT_TRUE(X11Session::waitUntil([&] {
        log += program->readAllStandardError();
        return log.contains("the palette's panel is made ahead");
    })) << "the palette was not made ahead";
    const bool iconInstalled =
        !tessarine::platform::NotificationIcon::find(
             QStringLiteral("vantorel.Tessarine"),
             QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation), QString(), QIcon())
             .name.isEmpty();
    if (!iconInstalled) {
        const QString iconFile = home.cacheHome() + QStringLiteral("/vantorel.Tessarine/notification-icon.png");
        ASSERT_TRUE(X11Session::waitUntil([&] { return QFileInfo(iconFile).size() > 0; }))
            << "the icon for notifications was not written";
        EXPECT_FALSE(QImage(iconFile).isNull()) << "the icon for notifications is no picture a reader takes";
    }
    // A copied text is read into the history. The next owner's text is read only once the history
    // has taken the first in, so the second read says the first was handled whole.
    CountingClipboardOwner first(session->environment());
    ASSERT_TRUE(X11Session::waitUntil([&] { return first.said("owning"); })) << "no clipboard owner";
    ASSERT_TRUE(X11Session::waitUntil([&] { return first.said("served"); })) << "the copied text was not read";
    CountingClipboardOwner second(session->environment());
    ASSERT_TRUE(X11Session::waitUntil([&] { return second.said("owning"); })) << "no clipboard owner";
    ASSERT_TRUE(X11Session::waitUntil([&] { return second.said("served"); })) << "the next copy was not read";

    const QStringList files = mappedFiles(program->processId());
    ASSERT_FALSE(files.isEmpty()) << "the program's mappings could not be read";
    QStringList modules;
    for (const QString& file : files) {
        const QString name = QFileInfo(file).fileName();
        if (name.startsWith(QStringLiteral("libtessarine_widgets_")))
            modules.append(name.mid(21).chopped(3));
    }
    modules.sort();
    EXPECT_EQ(modules, (QStringList{QStringLiteral("agenda"), QStringLiteral("desk"), QStringLiteral("git"),
                                    QStringLiteral("market"), QStringLiteral("trackers")}))
        << "the modules of the focus timer, timer, calendar, weather, clipboard, git and system monitor";
    const struct {
        const char* part;
        const char* what;
    } notAtRest[] = {
        {"/imageformats/", "an image decoder of the toolkit"},
        {"libtessarine_platform_browser.so", "the browser remote of the music and video widgets"},
        {"libtessarine_platform_pdf.so", "PDF previews"},
        {"libQt6Multimedia", "camera and recording"},
    };
    for (const auto& row : notAtRest) {
        const QStringList found = files.filter(QLatin1String(row.part));
        EXPECT_TRUE(found.isEmpty()) << row.what << " is loaded at rest: " << found.join(u' ').toStdString();
    }
}

// Two starts at the same instant, again and again: one runs, and the other either reached it (the
// running one shows its configure window) or exits non-zero. Never an exit 0 that opened nothing.
TEST_F(ProgramTest, TwoStartsAtOnceNeverEndSilently)
{
    constexpr int kRounds = 6;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        QProcess* a = launch();
        QProcess* b = launch();
        QProcess* survivor = nullptr;
        QProcess* ended = nullptr;
        ASSERT_TRUE(X11Session::waitUntil([&] {
            if (a->state() == QProcess::NotRunning)
                std::tie(ended, survivor) = std::pair(a, b);
            else if (b->state() == QProcess::NotRunning)
                std::tie(ended, survivor) = std::pair(b, a);
            return ended != nullptr;
        })) << "neither start ended";
        ASSERT_EQ(survivor->state(), QProcess::Running) << "both starts ended";
        ASSERT_NE(waitForStrip(survivor), XCB_NONE);
        if (ended->exitCode() == 0) {
            EXPECT_EQ(ended->readAllStandardOutput(), QByteArray("Tessarine is already running.\n"));
            EXPECT_TRUE(X11Session::waitUntil([&] {
                return session->xdotool({QStringLiteral("search"), QStringLiteral("--all"),
                                         QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                                         QString::number(survivor->processId()), QStringLiteral("--name"),
                                         QStringLiteral("^Configure Tessarine$")});
            })) << "the second start said it reached the first, which opened nothing";
        } else {
            EXPECT_TRUE(ended->readAllStandardError().contains("Could not reach the running Tessarine.\n"));
        }
        ::kill(static_cast<pid_t>(survivor->processId()), SIGTERM);
        ASSERT_TRUE(survivor->waitForFinished(tessarine::testing::kEventBoundMs));
    }
}

} // namespace
