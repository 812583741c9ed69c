#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>

#include <functional>

namespace tessarine::app {

// Which Qt platform the program starts on. The strip docks, hides and watches the active window through
// X11; under a Wayland session Qt would pick Wayland, where none of that is possible, so the program
// asks for XWayland's X11 whenever it is there and the user has not chosen a platform.
// What a display says to a program that connects to it.
struct X11Answer {
    enum class State {
        answers, // an X server let the program in
        silent,  // no X server answers there
        refused, // an X server answered and refused the program (no authority, too many clients)
    };
    State state = State::silent;
    // For refused: the server's own words, when it gave some.
    QString reason;
};

struct SessionPlatformChoice {
    enum class Outcome {
        keep,          // leave Qt's own choice (an X11 session, or a platform the user chose)
        useX11,        // a Wayland session with X11 reachable: start on xcb
        waylandOnly,   // a Wayland session without X11: start there, and say what will not work
        noDisplay,     // nothing to show windows on
        x11Silent,     // the X11 display the program would use: no X server answers on it
        x11Refused,    // the X11 display the program would use: its X server refuses the program
        waylandSilent, // the Wayland display the program would use: no compositor answers on it
    };
    Outcome outcome = Outcome::keep;
    // Set for useX11: the value for QT_QPA_PLATFORM.
    QByteArray platform;
    // Set for x11Silent, x11Refused and waylandSilent: the display, and the server's reason for a
    // refusal.
    QByteArray display;
    QString reason;
};

// `platformArgument` and `displayArgument` are the values of Qt's -platform and -display options on
// the command line (empty when not given). `probe` is asked about the X11 display the program would
// connect to: DISPLAY (or -display) on an X11 session or under a chosen xcb platform; a Wayland session
// asks it about XWayland. `waylandProbe` is asked whether the session's Wayland compositor answers.
// Platforms the user chose among Wayland and xcb are tried as the toolkit would, and a start none of
// them can make is said; any other platform the user chose is taken as it is.
SessionPlatformChoice chooseSessionPlatform(const QProcessEnvironment& environment, const QByteArray& platformArgument,
                                            const QByteArray& displayArgument,
                                            const std::function<X11Answer(const QByteArray& display)>& probe,
                                            const std::function<bool(const QProcessEnvironment&)>& waylandProbe);

// Connects to `display` and reads the server's greeting; nothing of the attempt is printed.
X11Answer probeX11Display(const QByteArray& display);

// Whether a compositor listens on the session's Wayland socket: WAYLAND_DISPLAY (wayland-0 when unset),
// in XDG_RUNTIME_DIR unless it is a path.
bool probeWaylandDisplay(const QProcessEnvironment& environment);

// The one line said when the program cannot start on its display; empty for the outcomes it can.
QString displayFailureLine(const SessionPlatformChoice& choice);

// The line said in the log on a Wayland session without X11: what will not work, and the advice.
QString waylandLimitsNotice();
// The same, short enough for the strip's one-line message to show it whole, advice included.
QString waylandLimitsStripNotice();

// True when the running GUI is a native Wayland one.
bool runningOnWayland(const QString& platformName);

} // namespace tessarine::app
