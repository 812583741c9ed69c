#pragma once

#include <chrono>
#include <functional>

namespace tessarine::testing {

// How long a test waits for something that will come: an outside program's start (a browser starting
// on two busy cores takes tens of seconds), an answer, a window, a worker's result. A wait ends as soon
// as what it waits for comes, so the bound costs nothing then: it only decides when a test that will
// never see it fails. Shorter bounds belong only to waits that show something does not happen.
inline constexpr std::chrono::seconds kEventBound{60};
inline constexpr int kEventBoundMs = int(std::chrono::milliseconds(kEventBound).count());

// Runs the event loop (sleeping between checks, as the program's loop would) until the condition
// holds or the time is up; returns the condition's last value.
bool waitUntil(const std::function<bool()>& condition, int timeoutMs = kEventBoundMs);

} // namespace tessarine::testing
