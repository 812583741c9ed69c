#pragma once

#include <xcb/xcb.h>

#include <initializer_list>

namespace tessarine::testing {

// Counts the X replies the calling thread waits for while it lives, on every connection but those
// named, through libxcb's own entry point that every reply function of xcb and its extensions goes
// through: a wait added anywhere is counted without being listed.
class RepliesWaited {
public:
    explicit RepliesWaited(std::initializer_list<const xcb_connection_t*> ignored);
    ~RepliesWaited();
    RepliesWaited(const RepliesWaited&) = delete;
    RepliesWaited& operator=(const RepliesWaited&) = delete;

    int count() const;
};

} // namespace tessarine::testing
