/*
 * Attaches to a running X display or brings up a private one, and reads window properties back
 * over its own xcb connection. A private start goes in steps, each waiting for the one before: the
 * server reports its display number, the connection opens, the window manager claims the display
 * and then answers from its event loop. Queries ask the server anew at each call and turn a failed
 * reply into an empty value, so a window that vanished is an ordinary answer. Programs started for
 * a display get it through environment(), and waits on the display keep Qt's event loop running.
 */
#include "support/X11Session.h"

#include "support/OutsidePrograms.h"
#include "support/WaitUntil.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

#include <xcb/xcb_icccm.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace tessarine::testing {

namespace {

// Bounds each wait of a start separately, so a start that is slow at several steps may take longer
// than this in all.
constexpr int kStartTimeoutMs = kEventBoundMs;

// Reads the display number Xvfb writes to its -displayfd descriptor once it accepts connections.
QByteArray readDisplayNumber(int fd, int timeoutMs)
{
    QByteArray number;
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        pollfd pfd{fd, POLLIN, 0};
        // At least 1 ms, as the deadline can pass between the loop's check and this call. A
        // timeout or an interrupted poll goes back to the loop condition, which decides whether to
        // go on.
        const int ready = ::poll(&pfd, 1, static_cast<int>(std::max<qint64>(1, deadline.remainingTime())));
        if (ready <= 0)
            continue;
        char buffer[16];
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        // Zero is end of file: no process holds the write end any more, so no number can come and
        // waiting longer is useless.
        if (got <= 0)
            break;
        number.append(buffer, got);
        // The number may arrive in pieces, and only the line feed shows that it is whole: "1"
        // followed by "07\n" is display 107, not display 1.
        if (number.contains('\n'))
            return number.trimmed();
    }
    return {};
}

} // namespace

X11Session::~X11Session()
{
    // Closes this side's connection while the server still runs. The server comes last in the list
    // below, so the compositor and the window manager do not lose their display first. A session
    // from current() holds no processes, so its server is left running.
    m_x.reset();
    for (auto* process : {m_compositor.get(), m_windowManager.get(), m_server.get()}) {
        if (process)
            endProgram(*process);
    }
}

X11Session* X11Session::current()
{
    static std::unique_ptr<X11Session> session;
    // Only success is kept: after a null answer the next call tries again, while a session once
    // made stays the answer even if DISPLAY changes later.
    if (!session) {
        const QByteArray display = qgetenv("DISPLAY");
        if (display.isEmpty())
            return nullptr;
        auto x = platform::X11Connection::open(display);
        if (!x)
            return nullptr;
        session.reset(new X11Session());
        session->m_display = display;
        session->m_x = std::move(x);
    }
    return session.get();
}

