#include "platform/x11/PointerZoneWatch.h"

#include "platform/x11/X11Connection.h"

#include <QLoggingCategory>
#include <QMetaObject>

#include <xcb/xfixes.h>
#include <xcb/xinput.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

Q_DECLARE_LOGGING_CATEGORY(lcX11)

namespace tessarine::platform {

namespace {

struct ZoneReplyFree {
    void operator()(void* p) const { std::free(p); }
};

// Waits until `fd` is readable or the time is up; true when readable. An interrupted wait goes on.
bool waitReadable(int fd, int timeoutMs)
{
    pollfd entry{fd, POLLIN, 0};
    for (;;) {
        const int ready = ::poll(&entry, 1, timeoutMs);
        if (ready >= 0)
            return ready > 0;
        if (errno != EINTR)
            return false;
    }
}

} // namespace

PointerZoneWatch::PointerZoneWatch(const QByteArray& displayName, std::chrono::milliseconds interval, QObject* parent)
    : QObject(parent), m_interval(interval)
{
    m_x = X11Connection::open(displayName);
    if (!m_x)
        return;
    const std::optional<uint8_t> opcode = m_x->selectRawInput(XCB_INPUT_XI_EVENT_MASK_RAW_MOTION);
    if (!opcode) {
        qCInfo(lcX11) << "The X server has no XInput 2; the pointer is followed by polling";
        return;
    }
    m_xinputOpcode = *opcode;
    // Barriers and their events: XFixes 5, and XInput 2.3 announced (after the 2.2 asked above).
    auto* c = m_x->connection();
    const xcb_query_extension_reply_t* xfixes = xcb_get_extension_data(c, &xcb_xfixes_id);
    std::unique_ptr<xcb_xfixes_query_version_reply_t, ZoneReplyFree> fixesVersion(
        xfixes && xfixes->present ? xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 5, 0), nullptr)
                                  : nullptr);
    std::unique_ptr<xcb_input_xi_query_version_reply_t, ZoneReplyFree> inputVersion(
        xcb_input_xi_query_version_reply(c, xcb_input_xi_query_version(c, 2, 3), nullptr));
    m_barriersUsable =
        fixesVersion && fixesVersion->major_version >= 5 && inputVersion
        && (inputVersion->major_version > 2 || (inputVersion->major_version == 2 && inputVersion->minor_version >= 3));
    if (m_barriersUsable)
        selectInput(XCB_INPUT_DEVICE_ALL_MASTER, XCB_INPUT_XI_EVENT_MASK_BARRIER_HIT);
    m_x->flush();
    m_wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_wakeFd < 0)
        return;
    m_thread = std::thread([this] { run(); });
    pthread_setname_np(m_thread.native_handle(), "pointer zones");
}

PointerZoneWatch::~PointerZoneWatch()
{
    if (m_thread.joinable()) {
        m_stop = true;
        wake();
        m_thread.join();
    }
    if (m_wakeFd >= 0)
        ::close(m_wakeFd);
}

void PointerZoneWatch::wake()
{
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(m_wakeFd, &one, sizeof one);
}

void PointerZoneWatch::setZones(const QList<QRect>& zones)
{
    {
        const std::lock_guard lock(m_mutex);
        if (zones == m_zones)
            return;
        m_zones = zones;
        m_zonesChanged = true;
    }
    if (m_thread.joinable())
        wake();
}

bool PointerZoneWatch::lookAtPointer()
{
    auto* c = m_x->connection();
    std::unique_ptr<xcb_query_pointer_reply_t, ZoneReplyFree> pointer(
        xcb_query_pointer_reply(c, xcb_query_pointer(c, m_x->root()), nullptr));
    if (!pointer)
        return false;
    const int x = pointer->root_x;
    const int y = pointer->root_y;
    int zone = -1;
    bool everyMove = false;
    {
        const std::lock_guard lock(m_mutex);
        everyMove = m_zones.isEmpty();
        for (int i = 0; i < m_zones.size() && zone < 0; ++i) {
            if (m_zones[i].contains(x, y))
                zone = i;
        }
    }
    const bool moved = x != m_lastX || y != m_lastY;
    const bool news = zone != m_lastZone || (moved && (zone >= 0 || everyMove));
    m_lastZone = zone;
    m_lastX = x;
    m_lastY = y;
    return news;
}

bool PointerZoneWatch::isFarFromZones()
{
    if (m_lastZone >= 0 || m_lastX < 0)
        return false;
    const std::lock_guard lock(m_mutex);
    if (m_zones.isEmpty())
        return false;
    for (const QRect& zone : std::as_const(m_zones)) {
        if (zone.adjusted(-kNearDistance, -kNearDistance, kNearDistance, kNearDistance).contains(m_lastX, m_lastY))
            return false;
    }
    return true;
}

