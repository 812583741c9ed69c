#pragma once

#include <QByteArray>

namespace tessarine::platform {

// A session bus that takes connections but never answers would hold every D-Bus user (the tray icon,
// the secret store, media keys) in libdbus's unbounded greeting, and with them the start of the program.
inline constexpr int kSessionBusGreetingTimeoutMs = 1000;

// Whether the bus at a D-Bus address (as in DBUS_SESSION_BUS_ADDRESS) answers the first line of the
// greeting within the timeout. Only local sockets are tried; any other address, and a socket that
// refuses the connection (libdbus fails at once there too), count as answering.
bool sessionBusAnswers(const QByteArray& address, int timeoutMs = kSessionBusGreetingTimeoutMs);

// Called once, after the application object exists and before anything uses D-Bus: when the session
// bus does not answer, this process's session-bus connection fails at once for the rest of the run
// (everything then takes its no-bus path), while programs started from it still get the bus address.
void avoidSilentSessionBus(int timeoutMs = kSessionBusGreetingTimeoutMs);

} // namespace tessarine::platform