std::unique_ptr<X11Session> X11Session::start(QString* error, const QString& screen)
{
    // A failure after the session exists returns an empty pointer and destroys the session, whose
    // destructor deals with the programs started so far; only the pipe's ends must be closed by
    // hand.
    auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return std::unique_ptr<X11Session>();
    };
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        return fail(QStringLiteral("pipe failed"));

    std::unique_ptr<X11Session> session(new X11Session());
    session->m_server = std::make_unique<QProcess>();
    session->m_server->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    session->m_server->setStandardOutputFile(QProcess::nullDevice());
    const int writeEnd = pipeFds[1];
    // Xvfb chooses a free display number and reports it on descriptor 3, so parallel tests never race
    // for the same number.
    session->m_server->setChildProcessModifier([writeEnd] { ::dup2(writeEnd, 3); });
    session->m_server->start(QStringLiteral("Xvfb"),
                             {QStringLiteral("-displayfd"), QStringLiteral("3"), QStringLiteral("-screen"),
                              QStringLiteral("0"), screen, QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    ::close(writeEnd);
    if (!session->m_server->waitForStarted(kStartTimeoutMs)) {
        ::close(pipeFds[0]);
        return fail(QStringLiteral("Xvfb could not be started"));
    }
    // This process has closed its write end by now, so a server that dies early shows as end of
    // file here instead of using up the whole timeout.
    const QByteArray number = readDisplayNumber(pipeFds[0], kStartTimeoutMs);
    ::close(pipeFds[0]);
    if (number.isEmpty())
        return fail(QStringLiteral("Xvfb reported no display within %1 ms").arg(kStartTimeoutMs));
    // A reported "107\n" arrives trimmed as "107" and becomes the display name ":107".
    session->m_display = ':' + number;
    session->m_x = platform::X11Connection::open(session->m_display);
    if (!session->m_x)
        return fail(QStringLiteral("cannot connect to %1").arg(QString::fromLatin1(session->m_display)));

    session->m_windowManager = std::make_unique<QProcess>();
    session->m_windowManager->setProcessEnvironment(session->environment());
    session->m_windowManager->setStandardOutputFile(QProcess::nullDevice());
    session->m_windowManager->setStandardErrorFile(QProcess::nullDevice());
    session->m_windowManager->start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    X11Session* raw = session.get();
    // A bare server has no such property on its root window, so the reply fails until a window
    // manager sets it. That shows the display is claimed, not that windows are handled yet, which
    // is why waitForWindowManagerLoop() follows.
    const bool managed = waitUntil(
        [raw] {
            xcb_window_t check = XCB_NONE;
            auto* ewmh = raw->m_x->ewmh();
            return xcb_ewmh_get_supporting_wm_check_reply(
                       ewmh, xcb_ewmh_get_supporting_wm_check(ewmh, raw->m_x->root()), &check, nullptr)
                   && check != XCB_NONE;
        },
        kStartTimeoutMs);
    if (!managed || !raw->waitForWindowManagerLoop())
        return fail(QStringLiteral("openbox did not take over the display"));
    return session;
}

bool X11Session::waitForWindowManagerLoop()
{
    // openbox claims the display early in its start, and drops what reaches it before its event loop
    // runs: a window mapped then is never managed. A change of the number of desktops there and back
    // is answered only from the loop and shows nothing on screen; a request that was dropped is sent
    // again.
    auto* ewmh = m_x->ewmh();
    const auto desktops = [ewmh]() -> std::optional<uint32_t> {
        uint32_t count = 0;
        if (xcb_ewmh_get_number_of_desktops_reply(ewmh, xcb_ewmh_get_number_of_desktops(ewmh, 0), &count, nullptr))
            return count;
        return std::nullopt;
    };
    std::optional<uint32_t> initial;
    // The count itself may not be published yet; without it there would be no value to go back to.
    if (!waitUntil([&] { return (initial = desktops()).has_value(); }, kStartTimeoutMs))
        return false;
    // Starting from 1 desktop this asks for 2 and then for 1. Each request differs from the
    // current count, so its effect can be seen, and the display ends as it began.
    for (const uint32_t count : {*initial + 1, *initial}) {
        // A default-constructed deadline has already expired, so the first check sends the request
        // at once; later checks send it again only after 500 ms.
        QDeadlineTimer resend;
        const bool changed = waitUntil(
            [&] {
                if (resend.hasExpired()) {
                    // The request names the root window, as EWMH asks: openbox reads a
                    // root message only from there, and the helper library's request names none.
                    xcb_client_message_event_t request{};
                    request.response_type = XCB_CLIENT_MESSAGE;
                    request.format = 32;
                    request.window = m_x->root();
                    request.type = ewmh->_NET_NUMBER_OF_DESKTOPS;
                    request.data.data32[0] = count;
                    // The event mask picks the receiver: a window manager selects substructure
                    // redirection on the root window, so the message reaches it.
                    xcb_send_event(m_x->connection(), 0, m_x->root(),
                                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                                   reinterpret_cast<const char*>(&request));
                    xcb_flush(m_x->connection());
                    resend.setRemainingTime(500);
                }
                // A failed read is an empty optional, which equals no count, so it means "not yet"
                // rather than success.
                return desktops() == count;
            },
            kStartTimeoutMs);
        if (!changed)
            return false;
    }
    return true;
}

QProcessEnvironment X11Session::environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(m_display));
    // A toolkit that finds a Wayland display may prefer it and open its windows there, out of
    // reach of this session.
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    // Without a session bus of its own, a program would start one tied to this display (dbus-launch
    // --autolaunch) that outlives it; an address where nothing listens means no bus, as run-x11 gives.
    if (!env.contains(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")))
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent/no-session-bus"));
    return env;
}

xcb_window_t X11Session::activeWindow()
{
    xcb_window_t window = XCB_NONE;
    auto* ewmh = m_x->ewmh();
    // The window manager keeps this property, so the answer can trail a focus change by a moment;
    // tests should poll it. No active window and a failed read both give XCB_NONE.
    if (!xcb_ewmh_get_active_window_reply(ewmh, xcb_ewmh_get_active_window(ewmh, m_x->screenNumber()), &window,
                                          nullptr))
        return XCB_NONE;
    return window;
}

QList<xcb_window_t> X11Session::clientList()
{
    QList<xcb_window_t> result;
    auto* ewmh = m_x->ewmh();
    xcb_ewmh_get_windows_reply_t reply;
    if (xcb_ewmh_get_client_list_reply(ewmh, xcb_ewmh_get_client_list(ewmh, m_x->screenNumber()), &reply, nullptr)) {
        for (uint32_t i = 0; i < reply.windows_len; ++i)
            result.append(reply.windows[i]);
        // The windows array points into the reply that this frees, so the ids are copied out
        // first. After a failed read the struct was never filled and must not be wiped.
        xcb_ewmh_get_windows_reply_wipe(&reply);
    }
    return result;
}

namespace {
// Both atom-list properties share one reply type; only the request and its reply reader differ.
template <typename Request, typename ReadReply>
QList<xcb_atom_t> atomList(xcb_ewmh_connection_t* ewmh, Request cookie, ReadReply readReply)
{
    QList<xcb_atom_t> result;
    xcb_ewmh_get_atoms_reply_t reply;
    // A window that is gone or lacks the property gives an empty list, so callers cannot tell the
    // two apart.
    if (readReply(ewmh, cookie, &reply, nullptr)) {
        for (uint32_t i = 0; i < reply.atoms_len; ++i)
            result.append(reply.atoms[i]);
        xcb_ewmh_get_atoms_reply_wipe(&reply);
    }
    return result;
}
} // namespace

QList<xcb_atom_t> X11Session::windowTypes(xcb_window_t window)
{
    auto* ewmh = m_x->ewmh();
    return atomList(ewmh, xcb_ewmh_get_wm_window_type(ewmh, window), xcb_ewmh_get_wm_window_type_reply);
}

QList<xcb_atom_t> X11Session::states(xcb_window_t window)
{
    auto* ewmh = m_x->ewmh();
    return atomList(ewmh, xcb_ewmh_get_wm_state(ewmh, window), xcb_ewmh_get_wm_state_reply);
}

std::optional<uint32_t> X11Session::desktop(xcb_window_t window)
{
    uint32_t value = 0;
    auto* ewmh = m_x->ewmh();
    // Empty is not desktop 0: it means the property could not be read. A window shown on all
    // desktops carries 0xFFFFFFFF here.
    if (!xcb_ewmh_get_wm_desktop_reply(ewmh, xcb_ewmh_get_wm_desktop(ewmh, window), &value, nullptr))
        return std::nullopt;
    return value;
}

std::optional<uint32_t> X11Session::pid(xcb_window_t window)
{
    uint32_t value = 0;
    auto* ewmh = m_x->ewmh();
    // The program that owns the window writes this property itself, so a window whose toolkit does
    // not set it has no pid here.
    if (!xcb_ewmh_get_wm_pid_reply(ewmh, xcb_ewmh_get_wm_pid(ewmh, window), &value, nullptr))
        return std::nullopt;
    return value;
}

std::optional<bool> X11Session::acceptsInput(xcb_window_t window)
{
    xcb_icccm_wm_hints_t hints{};
    auto* c = m_x->connection();
    if (!xcb_icccm_get_wm_hints_reply(c, xcb_icccm_get_wm_hints(c, window), &hints, nullptr))
        return std::nullopt;
    // The input field means something only when its flag is set; without this check an unset field
    // would read as a refusal of input.
    if (!(hints.flags & XCB_ICCCM_WM_HINT_INPUT))
        return std::nullopt;
    return hints.input != 0;
}

std::optional<QRect> X11Session::geometry(xcb_window_t window)
{
    auto* c = m_x->connection();
    auto* geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
    if (!geometry)
        return std::nullopt;
    // The plain geometry is relative to the parent, which under a window manager is usually a
    // frame. Translating the window's own corner (0, 0) gives root coordinates: a client at (1,
    // 20) inside a frame whose content starts at (100, 100) is reported at (101, 120).
    auto* translated =
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, window, m_x->root(), 0, 0), nullptr);
    std::optional<QRect> result;
    if (translated)
        result = QRect(translated->dst_x, translated->dst_y, geometry->width, geometry->height);
    // xcb replies belong to the caller and come from malloc(); free() accepts the null left by a
    // failed translation.
    std::free(translated);
    std::free(geometry);
    return result;
}

