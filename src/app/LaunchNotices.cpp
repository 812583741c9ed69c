/*
 * Forwards failure messages to the notification manager; since that manager is the connection's
 * context object, Qt drops the connection when either side is destroyed.
 */
#include "app/LaunchNotices.h"

#include "platform/workspace/LaunchFailures.h"
#include "strip/TessarineNotificationManager.h"

namespace tessarine::app {

void announceLaunchFailures(platform::LaunchFailures& failures, strip::TessarineNotificationManager& notices)
{
    QObject::connect(&failures, &platform::LaunchFailures::failed, &notices,
                     [&notices](const QString& message) { notices.show(message, std::nullopt, kLaunchNoticeSeconds); });
}

} // namespace tessarine::app
