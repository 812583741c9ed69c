// Starts a program and prints when its first window is mapped, from the X server's own notices: no
// polling, so the figure does not depend on how busy the server is answering a poller.
//
//   tessarine_first_map_watcher PROGRAM [ARGS...]
//
// Prints "<pid> <seconds from the start to the first map>" and leaves the program running, its output
// going to the watcher's standard error. Exits 1
// when nothing maps within 20 s or the program ends first.
#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
    auto report = [&](Clock::time_point at) {
        std::printf("%d %.3f\n", pid, std::chrono::duration<double>(at - started).count());
        std::fflush(stdout);
        return 0;
    };

    // New top-level windows are watched for their own map: a window manager maps a client inside its
    // frame, and that map is told only to the client's watchers.
    const uint32_t clientEvents = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    const int fd = xcb_get_file_descriptor(c);
    while (std::chrono::duration<double>(Clock::now() - started).count() < 20.0) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
            const auto at = Clock::now();
            const uint8_t kind = event->response_type & 0x7f;
            xcb_window_t mapped = XCB_NONE;
            if (kind == XCB_CREATE_NOTIFY) {
                const xcb_window_t created = reinterpret_cast<xcb_create_notify_event_t*>(event)->window;
                xcb_change_window_attributes(c, created, XCB_CW_EVENT_MASK, &clientEvents);
                // Mapped before the watch took hold: counts from now.
                if (viewable(c, created) && ownedBy(c, created, pidAtom, pid)) {
                    std::free(event);
                    return report(at);
                }
            } else if (kind == XCB_MAP_NOTIFY) {
                mapped = reinterpret_cast<xcb_map_notify_event_t*>(event)->window;
            }
            std::free(event);
            if (mapped != XCB_NONE && ownedBy(c, mapped, pidAtom, pid))
                return report(at);
        }
        if (xcb_connection_has_error(c))
            return 1;
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            std::fprintf(stderr, "the program ended before mapping a window\n");
            return 1;
        }
        pollfd entry {fd, POLLIN, 0};
        poll(&entry, 1, 50);
    }
    std::fprintf(stderr, "no window mapped within 20 s\n");
    return 1;
}
