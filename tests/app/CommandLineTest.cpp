#include "support/PlainSessionEnvironment.h"
#include "support/TempHome.h"

#include <QProcess>

#include <gtest/gtest.h>

namespace {

constexpr int kSessionTimeoutMs = 20000;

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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        QProcess program;
        program.setProcessEnvironment(plainSessionEnvironment());
        program.start(QStringLiteral(TESSARINE_PROGRAM), c.arguments);
        ASSERT_TRUE(program.waitForFinished(kSessionTimeoutMs));
        const QByteArray out = program.readAllStandardOutput();
        const QByteArray err = program.readAllStandardError();
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << err.toStdString();
        EXPECT_EQ(program.exitCode(), c.exitCode) << err.toStdString();
        EXPECT_TRUE(out.contains(c.stdoutHas)) << out.toStdString();
        EXPECT_TRUE(err.contains(c.stderrHas)) << err.toStdString();
    }
}

} // namespace
