#include "support/PlainSessionEnvironment.h"
#include "support/ProgramUnderTest.h"
#include "support/TempHome.h"
#include "support/WaitUntil.h"

#include <QProcess>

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

} // namespace
