#pragma once

#include <functional>

namespace tessarine::testing {

// Runs the event loop (sleeping between checks, as the program's loop would) until the condition
// holds or the time is up; returns the condition's last value.
bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 5000);

} // namespace tessarine::testing
