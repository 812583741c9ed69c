#include "app/SettingsNotices.h"

#include "platform/defaults/UserDefaults.h"
#include "strip/TessarineNotificationManager.h"

namespace tessarine::app {

namespace {

// Long enough to be read when it comes while the user looks elsewhere.
constexpr double kNoticeSeconds = 20;

} // namespace

void announceSettingsTrouble(platform::UserDefaults& defaults, strip::TessarineNotificationManager& notices)
{
    if (const QString notice = defaults.loadNotice(); !notice.isEmpty())
        notices.show(notice, std::nullopt, kNoticeSeconds);
    QObject::connect(&defaults, &platform::UserDefaults::saveFailed, &notices, [&notices](const QString& reason) {
        notices.show(QStringLiteral("Settings could not be saved: %1. Tessarine keeps your changes and saves them "
                                    "as soon as it can.")
                         .arg(reason),
                     std::nullopt, kNoticeSeconds);
    });
}

} // namespace tessarine::app
