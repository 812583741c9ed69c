#include "support/PlainSessionEnvironment.h"
#include "support/ProgramUnderTest.h"
#include "support/TempHome.h"
#include "support/WaitUntil.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using tessarine::testing::plainSessionEnvironment;

// --help and --version over ssh, on a tty or in a script: no window system at all.
TEST(CommandLineWithoutDisplay, InformationalOptionsAnswerAndExitCleanly)
{
    tessarine::testing::TempHome home;
    struct Case {
        QStringList arguments;
        int exitCode;
        const char* stdoutHas;
        const char* stderrHas;
        QStringList environment = {};
    } cases[] = {
        {{"--version"}, 0, "Tessarine " TESSARINE_VERSION_TEXT, ""},
        {{"-v"}, 0, "Tessarine " TESSARINE_VERSION_TEXT, ""},
        {{"--help"}, 0, "--toggle-palette", ""},
        {{"-h"}, 0, "Usage:", ""},
        // Qt's own GUI options do not get in the way of the answer.
        {{"-platform", "xcb", "--help"}, 0, "--version", ""},
        // --help-all adds the toolkit's own options, as its line in --help says.
        {{"--help-all"}, 0, "-platform", ""},
        {{"-platform", "xcb", "--help-all"}, 0, "--qwindowgeometry", ""},
        // A plain start has nothing to show on: one clear line, no core dump.
        {{}, 1, "", "no X11 or Wayland display"},
        {{"--toggle-palette"}, 1, "", "no X11 or Wayland display"},
        // A DISPLAY that no X server answers on (a session ended under a terminal, a mistyped number):
        // one line naming it, status 1, no abort of the toolkit's.
        {{}, 1, "", "cannot open its display :4093: no X server answers there", {"DISPLAY=:4093"}},
        {{}, 1, "", "cannot open its display :4093", {"DISPLAY=:4093", "XDG_SESSION_TYPE=x11"}},
        {{"--toggle-palette"}, 1, "", "cannot open its display :4093", {"DISPLAY=:4093"}},
        // The same with X11 chosen by the user, in the environment or on the command line: the toolkit's
        // own connection would abort.
        {{},
         1,
         "",
         "cannot open its display :4093: no X server answers there",
         {"DISPLAY=:4093", "QT_QPA_PLATFORM=xcb"}},
        {{"-platform", "xcb"}, 1, "", "cannot open its display :4093: no X server answers there", {"DISPLAY=:4093"}},
        {{"-display", ":4094"}, 1, "", "cannot open its display :4094: no X server answers there", {"DISPLAY=:4093"}},
        {{}, 1, "", "no X11 or Wayland display", {"QT_QPA_PLATFORM=xcb"}},
        // A Wayland compositor that has gone, with no X11 beside it, or with the user's list of Wayland
        // then X11 and a dead display: one line, status 1, not the toolkit's abort.
        {{},
         1,
         "",
         "cannot open its display /nonexistent/wayland-gone: no Wayland compositor answers there",
         {"WAYLAND_DISPLAY=/nonexistent/wayland-gone"}},
        {{},
         1,
         "",
         "cannot open its display /nonexistent/wayland-gone: no Wayland compositor answers there",
         {"WAYLAND_DISPLAY=/nonexistent/wayland-gone", "DISPLAY=:4093", "QT_QPA_PLATFORM=wayland;xcb"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        QProcess program;
        QProcessEnvironment environment = plainSessionEnvironment();
        for (const QString& assignment : c.environment)
            environment.insert(assignment.section('=', 0, 0), assignment.section('=', 1));
        program.setProcessEnvironment(environment);
        program.start(tessarine::testing::programUnderTest(QStringLiteral(TESSARINE_PROGRAM)), c.arguments);
        ASSERT_TRUE(program.waitForFinished(tessarine::testing::kEventBoundMs));
        const QByteArray out = program.readAllStandardOutput();
        const QByteArray err = program.readAllStandardError();
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << err.toStdString();
        EXPECT_EQ(program.exitCode(), c.exitCode) << err.toStdString();
        EXPECT_TRUE(out.contains(c.stdoutHas)) << out.toStdString();
        EXPECT_TRUE(err.contains(c.stderrHas)) << err.toStdString();
        if (c.exitCode != 0) {
            EXPECT_EQ(err.count('\n'), 1) << "one line: " << err.toStdString();
        }
    }
}

// An X server that asks for authority (Xvfb -auth with a cookie), met by programs that carry no
// cookie or a wrong one, with and without X11 chosen: the server answers and refuses them. Each is
// told in one line that names the display and says the server refused it, never that nobody answers
// there, and ends with status 1, not an abort.
TEST(CommandLineWithoutDisplay, AServerThatRefusesTheProgramIsSaidInOneLine)
{
    tessarine::testing::TempHome home;
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    auto cookie = [] {
        QByteArray hex;
        for (int i = 0; i < 4; ++i)
            hex += QByteArray::number(QRandomGenerator::global()->generate(), 16).rightJustified(8, '0');
        return hex;
    };
    auto addCookie = [](const QString& file, const QString& display, const QByteArray& hex) {
        QProcess xauth;
        xauth.start(QStringLiteral("xauth"), {QStringLiteral("-f"), file, QStringLiteral("add"), display,
                                              QStringLiteral("."), QString::fromLatin1(hex)});
        return xauth.waitForFinished(tessarine::testing::kEventBoundMs) && xauth.exitCode() == 0;
    };
    // The server takes every cookie of its file, whatever display an entry names; the display number
    // is the server's to pick (-displayfd), so its clients' cookies are written once it has.
    const QByteArray serverCookie = cookie();
    const QString serverAuthority = folder.filePath(QStringLiteral("server"));
    ASSERT_TRUE(addCookie(serverAuthority, QStringLiteral(":0"), serverCookie));
    QProcess server;
    server.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-auth"),
                                          serverAuthority, QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    ASSERT_TRUE(server.waitForStarted(tessarine::testing::kEventBoundMs)) << server.errorString().toStdString();
    QByteArray number;
    while (!number.contains('\n') && server.waitForReadyRead(tessarine::testing::kEventBoundMs))
        number += server.readAllStandardOutput();
    bool isNumber = false;
    // Display 0 is as good as any other where no server runs on it.
    ASSERT_TRUE(number.trimmed().toInt(&isNumber) >= 0 && isNumber) << "Xvfb said no display: " << number.toStdString();
    const QString display = QStringLiteral(":") + QString::fromLatin1(number.trimmed());
    const QString clientAuthority = folder.filePath(QStringLiteral("client"));
    const QString wrongAuthority = folder.filePath(QStringLiteral("wrong"));
    ASSERT_TRUE(addCookie(clientAuthority, display, serverCookie));
    ASSERT_TRUE(addCookie(wrongAuthority, display, cookie()));

    const struct {
        const char* name;
        QStringList environment;
        QStringList arguments = {};
    } cases[] = {
        {"no cookie", {"XAUTHORITY=/dev/null"}},
        {"a cookie of another server", {"XAUTHORITY=" + wrongAuthority}},
        {"no cookie, X11 chosen", {"XAUTHORITY=/dev/null", "QT_QPA_PLATFORM=xcb"}},
        {"a cookie of another server, X11 chosen on the command line",
         {"XAUTHORITY=" + wrongAuthority},
         {"-platform", "xcb"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QProcess program;
        QProcessEnvironment environment = plainSessionEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), display);
        for (const QString& assignment : c.environment)
            environment.insert(assignment.section('=', 0, 0), assignment.section('=', 1));
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(TESSARINE_PROGRAM), c.arguments);
        ASSERT_TRUE(program.waitForFinished(tessarine::testing::kEventBoundMs));
        const QByteArray err = program.readAllStandardError();
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << err.toStdString();
        EXPECT_EQ(program.exitCode(), 1) << err.toStdString();
        EXPECT_EQ(err.count('\n'), 1) << "one line: " << err.toStdString();
        EXPECT_TRUE(err.contains("cannot open its display " + display.toLatin1() + ": the X server there refused"))
            << err.toStdString();
        EXPECT_FALSE(err.contains("no X server answers")) << err.toStdString();
    }
    // The server lets in a program with its cookie: what was refused was the authority, not the server.
    QProcess allowed;
    QProcessEnvironment environment = plainSessionEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display);
    environment.insert(QStringLiteral("XAUTHORITY"), clientAuthority);
    allowed.setProcessEnvironment(environment);
    allowed.start(QStringLiteral("xdpyinfo"), {});
    ASSERT_TRUE(allowed.waitForFinished(tessarine::testing::kEventBoundMs));
    EXPECT_EQ(allowed.exitCode(), 0) << allowed.readAllStandardError().toStdString();
    server.terminate();
    if (!server.waitForFinished(tessarine::testing::kEventBoundMs))
        server.kill();
}

} // namespace
