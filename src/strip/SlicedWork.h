#pragma once

#include <QObject>

#include <functional>

namespace tessarine::strip {

// Work made of many small pieces, done a short slice of one event-loop turn at a time, so the window
// that waits for it never holds the thread for the sum of them. `next()` does one piece and says whether
// any is left; `finished()` runs after the last. The first slice runs on a later turn; nothing runs
// once `context` is gone.
void runInSlices(QObject* context, std::function<bool()> next, std::function<void()> finished);

} // namespace tessarine::strip
