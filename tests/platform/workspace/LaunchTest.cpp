#include "platform/workspace/DesktopOpener.h"
#include "platform/workspace/DesktopWorkspace.h"
#include "platform/workspace/DetachedProcess.h"
#include "platform/workspace/LaunchFailures.h"

#include "WorkspaceFixtures.h"
#include "support/FakeWindowSystem.h"
#include "support/X11Session.h"
#include "support/WaitUntil.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMap>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <unistd.h>

using namespace tessarine::platform;
using tessarine::testing::ApplicationFolders;
using tessarine::testing::FakeWindowSystem;
using tessarine::testing::X11Session;

namespace {

const QString kLaunchFixture = QStringLiteral(TESSARINE_FIXTURE_APP);

QJsonObject waitForReport(const QString& path)
{
    QJsonObject report;
    X11Session::waitUntil([&] {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        report = QJsonDocument::fromJson(file.readAll()).object();
        return !report.isEmpty();
    });
    return report;
}

QStringList argumentsOf(const QJsonObject& report)
{
    QStringList args;
    for (const auto& value : report.value("arguments").toArray())
        args << value.toString();
    return args;
}

class LaunchTest : public ::testing::Test {
protected:
    QString reportPath() const { return apps.home.file("report.json"); }
    // An entry whose Exec line runs the fixture with `arguments` (already in Exec syntax).
    QString fixtureEntry(const QString& name, const QByteArray& arguments, const QByteArray& extra = {})
    {
        return apps.app(name, "Exec=\"" + kLaunchFixture.toUtf8() + "\" --no-window --report \"" + reportPath().toUtf8()
                                  + "\" " + arguments + "\nIcon=fixture-icon\n" + extra);
    }

