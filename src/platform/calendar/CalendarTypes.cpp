/*
 * Gives each calendar authorization status a fixed text name, the same as its enumerator.
 */
#include "platform/calendar/CalendarTypes.h"

namespace tessarine::platform {

QString toString(CalendarAuthorizationStatus status)
{
    switch (status) {
    case CalendarAuthorizationStatus::notDetermined:
        return QStringLiteral("notDetermined");
    case CalendarAuthorizationStatus::restricted:
        return QStringLiteral("restricted");
    case CalendarAuthorizationStatus::denied:
        return QStringLiteral("denied");
    case CalendarAuthorizationStatus::fullAccess:
        return QStringLiteral("fullAccess");
    case CalendarAuthorizationStatus::writeOnly:
        return QStringLiteral("writeOnly");
    }
    // Reached only by a number cast to the type that matches no enumerator; leaving out a default
    // label lets compilers warn about an unhandled one.
    return QStringLiteral("unknown");
}

} // namespace tessarine::platform
