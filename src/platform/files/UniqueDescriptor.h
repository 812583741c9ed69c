#pragma once

#include <utility>

#include <unistd.h>

namespace tessarine::platform {

// A file descriptor closed when its owner goes.
class UniqueDescriptor {
public:
    explicit UniqueDescriptor(int fd = -1) : m_fd(fd) {}
    ~UniqueDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    UniqueDescriptor(const UniqueDescriptor&) = delete;
    UniqueDescriptor& operator=(const UniqueDescriptor&) = delete;

    int get() const { return m_fd; }
    // Hands the descriptor over; this owner closes nothing afterwards.
    int release() { return std::exchange(m_fd, -1); }

private:
    int m_fd;
};

} // namespace tessarine::platform
