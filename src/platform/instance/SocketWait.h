#pragma once

#include <QDeadlineTimer>

#include <cerrno>

#include <poll.h>

namespace tessarine::platform {

// Waits until the socket is ready for `events` or reports a hang-up or an error, giving up at the
// deadline; false on the timeout.
inline bool waitOnSocket(int fd, short events, const QDeadlineTimer& deadline)
{
    for (;;) {
        pollfd entry{fd, events, 0};
        const int ready = ::poll(&entry, 1, static_cast<int>(deadline.remainingTime()));
        if (ready > 0)
            return true;
        if (ready == 0 || errno != EINTR)
            return false;
    }
}

} // namespace tessarine::platform