    ApplicationFolders apps;
    FakeWindowSystem windows;
    QString journal = apps.home.file("journal.socket");
    DesktopWorkspace workspace{windows, [this] {
                                   DesktopWorkspace::Options options;
                                   options.applicationDirs = [this] { return apps.dirs(); };
                                   options.localeKeys = {};
                                   // The X server time of the click that asked for the launch.
                                   options.userTime = [] { return quint32(48213377); };
                                   options.journalSocket = journal;
                                   return options;
                               }()};
};

TEST_F(LaunchTest, StartsTheParsedArgumentsWithoutAShellAndRecordsTheLaunch)
{
    const QString entry =
        fixtureEntry("org.example.Fixture.desktop", "\"; touch pwned\" \"\\\\$(id)\" %U %i %c %k 100%%",
                     "Path=" + apps.home.path().toUtf8() + "\n");
    ASSERT_TRUE(workspace.launch(entry));
    const QJsonObject report = waitForReport(reportPath());
    ASSERT_FALSE(report.isEmpty());
    EXPECT_EQ(argumentsOf(report), QStringList({"--no-window", "--report", reportPath(), "; touch pwned", "$(id)",
                                                "--icon", "fixture-icon", "org.example.Fixture", entry, "100%"}));
    EXPECT_FALSE(QFileInfo::exists(apps.home.file("pwned")));
    EXPECT_EQ(report.value("cwd").toString(), apps.home.path());
    // The launched process names its entry and itself, so it can be told apart from its children.
    EXPECT_EQ(report.value("launchedFile").toString(), entry);
    EXPECT_EQ(report.value("launchedPid").toString(), QString::number(report.value("pid").toInteger()));
}

// What the desktop's own launcher hands a program: a startup id carrying the time of the click (so
// the window manager lets its window come to the front), the startup notice for an entry that ends it
// itself, none of this program's own startup id or token, and output that never reaches this
// program's terminal or log.
TEST_F(LaunchTest, AProgramGetsAStartupIdWithTheClickTimeAndItsOwnOutput)
{
    qputenv("XDG_ACTIVATION_TOKEN", "token-meant-for-tessarine");
    const QString entry = fixtureEntry("org.example.Fixture.desktop", "--say hello-from-the-program",
                                       "StartupNotify=true\nStartupWMClass=FixtureWindow\n");
    ASSERT_TRUE(workspace.launch(entry));
    const QJsonObject report = waitForReport(reportPath());
    qunsetenv("XDG_ACTIVATION_TOKEN");
    ASSERT_FALSE(report.isEmpty());
    const QString startupId = report.value("startupId").toString();
    EXPECT_TRUE(startupId.startsWith("tessarine-")) << startupId.toStdString();
    EXPECT_TRUE(startupId.endsWith("_TIME48213377")) << startupId.toStdString();
    EXPECT_TRUE(report.value("activationToken").toString().isEmpty()) << "this program's token is not passed on";
    ASSERT_EQ(windows.startupMessages.size(), 1);
    const QByteArray notice = windows.startupMessages.first();
    EXPECT_TRUE(notice.startsWith("new: ID=\"" + startupId.toUtf8() + "\"")) << notice.toStdString();
    EXPECT_TRUE(notice.contains(" TIMESTAMP=48213377"));
    EXPECT_TRUE(notice.contains(" WMCLASS=\"FixtureWindow\""));
    EXPECT_TRUE(notice.contains(" NAME=\"org.example.Fixture\""));
    EXPECT_EQ(report.value("stdin").toString(), "/dev/null");
    EXPECT_EQ(report.value("stdout").toString(), "/dev/null") << "no journal here: the output goes nowhere";
    EXPECT_EQ(report.value("stderr").toString(), "/dev/null");

    // Each launch has an id of its own.
    QFile::remove(reportPath());
    ASSERT_TRUE(workspace.launch(entry));
    const QJsonObject second = waitForReport(reportPath());
    EXPECT_NE(second.value("startupId").toString(), startupId);
}

TEST_F(LaunchTest, AProgramsOutputGoesToTheJournalUnderItsId)
{
    QLocalServer server;
    ASSERT_TRUE(server.listen(journal));
    const QString entry = fixtureEntry("org.example.Talker.desktop", "--say hello-from-the-program");
    ASSERT_TRUE(workspace.launch(entry));
    ASSERT_TRUE(X11Session::waitUntil([&] { return server.hasPendingConnections(); }));
    QLocalSocket* stream = server.nextPendingConnection();
    QByteArray received;
    X11Session::waitUntil([&] {
        received += stream->readAll();
        return received.count("hello-from-the-program") == 2;
    });
    EXPECT_TRUE(received.startsWith("org.example.Talker\n\n6\n0\n0\n0\n0\n")) << received.toStdString();
    EXPECT_EQ(received.count("hello-from-the-program"), 2) << "its output and its errors";
    EXPECT_TRUE(windows.startupMessages.isEmpty()) << "an entry that does not end the notice gets none";
}

TEST_F(LaunchTest, ABrokenEntryIsNotLaunched)
{
    struct Case {
        const char* name;
        QByteArray body;
    } cases[] = {
        {"malformed.desktop", "[Desktop Entry]\nType=Application\nExec=" + kLaunchFixture.toUtf8() + " ; rm -rf ~\n"},
        {"missing.desktop", "[Desktop Entry]\nType=Application\nExec=no-such-program-anywhere\n"},
        {"tryexec.desktop",
         "[Desktop Entry]\nType=Application\nTryExec=no-such-program\nExec=" + kLaunchFixture.toUtf8() + "\n"},
        {"link.desktop", "[Desktop Entry]\nType=Link\nURL=https://example.org\n"},
        {"noexec.desktop", "[Desktop Entry]\nType=Application\n"},
    };
    // Each click that starts nothing is said, every time, with the entry's name and why.
    QSignalSpy said(&LaunchFailures::shared(), &LaunchFailures::failed);
    // The entry is read on a worker: what a press says comes once it lands.
    const auto saidNow = [&](qsizetype expected) {
        tessarine::testing::waitUntil([&] { return said.size() >= expected; });
        QCoreApplication::processEvents();
        QStringList messages;
        for (const QList<QVariant>& signal : std::as_const(said))
            messages.append(signal.at(0).toString());
        said.clear();
        return messages;
    };
    const QMap<QString, QString> why{
        {"malformed.desktop", "Could not open malformed: "},
        {"missing.desktop", "Could not open missing: its program is not installed"},
        {"tryexec.desktop", "Could not open tryexec: its TryExec program is not installed"},
        {"link.desktop", "Could not open link: its file is not an application's"},
        {"noexec.desktop", "Could not open noexec: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = apps.write(apps.system, QString::fromLatin1(c.name), c.body);
        workspace.launch(path);
        workspace.launch(path); // logged once, refused every time
        const QStringList messages = saidNow(2);
        ASSERT_EQ(messages.size(), 2) << messages.join(u'\n').toStdString();
        EXPECT_EQ(messages[0], messages[1]);
        EXPECT_TRUE(messages[0].startsWith(why.value(QString::fromLatin1(c.name)))) << messages[0].toStdString();
    }
    workspace.launch(apps.home.file("nowhere.desktop"));
    EXPECT_EQ(saidNow(1), QStringList{"Could not open nowhere: it is not installed any more"});
    EXPECT_FALSE(QFileInfo::exists(reportPath()));

    // A startup notice that was announced is withdrawn when the program cannot start.
    const QString notifying = apps.write(apps.system, "notifying.desktop",
                                         "[Desktop Entry]\nType=Application\nStartupNotify=true\n"
                                         "Exec=no-such-program-anywhere\n");
    windows.startupMessages.clear();
    workspace.launch(notifying);
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return windows.startupMessages.size() >= 2; }));
    ASSERT_EQ(windows.startupMessages.size(), 2);
    EXPECT_TRUE(windows.startupMessages[0].startsWith("new: "));
    const QByteArray id = windows.startupMessages[0].mid(5).split(' ').first();
    EXPECT_EQ(windows.startupMessages[1], "remove: " + id);
}

