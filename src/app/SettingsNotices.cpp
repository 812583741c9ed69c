#include "app/SettingsNotices.h"

#include "platform/alerts/AlertPresenter.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/work/StartGate.h"
#include "strip/TessarineNotificationManager.h"

#include <memory>

namespace tessarine::app {

namespace {

// Long enough to be read when it comes while the user looks elsewhere.
constexpr double kNoticeSeconds = 20;
// A start that lost every setting: the strip may hold nothing else to look at for a while.
constexpr double kLoadNoticeSeconds = 60;

} // namespace

void announceSettingsTrouble(platform::UserDefaults& defaults, strip::TessarineNotificationManager& notices,
                             std::function<platform::AlertPresenter&()> desktop)
{
    if (const QString notice = defaults.loadNotice(); !notice.isEmpty()) {
        notices.show(notice, std::nullopt, kLoadNoticeSeconds);
        if (desktop) {
            // Shown once the strip is up (the notification service is outside the start's reach), and
            // kept until the user answers it.
            platform::StartGate::whenOpen(&notices, [desktop, notice] {
                auto shown = std::make_shared<std::unique_ptr<platform::ShownAlert>>();
                *shown = desktop().show({QStringLiteral("Tessarine started with its default settings"),
                                         notice,
                                         platform::AlertStyle::warning,
                                         {QStringLiteral("OK")}},
                                        [shown](int) { shown->reset(); });
            });
        }
    }
    QObject::connect(&defaults, &platform::UserDefaults::saveFailed, &notices, [&notices](const QString& reason) {
        notices.show(QStringLiteral("Settings could not be saved: %1. Tessarine keeps your changes and saves them "
                                    "as soon as it can.")
                         .arg(reason),
                     std::nullopt, kNoticeSeconds);
    });
}

} // namespace tessarine::app
