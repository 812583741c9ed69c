#include "app/SessionPlatform.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

namespace tessarine::app {

namespace {

// The platform Qt would start on when told one: the first of QT_QPA_PLATFORM's list, without the
// options after a colon ("xcb:..."), or -platform's value, which wins.
QByteArray chosenPlatform(const QProcessEnvironment& environment, const QByteArray& platformArgument)
{
    const QByteArray chosen = platformArgument.isEmpty()
                                  ? environment.value(QStringLiteral("QT_QPA_PLATFORM")).toLocal8Bit()
                                  : platformArgument;
    return chosen.split(';').constFirst().split(':').constFirst().trimmed();
}

// Every platform of QT_QPA_PLATFORM's list in order, or -platform's value alone.
QList<QByteArray> chosenPlatforms(const QProcessEnvironment& environment, const QByteArray& platformArgument)
{
    const QByteArray chosen = platformArgument.isEmpty()
                                  ? environment.value(QStringLiteral("QT_QPA_PLATFORM")).toLocal8Bit()
                                  : platformArgument;
    QList<QByteArray> platforms;
    for (const QByteArray& entry : chosen.split(';')) {
        const QByteArray platform = entry.split(':').constFirst().trimmed();
        if (!platform.isEmpty())
            platforms.append(platform);
    }
    return platforms;
}

SessionPlatformChoice fromAnswer(const QByteArray& display, const X11Answer& answer)
{
    using Outcome = SessionPlatformChoice::Outcome;
    switch (answer.state) {
    case X11Answer::State::answers:
        return {Outcome::keep, {}, {}, {}};
    case X11Answer::State::refused:
        return {Outcome::x11Refused, {}, display, answer.reason};
    case X11Answer::State::silent:
        break;
    }
    return {Outcome::x11Silent, {}, display, {}};
}

} // namespace

SessionPlatformChoice chooseSessionPlatform(const QProcessEnvironment& environment, const QByteArray& platformArgument,
                                            const QByteArray& displayArgument,
                                            const std::function<X11Answer(const QByteArray& display)>& probe,
                                            const std::function<bool(const QProcessEnvironment&)>& waylandProbe)
{
    using Outcome = SessionPlatformChoice::Outcome;
    const QByteArray display =
        displayArgument.isEmpty() ? environment.value(QStringLiteral("DISPLAY")).toLocal8Bit() : displayArgument;
    const QByteArray waylandName =
        environment.value(QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("wayland-0")).toLocal8Bit();
    const SessionPlatformChoice waylandSilent{Outcome::waylandSilent, {}, waylandName, {}};
    // Qt's X11 connection aborts the process when nothing answers or the server refuses it; the start
    // says so instead, also when the user chose X11.
    const QByteArray chosen = chosenPlatform(environment, platformArgument);
    if (chosen == "xcb") {
        if (display.isEmpty())
            return {Outcome::noDisplay, {}, {}, {}};
        return fromAnswer(display, probe(display));
    }
    if (!chosen.isEmpty()) {
        // Wayland, or a list of Wayland and X11, is tried one after the other as the toolkit does; where
        // none of them answers, the toolkit would abort.
        const QList<QByteArray> platforms = chosenPlatforms(environment, platformArgument);
        const bool onlyDisplays = std::all_of(platforms.cbegin(), platforms.cend(), [](const QByteArray& platform) {
            return platform == "xcb" || platform.startsWith("wayland");
        });
        if (!onlyDisplays)
            return {Outcome::keep, {}, {}, {}};
        std::optional<SessionPlatformChoice> firstFailure;
        for (const QByteArray& platform : platforms) {
            if (platform.startsWith("wayland")) {
                if (waylandProbe(environment))
                    return {Outcome::keep, {}, {}, {}};
                firstFailure = firstFailure.value_or(waylandSilent);
                continue;
            }
            const SessionPlatformChoice x11 = display.isEmpty() ? SessionPlatformChoice{Outcome::noDisplay, {}, {}, {}}
                                                                : fromAnswer(display, probe(display));
            if (x11.outcome == Outcome::keep)
                return x11;
            firstFailure = firstFailure.value_or(x11);
        }
        return firstFailure.value_or(SessionPlatformChoice{Outcome::keep, {}, {}, {}});
    }

    const bool waylandDisplay = !environment.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty();
    const bool waylandSession =
        waylandDisplay
        || environment.value(QStringLiteral("XDG_SESSION_TYPE")).compare(QLatin1String("wayland"), Qt::CaseInsensitive)
               == 0;
    if (!waylandSession && display.isEmpty())
        return {Outcome::noDisplay, {}, {}, {}};
    if (!waylandSession)
        return fromAnswer(display, probe(display));
    if (!display.isEmpty() && probe(display).state == X11Answer::State::answers)
        return {Outcome::useX11, QByteArrayLiteral("xcb"), {}, {}};
    // A session that calls itself Wayland but offers no compositor socket has nothing to show on; one
    // whose compositor has gone neither.
    if (!waylandDisplay)
        return {Outcome::noDisplay, {}, {}, {}};
    return waylandProbe(environment) ? SessionPlatformChoice{Outcome::waylandOnly, {}, {}, {}} : waylandSilent;
}

bool probeWaylandDisplay(const QProcessEnvironment& environment)
{
    const QString name = environment.value(QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("wayland-0"));
    const QString path =
        name.startsWith(u'/') ? name : environment.value(QStringLiteral("XDG_RUNTIME_DIR")) + u'/' + name;
    const QByteArray encoded = QFile::encodeName(path);
    sockaddr_un address{};
    if (encoded.isEmpty() || size_t(encoded.size()) >= sizeof address.sun_path || !path.startsWith(u'/'))
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, encoded.constData(), size_t(encoded.size()));
    // Not blocking: a compositor too busy to take the connection at once is still there.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return false;
    const bool answers = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0
                         || errno == EAGAIN || errno == EINPROGRESS;
    ::close(fd);
    return answers;
}