// A program that runs in a terminal (Terminal=true) gets the user's $TERMINAL, else Debian's choice, else
// a terminal of the common desktops, each told to run it the way it understands; with none installed
// there is no terminal command, and the launch says so.
TEST(TerminalCommand, TheUsersTerminalThenTheSystemsThenAKnownOne)
{
    struct Case {
        const char* name;
        QString variable;
        QStringList installed;
        std::optional<QStringList> command;
    };
    const QList<Case> cases{
        {"$TERMINAL by name", "foot", {"foot", "x-terminal-emulator"}, QStringList{"/usr/bin/foot"}},
        {"$TERMINAL by path, unknown to us", "/opt/term/myterm", {}, QStringList{"/bin/sh", "-e"}},
        {"$TERMINAL not installed",
         "nosuchterm",
         {"x-terminal-emulator"},
         QStringList{"/usr/bin/x-terminal-emulator", "-e"}},
        {"the system's choice",
         "",
         {"x-terminal-emulator", "xterm"},
         QStringList{"/usr/bin/x-terminal-emulator", "-e"}},
        {"GNOME's", "", {"gnome-terminal", "xterm"}, QStringList{"/usr/bin/gnome-terminal", "--"}},
        {"Xfce's", "", {"xfce4-terminal"}, QStringList{"/usr/bin/xfce4-terminal", "-x"}},
        {"a terminal that takes the program as it stands", "", {"kitty"}, QStringList{"/usr/bin/kitty"}},
        {"the last one tried", "", {"xterm"}, QStringList{"/usr/bin/xterm", "-e"}},
        {"none", "", {}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto find = [&](const QString& name) {
            return c.installed.contains(name) ? QStringLiteral("/usr/bin/") + name : QString();
        };
        // A path given in $TERMINAL is used when it is an executable file: /bin/sh stands in for one.
        const QString variable = c.variable.startsWith(u'/') ? QStringLiteral("/bin/sh") : c.variable;
        EXPECT_EQ(terminalCommand(variable, find), c.command);
    }
}

TEST_F(LaunchTest, AProgramForATerminalWithoutAnyTerminalIsSaidNotStarted)
{
    const QString bin = apps.home.file("bin");
    QDir().mkpath(bin);
    const QByteArray oldPath = qgetenv("PATH");
    const QByteArray oldTerminal = qgetenv("TERMINAL");
    qputenv("PATH", bin.toUtf8());
    qunsetenv("TERMINAL");
    const QString entry = fixtureEntry("org.example.Vim.desktop", "--say typed", "Terminal=true\n");
    QSignalSpy said(&LaunchFailures::shared(), &LaunchFailures::failed);
    workspace.launch(entry);
    const QString expected =
        QStringLiteral("Could not open org.example.Vim: it runs in a terminal, and no terminal program is installed");
    QStringList messages;
    EXPECT_TRUE(tessarine::testing::waitUntil([&] {
        messages.clear();
        for (const QList<QVariant>& signal : std::as_const(said))
            messages.append(signal.at(0).toString());
        return messages.contains(expected);
    })) << messages.join(u'\n').toStdString();
    qputenv("PATH", oldPath);
    if (!oldTerminal.isEmpty())
        qputenv("TERMINAL", oldTerminal);
    EXPECT_FALSE(QFileInfo::exists(reportPath())) << "nothing ran unseen";
}

// A program started for a file from a popover (xdg-open, which complains when the file has gone) keeps
// its output out of this program's log: the journal takes it, or nothing when there is none.
TEST(DesktopOpener, AStartedProgramsOutputNeverReachesThisProgramsLog)
{
    ApplicationFolders apps;
    const QString report = apps.home.file("report.json");
    ASSERT_TRUE(startQuietly(kLaunchFixture, {"--no-window", "--report", report, "--say", "xdg-open: file not found"}));
    const QJsonObject seen = waitForReport(report);
    ASSERT_FALSE(seen.isEmpty());
    const QString ownLog = QFileInfo(QStringLiteral("/proc/self/fd/2")).symLinkTarget();
    EXPECT_EQ(seen.value("stdin").toString(), "/dev/null");
    EXPECT_NE(seen.value("stderr").toString(), ownLog) << ownLog.toStdString();
    EXPECT_NE(seen.value("stdout").toString(), QFileInfo(QStringLiteral("/proc/self/fd/1")).symLinkTarget());
    EXPECT_FALSE(startQuietly(QStringLiteral("no-such-opener-anywhere"), {}));
}

// An address nothing on the computer opens is said where the user looks, as a program that will not
// start is; the opener's other ends are its own business. The address reaches it as one argument,
// whatever characters it holds.
TEST(DesktopOpener, AnAddressNothingOpensIsSaidAndOtherEndsAreNot)
{
    tessarine::testing::TempHome home;
    const QString bin = home.file("bin");
    QDir().mkpath(bin);
    const QString seen = home.file("seen.txt");
    const QString opener = bin + QStringLiteral("/xdg-open");
    QFile script(opener);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // The exit status is the address's last path segment; the address is kept as it arrived.
    script.write("#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"" + seen.toUtf8()
                 + "\"\necho 'xdg-open: talking on its own output'\nexit \"${1##*/}\"\n");
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray oldPath = qgetenv("PATH");
    qputenv("PATH", bin.toUtf8() + ':' + oldPath);

    QSignalSpy said(&LaunchFailures::shared(), &LaunchFailures::failed);
    struct Case {
        const char* address;
        const char* message; // empty: nothing said
    };
    const Case cases[] = {
        {"https://example.org/a;touch%20pwned/0", ""},
        {"https://example.org/$(touch pwned)/2",
         "Could not open https://example.org/$(touch pwned)/2: it is not there any more"},
        {"https://example.org/3", "Could not open https://example.org/3: nothing on this computer opens it"},
        {"https://example.org/4", ""},
        {"https://example.org/1", ""},
    };
    int ends = openerEndsHeard();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        said.clear();
        EXPECT_TRUE(openWithDesktopHandler(QUrl(QString::fromUtf8(c.address))));
        ASSERT_TRUE(tessarine::testing::waitUntil([&] { return openerEndsHeard() > ends; }));
        ends = openerEndsHeard();
        // The report was queued to this thread before the end was counted.
        QCoreApplication::sendPostedEvents();
        QStringList messages;
        for (const QList<QVariant>& signal : said)
            messages << signal.at(0).toString();
        EXPECT_EQ(messages, *c.message ? QStringList{QString::fromUtf8(c.message)} : QStringList{});
    }
    qputenv("PATH", oldPath);

    QFile arrived(seen);
    ASSERT_TRUE(arrived.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = arrived.readAll().trimmed().split('\n');
    ASSERT_EQ(lines.size(), qsizetype(std::size(cases)));
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(lines[qsizetype(i)], QUrl(QString::fromUtf8(cases[i].address)).toString(QUrl::FullyEncoded).toUtf8());
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("pwned")));
}

