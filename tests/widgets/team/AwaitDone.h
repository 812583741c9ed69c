#pragma once

#include "support/WaitUntil.h"

#include <QTest>

namespace tessarine::widgets::team::testing {

// Waits (bounded) for an operation that takes a `done` action.
template <typename Start>
bool awaitDone(Start start, int timeoutMs = tessarine::testing::kEventBoundMs)
{
    bool done = false;
    start([&] { done = true; });
    return tessarine::testing::waitUntil([&] { return done; }, timeoutMs);
}

} // namespace tessarine::widgets::team::testing
