// What the user is told on the strip about their settings: a stored file that could not be read, and
// writes that fail, with real files.
#include "app/SettingsNotices.h"

#include "platform/defaults/FilePreferencesStorage.h"
#include "platform/defaults/UserDefaults.h"
#include "strip/TessarineNotificationManager.h"
#include "support/TempHome.h"
#include "support/WaitUntil.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

using tessarine::platform::FilePreferencesStorage;
using tessarine::platform::UserDefaults;

TEST(SettingsNotices, AKeptAsideFileAndAFailingWriteAreSaidOnTheStrip)
{
    tessarine::testing::TempHome home;
    const QString folder = home.configHome() + QStringLiteral("/vantorel.Tessarine");
    const QString path = folder + QStringLiteral("/preferences.json");
    QDir().mkpath(folder);
    {
        QFile damaged(path);
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
        damaged.write("{\"format\": \"vantorel.Tessarine.preferences\", \"values\": {\"half");
    }
    UserDefaults defaults(std::make_unique<FilePreferencesStorage>(path));
    tessarine::strip::TessarineNotificationManager notices;
    tessarine::app::announceSettingsTrouble(defaults, notices);
    ASSERT_TRUE(notices.message().has_value());
    EXPECT_TRUE(notices.message()->contains(QLatin1String("is not JSON"))
                && notices.message()->contains(QLatin1String("kept as ")))
        << notices.message()->toStdString();

    // The folder the preferences are linked into is not there (a synced folder not mounted yet).
    ASSERT_TRUE(QFile::link(home.path() + QStringLiteral("/sync/preferences.json"), path));
    defaults.setString(QStringLiteral("theme"), QStringLiteral("dark"));
    ASSERT_TRUE(tessarine::testing::waitUntil(
        [&] {
            return notices.message() && notices.message()->startsWith(QLatin1String("Settings could not be saved"));
        },
        20000));
    EXPECT_TRUE(notices.message()->contains(QLatin1String("No such file or directory")))
        << notices.message()->toStdString();
    EXPECT_EQ(defaults.string(QStringLiteral("theme")), QStringLiteral("dark"));
}

} // namespace