TEST(DetachedProcess, ReportsAProgramThatCannotBeRun)
{
    DetachedProcessRequest request;
    request.program = QStringLiteral("/nonexistent/program");
    const auto missing = startDetachedProcess(request);
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error(), ENOENT);

    request.program = QStringLiteral("relative-name");
    EXPECT_FALSE(startDetachedProcess(request).has_value());

    // Executable by its mode, but no program: the exec fails in the child and is reported here.
    tessarine::testing::TempHome home;
    const QString text = home.file("not-a-program");
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("plain text\n");
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    request.program = text;
    const auto refused = startDetachedProcess(request);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(), ENOEXEC);
}

// The started program's failure and the pid of the process that tried it travel on one pipe from two
// processes: many starts in a row must each report the failure itself, never a pid read as an error.
TEST(DetachedProcess, EveryFailedStartReportsItsOwnError)
{
    DetachedProcessRequest request;
    request.program = QStringLiteral("/nonexistent/program");
    int wrong = 0;
    for (int i = 0; i < 200; ++i) {
        const auto started = startDetachedProcess(request);
        if (started.has_value() || started.error() != ENOENT)
            ++wrong;
    }
    EXPECT_EQ(wrong, 0);
}

// The launcher starts on its own thread: the caller hears how it went on a later turn of its loop,
// and the descriptors it handed over are closed once the start is done (else a reader of the
// program's output would never see its end).
TEST(DetachedProcess, AStartInTheBackgroundIsHeardLaterAndLetsGoOfItsDescriptors)
{
    const struct {
        const char* what;
        QString program;
        int error;
    } cases[] = {{"a program", QStringLiteral("/bin/echo"), 0},
                 {"no program", QStringLiteral("/nonexistent/program"), ENOENT}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        int output[2];
        ASSERT_EQ(::pipe2(output, O_CLOEXEC), 0);
        DetachedProcessRequest request;
        request.program = c.program;
        request.arguments = {QStringLiteral("said")};
        request.outputFd = output[1];
        std::optional<std::expected<qint64, int>> heard;
        QObject context;
        startDetachedInBackground(request, &context,
                                  [&](const std::expected<qint64, int>& started) { heard = started; });
        EXPECT_FALSE(heard.has_value()) << "heard inside the call";
        ASSERT_TRUE(tessarine::testing::waitUntil([&] { return heard.has_value(); }));
        EXPECT_EQ(heard->has_value(), c.error == 0);
        if (!heard->has_value()) {
            EXPECT_EQ(heard->error(), c.error);
        }
        // Every writer gone: the read ends, holding what the program said.
        QByteArray said;
        char buffer[64];
        ssize_t n = 0;
        while ((n = ::read(output[0], buffer, sizeof buffer)) > 0)
            said.append(buffer, n);
        ::close(output[0]);
        EXPECT_EQ(n, 0);
        EXPECT_EQ(said, c.error == 0 ? QByteArray("said\n") : QByteArray());
    }
}

