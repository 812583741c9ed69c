// Starts a program and prints when its first window is mapped, and when something is first drawn into
// that window, from the X server's own notices (map and damage): no polling, so the figures do not
// depend on how busy the server is answering a poller.
//
//   tessarine_first_map_watcher PROGRAM [ARGS...]
//
// Prints "<pid> <seconds from the start to the first map> <seconds to the first drawing in it>" and
// leaves the program running, its output going to the watcher's standard error. Exits 1 when nothing
// maps, or nothing is drawn, within 20 s, or the program ends first.
#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

xcb_atom_t atomNamed(xcb_connection_t* c, const char* name)
{
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr),
        &std::free);
    return reply ? reply->atom : XCB_NONE;
}

bool ownedBy(xcb_connection_t* c, xcb_window_t window, xcb_atom_t pidAtom, pid_t pid)
{
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr),
        &std::free);
    if (!reply || xcb_get_property_value_length(reply.get()) < 4)
        return false;
    return *static_cast<const uint32_t*>(xcb_get_property_value(reply.get())) == static_cast<uint32_t>(pid);
}

bool viewable(xcb_connection_t* c, xcb_window_t window)
{
    std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> reply(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr), &std::free);
    return reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s PROGRAM [ARGS...]\n", argv[0]);
        return 2;
    }
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "no X server\n");
        return 2;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const xcb_atom_t pidAtom = atomNamed(c, "_NET_WM_PID");
    const xcb_query_extension_reply_t* damage = xcb_get_extension_data(c, &xcb_damage_id);
    if (!damage || !damage->present) {
        std::fprintf(stderr, "the X server has no DAMAGE extension\n");
        return 2;
    }
    std::free(xcb_damage_query_version_reply(c, xcb_damage_query_version(c, 1, 1), nullptr));
    const uint32_t rootEvents = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &rootEvents);
    xcb_flush(c);

    signal(SIGCHLD, SIG_DFL);
    const auto started = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        // Only the watcher's answer goes to its standard output; the program writes to standard error.
        dup2(STDERR_FILENO, STDOUT_FILENO);
        execvp(argv[1], argv + 1);
        _exit(127);
    }
    const auto seconds = [&](Clock::time_point at) { return std::chrono::duration<double>(at - started).count(); };
    auto report = [&](Clock::time_point mappedAt, Clock::time_point drawnAt) {
        std::printf("%d %.3f %.3f\n", pid, seconds(mappedAt), seconds(drawnAt));
        std::fflush(stdout);
        return 0;
    };

    // New top-level windows are watched for their own map: a window manager maps a client inside its
    // frame, and that map is told only to the client's watchers. Each is also watched for drawing from
    // its creation on, so a paint that follows the map at once is not missed.
    const uint32_t clientEvents = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    std::map<xcb_window_t, xcb_damage_damage_t> damages;
    xcb_window_t shown = XCB_NONE;
    Clock::time_point shownAt;
    const int fd = xcb_get_file_descriptor(c);
    while (seconds(Clock::now()) < 20.0) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
            const auto at = Clock::now();
            const uint8_t kind = event->response_type & 0x7f;
            xcb_window_t mapped = XCB_NONE;
            if (kind == XCB_CREATE_NOTIFY) {
                const xcb_window_t created = reinterpret_cast<xcb_create_notify_event_t*>(event)->window;
                xcb_change_window_attributes(c, created, XCB_CW_EVENT_MASK, &clientEvents);
                const xcb_damage_damage_t watch = xcb_generate_id(c);
                xcb_damage_create(c, watch, created, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
                damages[created] = watch;
                // Mapped before the watch took hold: counts from now.
                if (shown == XCB_NONE && viewable(c, created) && ownedBy(c, created, pidAtom, pid)) {
                    shown = created;
                    shownAt = at;
                }
            } else if (kind == XCB_MAP_NOTIFY) {
                mapped = reinterpret_cast<xcb_map_notify_event_t*>(event)->window;
            } else if (kind == damage->first_event + XCB_DAMAGE_NOTIFY) {
                const auto* drawn = reinterpret_cast<xcb_damage_notify_event_t*>(event);
                if (shown != XCB_NONE && drawn->drawable == shown) {
                    std::free(event);
                    return report(shownAt, at);
                }
                // Drawing in any other window is only acknowledged, so the next is told as well.
                xcb_damage_subtract(c, drawn->damage, XCB_NONE, XCB_NONE);
            }
            std::free(event);
            if (shown == XCB_NONE && mapped != XCB_NONE && ownedBy(c, mapped, pidAtom, pid)) {
                shown = mapped;
                shownAt = at;
            }
            xcb_flush(c);
        }
        if (xcb_connection_has_error(c))
            return 1;
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            std::fprintf(stderr, "the program ended before mapping a window\n");
            return 1;
        }
        pollfd entry{fd, POLLIN, 0};
        poll(&entry, 1, 50);
    }
    std::fprintf(stderr, shown == XCB_NONE ? "no window mapped within 20 s\n" : "nothing drawn within 20 s\n");
    return 1;
}
