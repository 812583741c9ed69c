#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QRect>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace tessarine::platform {

class X11Connection;

// Tells when the pointer enters, leaves or moves inside one of a few zones of the desktop (the strip's
// hot zones), wherever on the desktop it moves, over a connection of its own read on a thread of its
// own. While the pointer is away from every zone, the X server says when it comes to the screen's
// edge where a zone lies: a pointer barrier along that whole edge reports the pointer pushing against
// it, so a pointer moving anywhere else wakes nothing at all, and, lying where the pointer cannot go
// anyway, it never holds one back, not even one sliding along the edge. Along that edge, near or
// inside a zone, and where barriers cannot tell (no XFixes 5 or XInput 2.3, a zone along no edge of
// the desktop), its motion is heard as XInput 2 raw events (the barriers gone) and the thread looks
// where the pointer is at most once per `interval` while it moves. Coming into a zone elsewhere than
// at its edge, or along the edge without ever pushing against it, is heard only from there on. A pointer moved by
// warping (a program placing it, some remote desktops) sends no motion and pushes against no barrier:
// while zones are set, the thread also looks where the pointer is every `kWarpLook`, on its own
// connection, and tells only what is news for the zones, so nobody else polls.
class PointerZoneWatch final : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kDefaultInterval{50};
    // Warps are rare (most remote desktops and shared mice move the pointer as a device does, which
    // the barriers and motion events hear): a look every two seconds costs one wake-up a second.
    static constexpr std::chrono::milliseconds kWarpLook{2000};

    // An empty display name means $DISPLAY.
    explicit PointerZoneWatch(const QByteArray& displayName = {}, std::chrono::milliseconds interval = kDefaultInterval,
                              QObject* parent = nullptr);
    ~PointerZoneWatch() override;

    // False without an X server or without XInput 2 there.
    bool isActive() const { return m_thread.joinable(); }

    // The zones, in the X server's pixels (root coordinates). With none, every move is reported.
    void setZones(const QList<QRect>& zones);

signals:
    // The pointer entered or left a zone, or moved inside one (at most once per interval).
    void pointerMoved();

private:
    void run();
    void wake();
    // Reads where the pointer is and says whether that is news for the zones.
    bool lookAtPointer();
    // Where the pointer was last seen is more than kNearDistance from every zone.
    bool isFarFromZones();
    // Follows motion, or waits at barriers when the pointer is outside every zone and they can tell.
    void chooseWatch();
    // The desktop's edges where the zones lie; none when a zone lies along no edge.
    struct Edges {
        int width = 0;
        int height = 0;
        bool top = false;
        bool bottom = false;
        bool left = false;
        bool right = false;
        bool bandContains(int x, int y) const;
    };
    std::optional<Edges> zoneEdges(const QList<QRect>& zones) const;
    bool placeBarriers();
    void removeBarriers();
    // Selects XInput 2 events of `mask` on the root window from `device`.
    void selectInput(uint16_t device, uint32_t mask);

    static constexpr int kNearDistance = 400;
    // Within this of an edge where a zone lies, motion is followed: past the strip's own edge band.
    static constexpr int kEdgeBand = 6;
    // Closer than this to a zone, motion is followed rather than waited for at the barriers.
    static constexpr int kBarrierMargin = 32;
    static constexpr int kFarIntervals = 3;

    std::unique_ptr<X11Connection> m_x;
    std::chrono::milliseconds m_interval;
    uint8_t m_xinputOpcode = 0;
    bool m_barriersUsable = false;
    int m_wakeFd = -1;
    std::thread m_thread;
    std::atomic_bool m_stop{false};
    std::atomic_bool m_reportPending{false};
    std::mutex m_mutex;
    QList<QRect> m_zones;
    bool m_zonesChanged = false;
    // Read and written on the watching thread only.
    bool m_followingMotion = true;
    std::vector<uint32_t> m_barriers;
    QList<QRect> m_barrierZones;
    std::optional<Edges> m_barrierEdges;
    // The X server would not place barriers for these zones.
    bool m_barriersRefused = false;
    int m_lastZone = -2;
    int m_lastX = -1;
    int m_lastY = -1;
};

} // namespace tessarine::platform
