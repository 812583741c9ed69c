#include "app/SessionPlatform.h"

#include <xcb/xcb.h>

namespace tessarine::app {

SessionPlatformChoice chooseSessionPlatform(const QProcessEnvironment& environment, bool platformArgumentGiven,
                                            const std::function<bool(const QByteArray& display)>& x11Reachable)
{
    using Outcome = SessionPlatformChoice::Outcome;
    if (platformArgumentGiven || !environment.value(QStringLiteral("QT_QPA_PLATFORM")).isEmpty())
        return {Outcome::keep, {}};

    const QByteArray display = environment.value(QStringLiteral("DISPLAY")).toLocal8Bit();
    const bool waylandDisplay = !environment.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty();
    const bool waylandSession =
        waylandDisplay
        || environment.value(QStringLiteral("XDG_SESSION_TYPE")).compare(QLatin1String("wayland"), Qt::CaseInsensitive)
               == 0;
    // Qt's X11 connection aborts the process when nothing answers; the start says so instead.
    if (!waylandSession && display.isEmpty())
        return {Outcome::noDisplay, {}};
    if (!waylandSession)
        return {x11Reachable(display) ? Outcome::keep : Outcome::x11Silent, {}};
    if (!display.isEmpty() && x11Reachable(display))
        return {Outcome::useX11, QByteArrayLiteral("xcb")};
    // A session that calls itself Wayland but offers no compositor socket has nothing to show on.
    return {waylandDisplay ? Outcome::waylandOnly : Outcome::noDisplay, {}};
}

bool x11DisplayAnswers(const QByteArray& display)
{
    int screen = 0;
    xcb_connection_t* connection = xcb_connect(display.constData(), &screen);
    const bool answers = connection && xcb_connection_has_error(connection) == 0;
    if (connection)
        xcb_disconnect(connection);
    return answers;
}

QString waylandLimitsNotice()
{
    return QStringLiteral(
        "Running on Wayland without X11 (XWayland): the strip cannot dock at a screen edge, hide itself or "
        "make way for full-screen windows, and the Control-Space hot key does not work. Enable XWayland or "
        "start an X11 session for the full strip.");
}

QString waylandLimitsStripNotice()
{
    return QStringLiteral("Without XWayland the strip cannot dock, hide or use Control-Space: enable XWayland");
}

bool runningOnWayland(const QString& platformName)
{
    return platformName.startsWith(QLatin1String("wayland"));
}

} // namespace tessarine::app
