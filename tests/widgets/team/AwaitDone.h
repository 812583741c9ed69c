#pragma once

#include <QTest>

namespace tessarine::widgets::team::testing {

// Waits (bounded) for an operation that takes a `done` action.
template <typename Start>
bool awaitDone(Start start, int timeoutMs = 5000)
{
    bool done = false;
    start([&] { done = true; });
    return QTest::qWaitFor([&] { return done; }, timeoutMs);
}

} // namespace tessarine::widgets::team::testing
