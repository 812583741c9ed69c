#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QRect>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

namespace tessarine::platform {

class X11Connection;

// Tells when the pointer enters, leaves or moves inside one of a few zones of the desktop (the strip's
// hot zones), wherever on the desktop it moves. The pointer's motion is heard as XInput 2 raw events
// over a connection of its own and read on a thread of its own, which looks where the pointer is at
// most once per `interval` while it moves: a pointer moving anywhere else never wakes the program's
// main thread. Pointers moved by warping send no motion; whoever must follow them still polls.
class PointerZoneWatch final : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kDefaultInterval{50};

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

    static constexpr int kNearDistance = 400;
    static constexpr int kFarIntervals = 3;

    std::unique_ptr<X11Connection> m_x;
    std::chrono::milliseconds m_interval;
    uint8_t m_xinputOpcode = 0;
    int m_wakeFd = -1;
    std::thread m_thread;
    std::atomic_bool m_stop{false};
    std::atomic_bool m_reportPending{false};
    std::mutex m_mutex;
    QList<QRect> m_zones;
    bool m_zonesChanged = false;
    // Read and written on the watching thread only.
    int m_lastZone = -2;
    int m_lastX = -1;
    int m_lastY = -1;
};

} // namespace tessarine::platform
