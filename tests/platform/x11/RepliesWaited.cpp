#include "RepliesWaited.h"

#include <xcb/xcbext.h>

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace {

std::atomic<bool> g_counting{false};
std::thread::id g_countedThread;
std::vector<const xcb_connection_t*> g_ignored;
std::atomic<int> g_count{0};

void noteWait(const xcb_connection_t* connection)
{
    if (g_counting.load() && std::this_thread::get_id() == g_countedThread
        && std::find(g_ignored.begin(), g_ignored.end(), connection) == g_ignored.end())
        ++g_count;
}

} // namespace

// The test program's definitions come before libxcb's in symbol lookup (the link exports them), and
// libxcb calls these through its own symbol table, so its reply functions reach them too.
extern "C" void* xcb_wait_for_reply(xcb_connection_t* c, unsigned int request, xcb_generic_error_t** e)
{
    using Next = void* (*)(xcb_connection_t*, unsigned int, xcb_generic_error_t**);
    static const auto next = reinterpret_cast<Next>(dlsym(RTLD_NEXT, "xcb_wait_for_reply"));
    noteWait(c);
    return next(c, request, e);
}

extern "C" void* xcb_wait_for_reply64(xcb_connection_t* c, uint64_t request, xcb_generic_error_t** e)
{
    using Next = void* (*)(xcb_connection_t*, uint64_t, xcb_generic_error_t**);
    static const auto next = reinterpret_cast<Next>(dlsym(RTLD_NEXT, "xcb_wait_for_reply64"));
    noteWait(c);
    return next(c, request, e);
}

namespace tessarine::testing {

RepliesWaited::RepliesWaited(std::initializer_list<const xcb_connection_t*> ignored)
{
    g_ignored.assign(ignored.begin(), ignored.end());
    g_countedThread = std::this_thread::get_id();
    g_count = 0;
    g_counting = true;
}

RepliesWaited::~RepliesWaited()
{
    g_counting = false;
}

int RepliesWaited::count() const
{
    return g_count.load();
}

} // namespace tessarine::testing
