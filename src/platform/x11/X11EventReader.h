#pragma once

#include <QObject>

#include <xcb/xcb.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace tessarine::platform {

// Reads the events of an xcb connection on a thread of its own and hands the main thread only those a
// filter keeps, in order, with one wake-up per batch. What the program does not act on (a terminal's
// new title, the time of a key press another program notes on its window) is dropped there and never
// wakes the main thread. Requests and their replies may still be made from any thread meanwhile.
class X11EventReader final : public QObject {
    Q_OBJECT
public:
    struct FreeEvent {
        void operator()(xcb_generic_event_t* event) const { std::free(event); }
    };
    using Event = std::unique_ptr<xcb_generic_event_t, FreeEvent>;
    // Runs on the reading thread: true keeps the event for the main thread. It may note what it saw
    // for later (under a lock of its own), and must not touch objects of the main thread otherwise.
    using Filter = std::function<bool(const xcb_generic_event_t& event)>;

    // The connection must outlive the reader. `root` is where it makes a small window of its own, to
    // which it sends itself the word to stop. `threadName` (at most 15 bytes) names the reading thread
    // where the system lists threads, so a profile or a count of wake-ups says whose it is.
    X11EventReader(xcb_connection_t* connection, xcb_window_t root, const char* threadName, Filter filter,
                   QObject* parent = nullptr);
    ~X11EventReader() override;

    // The events kept since the last call, oldest first.
    std::vector<Event> take();

    // Runs `job` on the reading thread, between two batches of events, where it may wait for replies
    // without holding up the event loop; it returns whether the event loop is to be woken
    // (eventsWaiting) though no event was kept.
    using Job = std::function<bool()>;
    void post(Job job);

signals:
    // Events were kept; sent once until they are taken.
    void eventsWaiting();
    // The connection broke; nothing more will come.
    void connectionLost();

private:
    void run();
    // Sends the reading thread a word on its own window, which wakes it from its wait for events.
    void knock();

    xcb_connection_t* m_connection;
    Filter m_filter;
    xcb_window_t m_stopWindow = XCB_NONE;
    std::thread m_thread;
    std::atomic_bool m_stop{false};
    std::mutex m_mutex;
    std::vector<Event> m_kept;
    std::vector<Job> m_jobs;
    bool m_announced = false;
};

} // namespace tessarine::platform
