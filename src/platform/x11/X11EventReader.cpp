/*
 * Blocks a thread of its own on an xcb connection and stores the events its filter keeps under a
 * mutex until they are collected. run() drains each burst into a local batch, moves it to the
 * shared list and queues one signal; take() empties the list and lets the next signal through.
 * Jobs and the stop request both rely on knock(), a client message that ends the blocking wait.
 */
#include "platform/x11/X11EventReader.h"

#include <QMetaObject>

#include <pthread.h>

#include <utility>

namespace tessarine::platform {

X11EventReader::X11EventReader(xcb_connection_t* connection, xcb_window_t root, const char* threadName, Filter filter,
                               QObject* parent)
    : QObject(parent), m_connection(connection), m_filter(std::move(filter))
{
    m_stopWindow = xcb_generate_id(m_connection);
    xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_stopWindow, root, -1, -1, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_flush(m_connection);
    m_thread = std::thread([this] { run(); });
    pthread_setname_np(m_thread.native_handle(), threadName);
}

X11EventReader::~X11EventReader()
{
    if (m_thread.joinable()) {
        // The thread waits for the next event; this is one, and its last.
        m_stop = true;
        // m_stop is set first, so the thread finds it true when this message arrives.
        knock();
        m_thread.join();
    }
    xcb_destroy_window(m_connection, m_stopWindow);
    xcb_flush(m_connection);
}

void X11EventReader::knock()
{
    xcb_client_message_event_t word{};
    word.response_type = XCB_CLIENT_MESSAGE;
    word.format = 32;
    word.window = m_stopWindow;
    word.type = XCB_ATOM_NONE;
    // With an empty event mask the X server delivers to the client that created the window, here
    // this connection, so no events need selecting on it.
    xcb_send_event(m_connection, 0, m_stopWindow, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&word));
    xcb_flush(m_connection);
}

void X11EventReader::post(Job job)
{
    {
        const std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
    }
    knock();
}

std::vector<X11EventReader::Event> X11EventReader::take()
{
    const std::lock_guard lock(m_mutex);
    m_announced = false;
    return std::exchange(m_kept, {});
}

void X11EventReader::run()
{
    // xcb_wait_for_event also wakes for events that a reply read on another thread pulled off the
    // socket, which a wait on the socket itself would miss.
    while (xcb_generic_event_t* first = xcb_wait_for_event(m_connection)) {
        std::vector<Event> batch;
        bool wake = false;
        Event event(first);
        do {
            // The top bit marks events sent by a client: 161 & ~0x80 gives 33, XCB_CLIENT_MESSAGE.
            if ((event->response_type & ~0x80) == XCB_CLIENT_MESSAGE
                && reinterpret_cast<xcb_client_message_event_t*>(event.get())->window == m_stopWindow) {
                if (m_stop)
                    return;
                std::vector<Job> jobs;
                {
                    // Swapped out so that jobs run without the lock and post() or take() need not
                    // wait for them.
                    const std::lock_guard lock(m_mutex);
                    jobs.swap(m_jobs);
                }
                // job() stands before wake, so each job runs even after one has returned true.
                for (const Job& job : jobs)
                    wake = job() || wake;
                continue;
            }
            if (m_filter(*event))
                batch.push_back(std::move(event));
        } while ((event = Event(xcb_poll_for_event(m_connection))));
        if (batch.empty() && !wake)
            continue;
        bool announce = false;
        {
            const std::lock_guard lock(m_mutex);
            for (Event& kept : batch)
                m_kept.push_back(std::move(kept));
            // Two batches before a take() give one signal, as the second finds m_announced true.
            announce = !m_announced;
            m_announced = true;
        }
        if (announce)
            QMetaObject::invokeMethod(this, &X11EventReader::eventsWaiting, Qt::QueuedConnection);
    }
    if (!m_stop)
        QMetaObject::invokeMethod(this, &X11EventReader::connectionLost, Qt::QueuedConnection);
}

} // namespace tessarine::platform

#include "moc_X11EventReader.cpp"