X11Answer probeX11Display(const QByteArray& display)
{
    // The X library prints a refusing server's reason on the standard error itself; it is caught
    // here and said in the program's own line instead. Nothing else runs yet to write there.
    int caught[2] = {-1, -1};
    const int kept = ::dup(STDERR_FILENO);
    const bool catching = kept >= 0 && ::pipe2(caught, O_CLOEXEC | O_NONBLOCK) == 0;
    if (catching)
        ::dup2(caught[1], STDERR_FILENO);
    int screen = 0;
    xcb_connection_t* connection = xcb_connect(display.constData(), &screen);
    const bool answers = connection && xcb_connection_has_error(connection) == 0;
    if (connection)
        xcb_disconnect(connection);
    QByteArray said;
    if (catching) {
        ::dup2(kept, STDERR_FILENO);
        ::close(caught[1]);
        char buffer[1024];
        ssize_t read = 0;
        // A server's reason is at most 255 bytes; anything past a few lines is not its reason.
        while (said.size() < 4096 && (read = ::read(caught[0], buffer, sizeof buffer)) > 0)
            said.append(buffer, read);
        ::close(caught[0]);
    }
    if (kept >= 0)
        ::close(kept);
    if (answers)
        return {X11Answer::State::answers, {}};
    // Only a server that answered has words to give.
    const QString reason = QString::fromLocal8Bit(said).simplified();
    if (!reason.isEmpty())
        return {X11Answer::State::refused, reason};
    return {X11Answer::State::silent, {}};
}

QString displayFailureLine(const SessionPlatformChoice& choice)
{
    using Outcome = SessionPlatformChoice::Outcome;
    const QString display = QString::fromLocal8Bit(choice.display);
    switch (choice.outcome) {
    case Outcome::noDisplay:
        return QStringLiteral("Tessarine needs a graphical session: no X11 or Wayland display was found.");
    case Outcome::x11Silent:
        return QStringLiteral("Tessarine cannot open its display %1: no X server answers there. Tessarine ends.")
            .arg(display);
    case Outcome::x11Refused:
        return QStringLiteral("Tessarine cannot open its display %1: the X server there refused the connection (%2). "
                              "Tessarine ends.")
            .arg(display, choice.reason.isEmpty() ? QStringLiteral("it gave no reason") : choice.reason);
    case Outcome::waylandSilent:
        return QStringLiteral("Tessarine cannot open its display %1: no Wayland compositor answers there. "
                              "Tessarine ends.")
            .arg(display);
    case Outcome::keep:
    case Outcome::useX11:
    case Outcome::waylandOnly:
        break;
    }
    return {};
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