xcb_window_t X11Session::clientOfProcess(qint64 processId)
{
    for (xcb_window_t window : clientList()) {
        // An empty pid never equals the number, so windows without one are passed over. With
        // several windows of one process, the first in the list is returned.
        if (pid(window) == static_cast<uint32_t>(processId))
            return window;
    }
    return XCB_NONE;
}

bool X11Session::xdotool(const QStringList& arguments, int timeoutMs) const
{
    return xdotoolOutput(arguments, timeoutMs).has_value();
}

std::optional<QByteArray> X11Session::xdotoolOutput(const QStringList& arguments, int timeoutMs) const
{
    // A search asks about every window of the display in turn, and xdotool ends at the first that is
    // gone by the time it is asked about (a window of a program that just ended, a menu closing), though
    // the window it looks for is there: the search is then made again, as the walk is made again on
    // the next answer of a --sync search.
    const bool searches = arguments.contains(QStringLiteral("search"));
    // One deadline covers all attempts: if the first search used 20 of 60 seconds, the next has 40
    // left.
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        QProcess process;
        process.setProcessEnvironment(environment());
        process.start(QStringLiteral("xdotool"), arguments);
        const bool finished = process.waitForFinished(int(std::max<qint64>(0, deadline.remainingTime())));
        // Also reached when xdotool could not be started, where kill() has nothing to end. The
        // second wait collects the killed process before the QProcess goes out of scope.
        if (!finished) {
            process.kill();
            process.waitForFinished(kEventBoundMs);
        }
        const QByteArray output = process.readAllStandardOutput();
        const QByteArray errors = process.readAllStandardError();
        if (finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0) {
            std::fwrite(errors.constData(), 1, size_t(errors.size()), stderr);
            return output;
        }
        // Only a search is repeated: another command could act twice, such as a second click, or
        // name a window that is gone for good. The errors of a repeated attempt are not printed.
        if (finished && searches && errors.contains("BadWindow") && !deadline.hasExpired())
            continue;
        std::fwrite(errors.constData(), 1, size_t(errors.size()), stderr);
        std::fflush(stderr);
        return std::nullopt;
    }
}