// A program that resolves but whose exec fails is said after the click, as a refused one is, and its
// startup notice is withdrawn.
TEST_F(LaunchTest, AProgramWhoseExecFailsIsSaidOnceTheLauncherHearsIt)
{
    const QString text = apps.home.file("not-a-program");
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("plain text\n");
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString entry = apps.app("Text.desktop", "StartupNotify=true\nExec=\"" + text.toUtf8() + "\"\n");
    QSignalSpy said(&LaunchFailures::shared(), &LaunchFailures::failed);
    windows.startupMessages.clear();
    EXPECT_TRUE(workspace.launch(entry)) << "the start is the launcher's from here";
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return said.size() == 1; }));
    EXPECT_TRUE(said.at(0).at(0).toString().startsWith("Could not open Text: it could not be started: "))
        << said.at(0).at(0).toString().toStdString();
    ASSERT_EQ(windows.startupMessages.size(), 2);
    EXPECT_TRUE(windows.startupMessages[1].startsWith("remove: "));
}

TEST(DesktopWorkspace, BusNamesAndObjectPathsFollowTheEntryId)
{
    EXPECT_EQ(DesktopWorkspace::busNameForId("org.gnome.Calculator"), "org.gnome.Calculator");
    EXPECT_EQ(DesktopWorkspace::objectPathForId("org.example.my-app"), "/org/example/my_app");
    EXPECT_FALSE(DesktopWorkspace::busNameForId("firefox"));
    EXPECT_FALSE(DesktopWorkspace::busNameForId("kde4-kate..x"));
    EXPECT_FALSE(DesktopWorkspace::busNameForId("org.1bad"));
}

} // namespace
