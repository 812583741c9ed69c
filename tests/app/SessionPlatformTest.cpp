/*
 * Checks how the program picks a windowing platform at startup and how it reports a session it
 * cannot draw in. The first test drives the decision from a table, with lambdas standing in for
 * the X11 and Wayland probes, so no row depends on the machine's own displays. The failure line is
 * then built from the returned choice and must name the display concerned. The second test runs
 * the real probes against displays nobody serves and a local socket it opens and closes itself.
 * The last one measures the Wayland notice against the strip's width.
 */
#include "app/SessionPlatform.h"
#include "strip/NotificationCapsule.h"
#include "support/TempHome.h"

#include <QLocalServer>

#include <gtest/gtest.h>

namespace {

using tessarine::app::chooseSessionPlatform;
using tessarine::app::X11Answer;
using Outcome = tessarine::app::SessionPlatformChoice::Outcome;

// With no choice by the user, an answering X11 display gives useX11 in a Wayland session and keep
// in an X11 one. If X11 fails in a Wayland session, the compositor decides between waylandOnly and
// waylandSilent. An answering X11 display outranks a dead compositor: DISPLAY=:1 with
// WAYLAND_DISPLAY=wayland-0 and compositor false still gives useX11.
TEST(SessionPlatform, WaylandSessionsUseXWaylandUnlessTheUserChose)
{
    using State = X11Answer::State;
    // Rows are filled by position, so one that sets compositor must first spell out
    // displayArgument, which is why several end in "{}, false".
    struct Case {
        const char* name;
        // NAME=value strings, and the whole environment the row sees: nothing is inherited from
        // the process running the tests.
        QStringList environment;
        // Empty means that no platform was named on the command line.
        QByteArray platformArgument;
        // The answer given for whichever display is asked about. It has no effect when none is
        // asked: "Wayland without XWayland" says answers, yet expects waylandOnly because no
        // display is named.
        State x11;
        Outcome outcome;
        // Stands in for DISPLAY when the environment lacks it, as in the row with ":7".
        QByteArray displayArgument = {};
        // Whether a Wayland compositor answers on the session's socket.
        bool compositor = true;
    } cases[] = {
        {"X11 session", {"DISPLAY=:0", "XDG_SESSION_TYPE=x11"}, {}, State::answers, Outcome::keep},
        {"X11 session whose server is gone",
         {"DISPLAY=:9", "XDG_SESSION_TYPE=x11"},
         {},
         State::silent,
         Outcome::x11Silent},
        {"DISPLAY alone, nobody serving it", {"DISPLAY=:9"}, {}, State::silent, Outcome::x11Silent},
        {"X11 session whose server refuses the program", {"DISPLAY=:0"}, {}, State::refused, Outcome::x11Refused},
        {"dead DISPLAY but the user chose offscreen",
         {"DISPLAY=:9", "QT_QPA_PLATFORM=offscreen"},
         {},
         State::silent,
         Outcome::keep},
        // X11 chosen by the user is still the toolkit's X11 connection, which aborts where nobody answers.
        {"dead DISPLAY with X11 chosen", {"DISPLAY=:9", "QT_QPA_PLATFORM=xcb"}, {}, State::silent, Outcome::x11Silent},
        {"refusing DISPLAY with X11 chosen",
         {"DISPLAY=:0", "QT_QPA_PLATFORM=xcb"},
         {},
         State::refused,
         Outcome::x11Refused},
        {"X11 chosen with its options",
         {"DISPLAY=:9", "QT_QPA_PLATFORM=xcb:nograb"},
         {},
         State::silent,
         Outcome::x11Silent},
        {"X11 chosen first of a list",
         {"DISPLAY=:9", "QT_QPA_PLATFORM=xcb;wayland"},
         {},
         State::silent,
         Outcome::x11Silent},
        {"X11 chosen on the command line", {"DISPLAY=:9"}, "xcb", State::silent, Outcome::x11Silent},
        {"X11 chosen and answering", {"DISPLAY=:0", "QT_QPA_PLATFORM=xcb"}, {}, State::answers, Outcome::keep},
        {"X11 chosen without any display", {"QT_QPA_PLATFORM=xcb"}, {}, State::answers, Outcome::noDisplay},
        {"a display named on the command line is the one asked",
         {"QT_QPA_PLATFORM=xcb"},
         {},
         State::silent,
         Outcome::x11Silent,
         ":7"},
        {"GNOME on Wayland with XWayland",
         {"DISPLAY=:0", "WAYLAND_DISPLAY=wayland-0", "XDG_SESSION_TYPE=wayland"},
         {},
         State::answers,
         Outcome::useX11},
        {"session type in capitals",
         {"DISPLAY=:1", "WAYLAND_DISPLAY=wayland-0", "XDG_SESSION_TYPE=Wayland"},
         {},
         State::answers,
         Outcome::useX11},
        {"compositor socket without a session type",
         {"DISPLAY=:1", "WAYLAND_DISPLAY=wayland-1"},
         {},
         State::answers,
         Outcome::useX11},
        {"XWayland named but not answering",
         {"DISPLAY=:9", "WAYLAND_DISPLAY=wayland-0", "XDG_SESSION_TYPE=wayland"},
         {},
         State::silent,
         Outcome::waylandOnly},
        {"XWayland refusing the program",
         {"DISPLAY=:9", "WAYLAND_DISPLAY=wayland-0", "XDG_SESSION_TYPE=wayland"},
         {},
         State::refused,
         Outcome::waylandOnly},
        {"Wayland without XWayland",
         {"WAYLAND_DISPLAY=wayland-0", "XDG_SESSION_TYPE=wayland"},
         {},
         State::answers,
         Outcome::waylandOnly},
        {"user chose Wayland in the environment",
         {"DISPLAY=:0", "WAYLAND_DISPLAY=wayland-0", "QT_QPA_PLATFORM=wayland"},
         {},
         State::answers,
         Outcome::keep},
        {"user chose Wayland on the command line",
         {"DISPLAY=:0", "WAYLAND_DISPLAY=wayland-0"},
         "wayland",
         State::answers,
         Outcome::keep},
        {"user chose offscreen without any display", {"QT_QPA_PLATFORM=offscreen"}, {}, State::silent, Outcome::keep},
        {"empty platform variable is no choice",
         {"DISPLAY=:0", "WAYLAND_DISPLAY=wayland-0", "QT_QPA_PLATFORM="},
         {},
         State::answers,
         Outcome::useX11},
        // A compositor that has gone (the session ended under a terminal): one line, never the toolkit's
        // abort, whether the program chose or the user did.
        {"compositor gone and no DISPLAY",
         {"WAYLAND_DISPLAY=wayland-0"},
         {},
         State::silent,
         Outcome::waylandSilent,
         {},
         false},
        {"compositor gone and XWayland with it",
         {"DISPLAY=:9", "WAYLAND_DISPLAY=wayland-0", "XDG_SESSION_TYPE=wayland"},
         {},
         State::silent,
         Outcome::waylandSilent,
         {},
         false},
        {"compositor gone, XWayland still answering",
         {"DISPLAY=:1", "WAYLAND_DISPLAY=wayland-0"},
         {},
         State::answers,
         Outcome::useX11,
         {},
         false},
        {"user chose Wayland, compositor gone",
         {"WAYLAND_DISPLAY=wayland-0", "QT_QPA_PLATFORM=wayland"},
         {},
         State::silent,
         Outcome::waylandSilent,
         {},
         false},
        {"user chose Wayland then X11, both gone",
         {"DISPLAY=:9", "QT_QPA_PLATFORM=wayland;xcb"},
         {},
         State::silent,
         Outcome::waylandSilent,
         {},
         false},
        {"user chose Wayland then X11, only X11 answering",
         {"DISPLAY=:0", "QT_QPA_PLATFORM=wayland;xcb"},
         {},
         State::answers,
         Outcome::keep,
         {},
         false},
        {"user chose Wayland then X11 without a DISPLAY, compositor gone",
         {"QT_QPA_PLATFORM=wayland;xcb"},
         {},
         State::silent,
         Outcome::waylandSilent,
         {},
         false},
        {"user chose Wayland then offscreen",
         {"QT_QPA_PLATFORM=wayland;offscreen"},
         {},
         State::silent,
         Outcome::keep,
         {},
         false},
        {"a tty", {"TERM=linux"}, {}, State::silent, Outcome::noDisplay},
        {"Wayland session type left over in ssh", {"XDG_SESSION_TYPE=wayland"}, {}, State::silent, Outcome::noDisplay},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QProcessEnvironment environment;
        // Only the first '=' splits name from value. "QT_QPA_PLATFORM=" therefore inserts the
        // variable with an empty value, which differs from leaving it out and must still count as
        // no choice.
        for (const QString& assignment : c.environment)
            environment.insert(assignment.section('=', 0, 0), assignment.section('=', 1));
        // Records the displays the X11 probe is called with. It is fresh for every row, so the
        // counts below belong to one call.
        QList<QByteArray> asked;
        const auto choice = chooseSessionPlatform(
            environment, c.platformArgument, c.displayArgument,
            [&](const QByteArray& display) {
                asked.append(display);
                // Only a refusal carries a message, the text an X server sends back; the other
                // states leave it empty.
                return X11Answer{c.x11, c.x11 == State::refused ? QStringLiteral("No protocol specified") : QString()};
            },
            [&](const QProcessEnvironment&) { return c.compositor; });
        EXPECT_EQ(choice.outcome, c.outcome);
        // A platform is named only when the program itself switches to XWayland. Every other
        // outcome must leave it empty, including keep.
        EXPECT_EQ(choice.platform, c.outcome == Outcome::useX11 ? QByteArray("xcb") : QByteArray());
        // The command line wins over the environment here. An unset and an empty variable both end
        // up empty, so such rows skip the check that follows.
        const QByteArray chosen =
            c.platformArgument.isEmpty() ? environment.value("QT_QPA_PLATFORM").toLocal8Bit() : c.platformArgument;
        // A platform other than X11 the user chose is taken as it is, without touching any X11 display,
        // unless the user listed X11 after it.
        if (!chosen.isEmpty() && !chosen.contains("xcb")) {
            EXPECT_TRUE(asked.isEmpty());
        }
        if (c.outcome == Outcome::waylandSilent) {
            const QString line = tessarine::app::displayFailureLine(choice);
            // Two of these rows set no WAYLAND_DISPLAY, for instance the one with only
            // "QT_QPA_PLATFORM=wayland;xcb", so the line must fall back to the default socket name
            // wayland-0.
            EXPECT_TRUE(line.contains(QStringLiteral("wayland-0"))) << line.toStdString();
            EXPECT_FALSE(line.contains(u'\n'));
        }
        if (c.outcome == Outcome::x11Silent || c.outcome == Outcome::x11Refused) {
            // Exactly one probe per decision. This has to be an ASSERT because first() on an empty
            // list is invalid; a failure here also ends the test before the remaining rows.
            ASSERT_EQ(asked.size(), 1);
            EXPECT_EQ(choice.display, asked.first());
            const QString line = tessarine::app::displayFailureLine(choice);
            EXPECT_TRUE(line.contains(QString::fromLocal8Bit(asked.first()))) << line.toStdString();
            // Checked in both directions: the word must appear for a refusal and must not appear
            // when the server is merely silent.
            EXPECT_EQ(line.contains(QStringLiteral("refused")), c.outcome == Outcome::x11Refused) << line.toStdString();
            EXPECT_FALSE(line.contains(u'\n'));
        }
    }
    // A display given on the command line comes back in the choice even with an empty environment.
    EXPECT_EQ(chooseSessionPlatform(
                  {}, {}, ":7", [](const QByteArray&) { return X11Answer{}; },
                  [](const QProcessEnvironment&) { return false; })
                  .display,
              ":7");
}

TEST(SessionPlatform, ADisplayNobodyServesDoesNotAnswer)
{
    using State = X11Answer::State;
    // Relies on no X server using so high a display number on the machine running the tests.
    EXPECT_EQ(tessarine::app::probeX11Display(":4093").state, State::silent);
    // A malformed name counts as silent, not as refused.
    EXPECT_EQ(tessarine::app::probeX11Display("not a display").state, State::silent);

    // A Wayland socket left behind by a compositor that has gone, and one that is listened on.
    tessarine::testing::TempHome home;
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.runtimeDir());
    // Nothing in this test listens under this name.
    environment.insert(QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("wayland-gone"));
    EXPECT_FALSE(tessarine::app::probeWaylandDisplay(environment));
    // Declared after the temporary home, so it is destroyed first, while the directory holding its
    // socket still exists.
    QLocalServer compositor;
    ASSERT_TRUE(compositor.listen(home.runtimeDir() + QStringLiteral("/wayland-here")));
    environment.insert(QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("wayland-here"));
    EXPECT_TRUE(tessarine::app::probeWaylandDisplay(environment));
    // Now WAYLAND_DISPLAY holds an absolute path, which the probe must use as it stands instead of
    // appending it to XDG_RUNTIME_DIR.
    environment.insert(QStringLiteral("WAYLAND_DISPLAY"), compositor.fullServerName());
    EXPECT_TRUE(tessarine::app::probeWaylandDisplay(environment)) << "a socket named by its path";
    compositor.close();
    // Same path as the successful check above, so only the closed server can account for the
    // different answer.
    EXPECT_FALSE(tessarine::app::probeWaylandDisplay(environment));
}

} // namespace

namespace {

// The strip's message is one line at most 420 points wide at scale 1 (the width it has on any screen
// from 1024 points up), shrunk before it is cut: the Wayland notice shows whole there, advice and all.
TEST(SessionPlatform, TheWaylandNoticeOnTheStripShowsWholeWithItsAdvice)
{
    const QString notice = tessarine::app::waylandLimitsStripNotice();
    // The match is case-sensitive: the strip's wording has a small "enable", the log's a capital
    // one, so changing either text can fail its own check.
    EXPECT_TRUE(notice.contains(QStringLiteral("enable XWayland"))) << notice.toStdString();
    tessarine::strip::NotificationCapsule capsule(notice, true, 26);
    // Equality with the full notice proves nothing was cut; the text may still have been shrunk to
    // fit.
    EXPECT_EQ(capsule.fitText(420).text, notice);
    // The log's line is the long one; it starts as the strip's does not need to.
    EXPECT_TRUE(tessarine::app::waylandLimitsNotice().contains(QStringLiteral("Enable XWayland")));
}

} // namespace