void PointerZoneWatch::run()
{
    auto* c = m_x->connection();
    const int fd = xcb_get_file_descriptor(c);
    while (!m_stop) {
        bool haveZones = false;
        {
            const std::lock_guard lock(m_mutex);
            haveZones = !m_zones.isEmpty();
        }
        pollfd fds[2] = {{fd, POLLIN, 0}, {m_wakeFd, POLLIN, 0}};
        const int ready = ::poll(fds, 2, haveZones ? int(kWarpLook.count()) : -1);
        if (ready < 0 && errno != EINTR)
            break;
        // Nothing heard for a while: a warped pointer tells nothing, so it is looked for.
        const bool warpLook = ready == 0;
        bool look = warpLook;
        if (fds[1].revents & POLLIN) {
            uint64_t count = 0;
            [[maybe_unused]] const ssize_t read = ::read(m_wakeFd, &count, sizeof count);
            const std::lock_guard lock(m_mutex);
            look = m_zonesChanged;
            m_zonesChanged = false;
        }
        if (m_stop)
            break;
        bool atBarrier = false;
        while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
            const auto* generic = reinterpret_cast<xcb_ge_generic_event_t*>(event);
            if ((event->response_type & ~0x80) == XCB_GE_GENERIC && generic->extension == m_xinputOpcode) {
                look = true;
                if (generic->event_type == XCB_INPUT_BARRIER_HIT) {
                    // Let the pointer through at once: the barrier only tells, it never holds.
                    const auto* hit = reinterpret_cast<xcb_input_barrier_hit_event_t*>(event);
                    const xcb_input_barrier_release_pointer_info_t release{hit->deviceid,
                                                                           {},
                                                                           hit->barrier,
                                                                           hit->eventid};
                    xcb_input_xi_barrier_release_pointer(c, 1, &release);
                    atBarrier = true;
                }
            }
            std::free(event);
        }
        if (atBarrier)
            m_x->flush();
        if (xcb_connection_has_error(c)) {
            qCWarning(lcX11) << "Lost the connection to the X server; the pointer is no longer followed";
            break;
        }
        if (!look)
            continue;
        // The moves of the next interval pile up unread meanwhile, and are read in one go after it. Far
        // from every zone the pointer is looked at less often: it takes a while to get anywhere near.
        // At a barrier the pointer has come to where it is looked for: it is looked at at once.
        if (!atBarrier && !warpLook)
            waitReadable(m_wakeFd, int(m_interval.count()) * (isFarFromZones() ? kFarIntervals : 1));
        if (m_stop)
            break;
        const bool news = lookAtPointer();
        chooseWatch();
        if (news && !m_reportPending.exchange(true)) {
            QMetaObject::invokeMethod(
                this,
                [this] {
                    m_reportPending = false;
                    emit pointerMoved();
                },
                Qt::QueuedConnection);
        }
    }
}

std::optional<PointerZoneWatch::Edges> PointerZoneWatch::zoneEdges(const QList<QRect>& zones) const
{
    auto* c = m_x->connection();
    const xcb_screen_t* screen = nullptr;
    for (auto it = xcb_setup_roots_iterator(xcb_get_setup(c)); it.rem; xcb_screen_next(&it)) {
        if (it.data->root == m_x->root())
            screen = it.data;
    }
    if (!screen)
        return std::nullopt;
    Edges edges;
    edges.width = screen->width_in_pixels;
    edges.height = screen->height_in_pixels;
    for (const QRect& zone : zones) {
        if (zone.right() < 0 || zone.left() >= edges.width || zone.bottom() < 0 || zone.top() >= edges.height)
            continue;
        if (zone.bottom() + 1 >= edges.height)
            edges.bottom = true;
        else if (zone.top() <= 0)
            edges.top = true;
        else if (zone.left() <= 0)
            edges.left = true;
        else if (zone.right() + 1 >= edges.width)
            edges.right = true;
        else
            return std::nullopt; // along no edge of the desktop (between two screens): only motion tells
    }
    return edges;
}

bool PointerZoneWatch::Edges::bandContains(int x, int y) const
{
    return (top && y < kEdgeBand) || (bottom && y >= height - kEdgeBand) || (left && x < kEdgeBand)
           || (right && x >= width - kEdgeBand);
}

