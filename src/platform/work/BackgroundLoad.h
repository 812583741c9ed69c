#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>

namespace tessarine::platform {

// Libraries a backend maps the first time it is used (the secret store's, the network's TLS) are
// mapped here on a worker instead, and the first use waits for that without blocking: reading a
// library from disk and binding its symbols is waiting on the outside world, which the GUI thread
// never does. When the backend then asks for the library it finds it in memory. Main thread only.
class BackgroundLoad {
public:
    explicit BackgroundLoad(std::function<void()> load);

    // Runs `work` from the event loop, never from inside this call, once the load has ended and as
    // long as `context` lives. The first call starts the load on a worker.
    void whenDone(QObject* context, std::function<void()> work);
    bool isDone() const { return m_state == State::done; }

private:
    enum class State { idle, loading, done };
    struct Waiting {
        QPointer<QObject> context;
        std::function<void()> work;
    };

    void loaded();

    std::function<void()> m_load;
    State m_state = State::idle;
    QList<Waiting> m_waiting;
};

} // namespace tessarine::platform
