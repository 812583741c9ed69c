#include "platform/x11/PointerZoneWatch.h"

#include "platform/x11/X11Connection.h"

#include <QLoggingCategory>
#include <QMetaObject>

#include <xcb/xinput.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>

#include <poll.h>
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
    m_wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_wakeFd < 0)
        return;
    m_thread = std::thread([this] { run(); });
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
        pollfd fds[2] = {{fd, POLLIN, 0}, {m_wakeFd, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0 && errno != EINTR)
            break;
        bool look = false;
        if (fds[1].revents & POLLIN) {
            uint64_t count = 0;
            [[maybe_unused]] const ssize_t read = ::read(m_wakeFd, &count, sizeof count);
            const std::lock_guard lock(m_mutex);
            look = m_zonesChanged;
            m_zonesChanged = false;
        }
        if (m_stop)
            break;
        while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
            if ((event->response_type & ~0x80) == XCB_GE_GENERIC
                && reinterpret_cast<xcb_ge_generic_event_t*>(event)->extension == m_xinputOpcode)
                look = true;
            std::free(event);
        }
        if (xcb_connection_has_error(c)) {
            qCWarning(lcX11) << "Lost the connection to the X server; the pointer is no longer followed";
            break;
        }
        if (!look)
            continue;
        // The moves of the next interval pile up unread meanwhile, and are read in one go after it. Far
        // from every zone the pointer is looked at less often: it takes a while to get anywhere near.
        waitReadable(m_wakeFd, int(m_interval.count()) * (isFarFromZones() ? kFarIntervals : 1));
        if (m_stop)
            break;
        if (lookAtPointer() && !m_reportPending.exchange(true)) {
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

} // namespace tessarine::platform
