#pragma once

#include "support/TempHome.h"

#include <ctime>

namespace tessarine::testing {

// Pins the local time zone for the life of the guard, so local-time expectations hold on any machine.
class LocalZoneGuard {
public:
    explicit LocalZoneGuard(const char* zone = "America/New_York") : m_tz("TZ", zone) { ::tzset(); }
    ~LocalZoneGuard() { ::tzset(); }

private:
    EnvGuard m_tz;
};

} // namespace tessarine::testing
