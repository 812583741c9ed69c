#pragma once

#include <QObject>

#include <functional>

namespace tessarine::platform {

// Where a model hands work that grows with the user's data (converting, sorting, comparing thousands
// of items): `work` runs there and returns the step the main thread takes with its result, which runs
// only while `context` lives. The program offloads to its workers; a test that drives a model step by
// step may hand in one that runs both steps at once, in order.
using Offload = std::function<void(QObject* context, std::function<std::function<void()>()> work)>;

// The program's workers (runInBackground).
Offload offloadToWorkers();

} // namespace tessarine::platform
