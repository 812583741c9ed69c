#include "app/SessionPlatform.h"
#include "strip/NotificationCapsule.h"

#include <gtest/gtest.h>

namespace {

using tessarine::app::chooseSessionPlatform;
using Outcome = tessarine::app::SessionPlatformChoice::Outcome;

TEST(SessionPlatform, WaylandSessionsUseXWaylandUnlessTheUserChose)
{
    struct Case {
        const char* name;
        QStringList environment;
        bool platformArgument;
        bool x11Answers;
        Outcome outcome;
    } cases[] = {
        {"X11 session", {"DISPLAY=:0", "XDG_SESSION_TYPE=x11"}, false, true, Outcome::keep},
        {"X11 session whose server is gone", {"DISPLAY=:9", "XDG_SESSION_TYPE=x11"}, false, false, Outcome::x11Silent},
        {"DISPLAY alone, nobody serving it", {"DISPLAY=:9"}, false, false, Outcome::x11Silent},
        {"dead DISPLAY but the user chose offscreen",
         {"DISPLAY=:9", "QT_QPA_PLATFORM=offscreen"},
         false,
         false,
         Outcome::keep},
        {"GNOME on Wayland with XWayland",
         {"DISPLAY=:0", "WAYLAND_DISPLAY=wayland-0", "XDG_SESSION_TYPE=wayland"},
         false,
         true,
         Outcome::useX11},
        {"session type in capitals",
         {"DISPLAY=:1", "WAYLAND_DISPLAY=wayland-0", "XDG_SESSION_TYPE=Wayland"},
         false,
         true,
         Outcome::useX11},
        {"compositor socket without a session type",
         {"DISPLAY=:1", "WAYLAND_DISPLAY=wayland-1"},
         false,
         true,
         Outcome::useX11},
        {"XWayland named but not answering",
         {"DISPLAY=:9", "WAYLAND_DISPLAY=wayland-0", "XDG_SESSION_TYPE=wayland"},
         false,
         false,
         Outcome::waylandOnly},
        {"Wayland without XWayland",
         {"WAYLAND_DISPLAY=wayland-0", "XDG_SESSION_TYPE=wayland"},
         false,
         true,
         Outcome::waylandOnly},
        {"user chose Wayland in the environment",
         {"DISPLAY=:0", "WAYLAND_DISPLAY=wayland-0", "QT_QPA_PLATFORM=wayland"},
         false,
         true,
         Outcome::keep},
        {"user chose on the command line", {"DISPLAY=:0", "WAYLAND_DISPLAY=wayland-0"}, true, true, Outcome::keep},
        {"user chose offscreen without any display", {"QT_QPA_PLATFORM=offscreen"}, false, false, Outcome::keep},
        {"empty platform variable is no choice",
         {"DISPLAY=:0", "WAYLAND_DISPLAY=wayland-0", "QT_QPA_PLATFORM="},
         false,
         true,
         Outcome::useX11},
        {"a tty", {"TERM=linux"}, false, false, Outcome::noDisplay},
        {"Wayland session type left over in ssh", {"XDG_SESSION_TYPE=wayland"}, false, false, Outcome::noDisplay},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QProcessEnvironment environment;
        for (const QString& assignment : c.environment)
            environment.insert(assignment.section('=', 0, 0), assignment.section('=', 1));
        QList<QByteArray> asked;
        const auto choice = chooseSessionPlatform(environment, c.platformArgument, [&](const QByteArray& display) {
            asked.append(display);
            return c.x11Answers;
        });
        EXPECT_EQ(choice.outcome, c.outcome);
        EXPECT_EQ(choice.platform, c.outcome == Outcome::useX11 ? QByteArray("xcb") : QByteArray());
        // A platform the user chose is taken as it is, without touching any display.
        if (c.platformArgument || !environment.value("QT_QPA_PLATFORM").isEmpty()) {
            EXPECT_TRUE(asked.isEmpty());
        }
    }
}

TEST(SessionPlatform, ADisplayNobodyServesDoesNotAnswer)
{
    EXPECT_FALSE(tessarine::app::x11DisplayAnswers(":4093"));
    EXPECT_FALSE(tessarine::app::x11DisplayAnswers("not a display"));
}

} // namespace

namespace {

// The strip's message is one line at most 420 points wide at scale 1 (the width it has on any screen
// from 1024 points up), shrunk before it is cut: the Wayland notice shows whole there, advice and all.
TEST(SessionPlatform, TheWaylandNoticeOnTheStripShowsWholeWithItsAdvice)
{
    const QString notice = tessarine::app::waylandLimitsStripNotice();
    EXPECT_TRUE(notice.contains(QStringLiteral("enable XWayland"))) << notice.toStdString();
    tessarine::strip::NotificationCapsule capsule(notice, true, 26);
    EXPECT_EQ(capsule.fitText(420).text, notice);
    // The log's line is the long one; it starts as the strip's does not need to.
    EXPECT_TRUE(tessarine::app::waylandLimitsNotice().contains(QStringLiteral("Enable XWayland")));
}

} // namespace
