#pragma once

#include <QObject>

#include <functional>

namespace tessarine::platform {

// Work that can wait until the program's first window has painted: asking the keyring, the network,
// the location service. While the program starts the gate is held, and such work waits in order; once
// it opens, the waiting work runs from the event loop and later work simply runs from the event loop.
// A process that never holds it (tests, the small tools) finds it open.
class StartGate {
public:
    static void hold();
    static void open();
    static bool isOpen();

    // Runs `work` on the GUI thread from the event loop, never from inside this call, once the gate
    // is open and as long as `context` lives.
    static void whenOpen(QObject* context, std::function<void()> work);
};

} // namespace tessarine::platform