void PointerZoneWatch::chooseWatch()
{
    QList<QRect> zones;
    {
        const std::lock_guard lock(m_mutex);
        zones = m_zones;
    }
    if (zones != m_barrierZones) {
        removeBarriers(); // placed for other zones
        m_barrierZones = zones;
        m_barrierEdges = zoneEdges(zones);
        m_barriersRefused = false;
    }
    // Near a zone, or along the edge where one lies (the pointer may slide along it into the zone, which
    // no barrier can hear without holding it back), the pointer's motion is followed; the barrier waits
    // for it once it is away.
    const auto nearAZone = [this, &zones](int x, int y) {
        return (m_barrierEdges && m_barrierEdges->bandContains(x, y))
               || std::any_of(zones.begin(), zones.end(), [&](const QRect& zone) {
                      return zone.adjusted(-kBarrierMargin, -kBarrierMargin, kBarrierMargin, kBarrierMargin)
                          .contains(x, y);
                  });
    };
    const bool wanted = m_lastX >= 0 && !nearAZone(m_lastX, m_lastY) && !zones.isEmpty() && m_barriersUsable
                        && !m_barriersRefused && m_barrierEdges;
    if (wanted && m_barriers.empty()) {
        if (!placeBarriers()) {
            m_barriersRefused = true;
        } else {
            // It may have come near between the last look and the barriers.
            auto* c = m_x->connection();
            std::unique_ptr<xcb_query_pointer_reply_t, ZoneReplyFree> pointer(
                xcb_query_pointer_reply(c, xcb_query_pointer(c, m_x->root()), nullptr));
            if (!pointer || nearAZone(pointer->root_x, pointer->root_y))
                removeBarriers();
        }
    }
    const bool atBarriers = wanted && !m_barriers.empty();
    if (!atBarriers)
        removeBarriers();
    if (atBarriers != m_followingMotion)
        return;
    m_followingMotion = !atBarriers;
    // Every device, as when the watch started: some servers send raw events for physical ones only.
    selectInput(XCB_INPUT_DEVICE_ALL, m_followingMotion ? XCB_INPUT_XI_EVENT_MASK_RAW_MOTION : 0);
    m_x->flush();
}

bool PointerZoneWatch::placeBarriers()
{
    if (!m_barrierEdges)
        return false;
    const Edges& edges = *m_barrierEdges;
    auto* c = m_x->connection();
    struct Line {
        int x1, y1, x2, y2;
        uint32_t through; // the directions the pointer passes freely
    };
    // Each edge where a zone lies, whole: the pointer cannot pass it anyway, so it holds nothing back,
    // and it hears the pointer pushing against the edge anywhere along it, from where its motion is
    // followed until it leaves the edge. A barrier across the edge (at a zone's end) would hear a
    // pointer sliding along the edge, but only by stopping it there.
    constexpr uint32_t kX = XCB_XFIXES_BARRIER_DIRECTIONS_POSITIVE_X | XCB_XFIXES_BARRIER_DIRECTIONS_NEGATIVE_X;
    constexpr uint32_t kY = XCB_XFIXES_BARRIER_DIRECTIONS_POSITIVE_Y | XCB_XFIXES_BARRIER_DIRECTIONS_NEGATIVE_Y;
    std::vector<Line> lines;
    if (edges.top)
        lines.push_back({0, 0, edges.width, 0, XCB_XFIXES_BARRIER_DIRECTIONS_POSITIVE_Y | kX});
    if (edges.bottom)
        lines.push_back({0, edges.height, edges.width, edges.height, XCB_XFIXES_BARRIER_DIRECTIONS_NEGATIVE_Y | kX});
    if (edges.left)
        lines.push_back({0, 0, 0, edges.height, XCB_XFIXES_BARRIER_DIRECTIONS_POSITIVE_X | kY});
    if (edges.right)
        lines.push_back({edges.width, 0, edges.width, edges.height, XCB_XFIXES_BARRIER_DIRECTIONS_NEGATIVE_X | kY});
    std::vector<xcb_void_cookie_t> cookies;
    for (const Line& line : lines) {
        const uint32_t id = xcb_generate_id(c);
        m_barriers.push_back(id);
        cookies.push_back(xcb_xfixes_create_pointer_barrier_checked(c, id, m_x->root(), uint16_t(line.x1),
                                                                    uint16_t(line.y1), uint16_t(line.x2),
                                                                    uint16_t(line.y2), line.through, 0, nullptr));
    }
    bool placed = !lines.empty();
    for (const xcb_void_cookie_t cookie : cookies) {
        if (xcb_generic_error_t* error = xcb_request_check(c, cookie)) {
            placed = false;
            std::free(error);
        }
    }
    if (!placed) {
        removeBarriers();
        return false;
    }
    return true;
}

void PointerZoneWatch::selectInput(uint16_t device, uint32_t mask)
{
    m_x->selectInputEvents(device, mask);
}

void PointerZoneWatch::removeBarriers()
{
    if (m_barriers.empty())
        return;
    for (const uint32_t id : m_barriers)
        xcb_xfixes_delete_pointer_barrier(m_x->connection(), id);
    m_barriers.clear();
    m_x->flush();
}

} // namespace tessarine::platform

#include "moc_PointerZoneWatch.cpp"
