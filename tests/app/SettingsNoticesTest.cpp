// What the user is told on the strip about their settings: a stored file that could not be read, and
// writes that fail, with real files.
#include "app/LaunchNotices.h"
#include "app/SettingsNotices.h"

#include "platform/alerts/AlertPresenter.h"
#include "platform/defaults/FilePreferencesStorage.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/workspace/LaunchFailures.h"
#include "strip/TessarineNotificationManager.h"
#include "support/TempHome.h"
#include "support/WaitUntil.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <thread>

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
    ASSERT_TRUE(tessarine::testing::waitUntil([&] {
        return notices.message() && notices.message()->startsWith(QLatin1String("Settings could not be saved"));
    }));
    EXPECT_TRUE(notices.message()->contains(QLatin1String("No such file or directory")))
        << notices.message()->toStdString();
    EXPECT_EQ(defaults.string(QStringLiteral("theme")), QStringLiteral("dark"));
}

// A presenter that keeps what it was asked to show.
class RecordingPresenter final : public tessarine::platform::AlertPresenter {
public:
    std::unique_ptr<tessarine::platform::ShownAlert> show(const tessarine::platform::Alert& alert,
                                                          tessarine::platform::AlertAnswer) override
    {
        shown.append(alert);
        return std::make_unique<tessarine::platform::ShownAlert>();
    }
    QList<tessarine::platform::Alert> shown;
};

// A start that lost every setting may leave a strip with nothing on it: the desktop is told too, with
// the kept file's name, once; a start whose file was read tells it nothing.
TEST(SettingsNotices, AKeptAsideFileIsSaidOnTheDesktopOnceWithItsName)
{
    tessarine::testing::TempHome home;
    const QString folder = home.configHome() + QStringLiteral("/vantorel.Tessarine");
    const QString path = folder + QStringLiteral("/preferences.json");
    QDir().mkpath(folder);
    for (const bool damaged : {false, true}) {
        SCOPED_TRACE(damaged ? "damaged file" : "sound file");
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(damaged ? QByteArray("{\"format\": ")
                               : QByteArray(R"({"format":"vantorel.Tessarine.preferences","version":1,"values":{}})"));
        }
        UserDefaults defaults(std::make_unique<FilePreferencesStorage>(path));
        tessarine::strip::TessarineNotificationManager notices;
        RecordingPresenter desktop;
        tessarine::app::announceSettingsTrouble(defaults, notices,
                                                [&]() -> tessarine::platform::AlertPresenter& { return desktop; });
        if (!damaged) {
            QCoreApplication::processEvents();
            EXPECT_TRUE(desktop.shown.isEmpty());
            continue;
        }
        ASSERT_TRUE(tessarine::testing::waitUntil([&] { return !desktop.shown.isEmpty(); }));
        const QStringList aside =
            QDir(folder).entryList({QStringLiteral("preferences.json.unreadable-*")}, QDir::Files);
        ASSERT_EQ(aside.size(), 1);
        EXPECT_TRUE(desktop.shown.first().informativeText.contains(aside.first()))
            << desktop.shown.first().informativeText.toStdString();
        QCoreApplication::processEvents();
        EXPECT_EQ(desktop.shown.size(), 1);
    }
}

} // namespace

namespace {

// A program or link that could not be started, from any thread, is said as the strip's message.
TEST(LaunchNotices, AFailedStartIsSaidOnTheStrip)
{
    tessarine::strip::TessarineNotificationManager notices;
    tessarine::platform::LaunchFailures failures;
    tessarine::app::announceLaunchFailures(failures, notices);
    emit failures.failed(QStringLiteral("Could not open Firefox: its program is not installed"));
    EXPECT_EQ(notices.message(), QStringLiteral("Could not open Firefox: its program is not installed"));

    // The shared hub, reached from a worker.
    tessarine::strip::TessarineNotificationManager shown;
    tessarine::app::announceLaunchFailures(tessarine::platform::LaunchFailures::shared(), shown);
    std::thread worker(
        [] { tessarine::platform::LaunchFailures::report(QStringLiteral("Maps"), QStringLiteral("why")); });
    worker.join();
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return shown.hasMessage(); }, tessarine::testing::kEventBoundMs));
    EXPECT_EQ(shown.message(), QStringLiteral("Could not open Maps: why"));
}

} // namespace
