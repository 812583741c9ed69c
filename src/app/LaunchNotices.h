#pragma once

namespace tessarine::platform {
class LaunchFailures;
}
namespace tessarine::strip {
class TessarineNotificationManager;
}

namespace tessarine::app {

// How long a failed start is said on the strip: long enough to read a program's name and why.
inline constexpr double kLaunchNoticeSeconds = 8;

// Every application, program or link that could not be started is said as the strip's message.
void announceLaunchFailures(platform::LaunchFailures& failures, strip::TessarineNotificationManager& notices);

} // namespace tessarine::app