bool X11Session::viewable(xcb_window_t window)
{
    auto* c = m_x->connection();
    xcb_get_window_attributes_reply_t* reply =
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr);
    // No reply means the window no longer exists, which counts as not viewable.
    const bool viewable = reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(reply);
    return viewable;
}

bool X11Session::compositorRunning()
{
    return m_x->compositorActive();
}

bool X11Session::startCompositor(QString* error)
{
    // A compositor that already runs is used as it is and not recorded in m_compositor, so
    // stopCompositor() will not end it.
    if (compositorRunning())
        return true;
    m_compositor = std::make_unique<QProcess>();
    m_compositor->setProcessEnvironment(environment());
    m_compositor->setStandardOutputFile(QProcess::nullDevice());
    m_compositor->setStandardErrorFile(QProcess::nullDevice());
    m_compositor->start(QStringLiteral("xcompmgr"), {});
    if (!m_compositor->waitForStarted(kStartTimeoutMs)) {
        if (error)
            *error = QStringLiteral("xcompmgr could not be started (scripts/setup installs it)");
        m_compositor.reset();
        return false;
    }
    // A started process does not composite yet; owning the selection is the sign that it took
    // over.
    if (!waitUntil([this] { return compositorRunning(); }, kStartTimeoutMs)) {
        if (error)
            *error = QStringLiteral("xcompmgr did not take the compositor selection");
        stopCompositor();
        return false;
    }
    return true;
}

void X11Session::stopCompositor()
{
    if (!m_compositor)
        return;
    endProgram(*m_compositor);
    m_compositor.reset();
    // The server drops the selection once it notices the closed connection, which can be after the
    // process has ended. The result is ignored, so a selection still owned at the timeout is not
    // reported.
    waitUntil([this] { return !compositorRunning(); }, kStartTimeoutMs);
}

bool X11Session::waitUntil(const std::function<bool()>& condition, int timeoutMs)
{
    // The namespace must be named: a bare waitUntil() would find this member and call itself
    // without end.
    return testing::waitUntil(condition, timeoutMs);
}

} // namespace tessarine::testing
