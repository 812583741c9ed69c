#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>

#include <functional>

namespace tessarine::app {

// Which Qt platform the program starts on. The strip docks, hides and watches the active window through
// X11; under a Wayland session Qt would pick Wayland, where none of that is possible, so the program
// asks for XWayland's X11 whenever it is there and the user has not chosen a platform.
struct SessionPlatformChoice {
    enum class Outcome {
        keep,        // leave Qt's own choice (an X11 session, or a platform the user chose)
        useX11,      // a Wayland session with X11 reachable: start on xcb
        waylandOnly, // a Wayland session without X11: start there, and say what will not work
        noDisplay,   // nothing to show windows on
        x11Silent,   // an X11 session whose DISPLAY no X server answers on
    };
    Outcome outcome = Outcome::keep;
    // Set for useX11: the value for QT_QPA_PLATFORM.
    QByteArray platform;
};

// `platformArgumentGiven` is true when the command line holds Qt's -platform option.
// `x11Reachable` is asked about the DISPLAY Qt would connect to, unless the user chose the platform.
SessionPlatformChoice chooseSessionPlatform(const QProcessEnvironment& environment, bool platformArgumentGiven,
                                            const std::function<bool(const QByteArray& display)>& x11Reachable);

// True when an X server answers on `display` (connects and reads the server's greeting).
bool x11DisplayAnswers(const QByteArray& display);

// The line said in the log on a Wayland session without X11: what will not work, and the advice.
QString waylandLimitsNotice();
// The same, short enough for the strip's one-line message to show it whole, advice included.
QString waylandLimitsStripNotice();

// True when the running GUI is a native Wayland one.
bool runningOnWayland(const QString& platformName);

} // namespace tessarine::app
