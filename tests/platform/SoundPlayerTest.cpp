#include "platform/sounds/CanberraSoundPlayer.h"
#include "platform/sounds/SoundPlayer.h"
#include "support/LogCapture.h"
#include "support/TempHome.h"
#include "support/WaitUntil.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QtTest/QTest>

#include <gtest/gtest.h>

using namespace tessarine;
using platform::SoundPlayer;

namespace {

const QString kFixtureSounds = QStringLiteral(TESSARINE_TEST_DATA_DIR "/sounds");

TEST(SoundTheme, NamesResolveThroughFoldersInheritanceAndShorterNames)
{
    struct Case {
        const char* name;
        const char* theme;
        const char* expected; // relative to the fixture tree; null = no sound
    } cases[] = {
        // Stereo folders come first even when another profile's folder is listed before them.
        {"complete", "fixture", "fixture/stereo/complete.oga"},
        {"dialog-warning", "fixture", "fixture/5.1/dialog-warning.oga"},
        // Inherited (through a loop of themes that must not hang the search).
        {"alarm-clock-elapsed", "fixture", "freedesktop/stereo/alarm-clock-elapsed.oga"},
        {"complete", "loop-a", "freedesktop/stereo/complete.oga"},
        // A name not found loses its last part.
        {"message-new-instant", "fixture", "freedesktop/stereo/message.oga"},
        // A theme that switched a sound off has none, even though the fallback theme has it.
        {"bell", "fixture", nullptr},
        {"complete", "no-such-theme", "freedesktop/stereo/complete.oga"},
        {"no-such-sound", "fixture", nullptr},
        {"../fixture/stereo/complete", "fixture", nullptr},
        {"", "fixture", nullptr},
    };
    for (const Case& c : cases) {
        const auto found =
            platform::findThemeSound(QString::fromLatin1(c.name), QString::fromLatin1(c.theme), {kFixtureSounds});
        if (c.expected)
            EXPECT_EQ(found.value_or(QString()), kFixtureSounds + u'/' + QString::fromLatin1(c.expected))
                << c.name << " in " << c.theme;
        else
            EXPECT_FALSE(found.has_value())
                << c.name << " in " << c.theme << ": " << found.value_or(QString()).toStdString();
    }
}

TEST(SoundTheme, AUserThemeFolderComesBeforeTheSystemOnes)
{
    tessarine::testing::TempHome home;
    const QString user = home.dataHome() + QStringLiteral("/sounds");
    QDir().mkpath(user + QStringLiteral("/freedesktop/stereo"));
    QFile::copy(kFixtureSounds + QStringLiteral("/freedesktop/index.theme"),
                user + QStringLiteral("/freedesktop/index.theme"));
    QFile mine(user + QStringLiteral("/freedesktop/stereo/complete.wav"));
    ASSERT_TRUE(mine.open(QIODevice::WriteOnly));
    mine.close();

    const QStringList dirs = platform::soundThemeBaseDirs();
    ASSERT_FALSE(dirs.isEmpty());
    EXPECT_EQ(dirs.first(), user);
    EXPECT_EQ(
        platform::findThemeSound(QStringLiteral("complete"), QStringLiteral("freedesktop"), {user, kFixtureSounds}),
        user + QStringLiteral("/freedesktop/stereo/complete.wav"));
}

TEST(SoundTheme, TheInstalledThemeHasBothSoundsTheTimersUse)
{
    tessarine::testing::TempHome home;
    for (const char* name : {"complete", "alarm-clock-elapsed"}) {
        const auto found = platform::findThemeSound(QString::fromLatin1(name), QStringLiteral("freedesktop"),
                                                    platform::soundThemeBaseDirs());
        ASSERT_TRUE(found.has_value()) << name;
        EXPECT_TRUE(found->endsWith(QStringLiteral("/freedesktop/stereo/") + QString::fromLatin1(name)
                                    + QStringLiteral(".oga")))
            << found->toStdString();
    }
}

TEST(SoundTheme, TheDesktopThemeComesFromGtkSettingsElseFreedesktop)
{
    tessarine::testing::TempHome home;
    // Offscreen there is no settings daemon to ask.
    EXPECT_EQ(platform::desktopSoundThemeName(), QStringLiteral("freedesktop"));
    QDir().mkpath(home.configHome() + QStringLiteral("/gtk-3.0"));
    QFile settings(home.configHome() + QStringLiteral("/gtk-3.0/settings.ini"));
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.write("[Settings]\ngtk-theme-name=Adwaita\ngtk-sound-theme-name=ocean\n");
    settings.close();
    EXPECT_EQ(platform::desktopSoundThemeName(), QStringLiteral("ocean"));
}

// libcanberra is pointed at an output that does not exist, as on a machine without a sound card.
class CanberraWithoutDevice : public ::testing::Test {
protected:
    tessarine::testing::TempHome home;
    tessarine::testing::EnvGuard driver{"CANBERRA_DRIVER", "alsa"};
    tessarine::testing::EnvGuard device{"CANBERRA_DEVICE", "tessarine-no-such-device"};
    platform::CanberraSoundPlayer player{QStringLiteral("freedesktop")};
};

TEST_F(CanberraWithoutDevice, AKnownSoundIsRequestedAtOnceAndReportsNotPlayed)
{
    QSignalSpy finished(&player, &SoundPlayer::finished);
    ASSERT_TRUE(player.hasSound(QStringLiteral("alarm-clock-elapsed")));

    QElapsedTimer call;
    call.start();
    EXPECT_TRUE(player.play(QStringLiteral("alarm-clock-elapsed")));
    // The request is handed to the player's own thread; nothing has ended yet.
    EXPECT_TRUE(player.isPlaying(QStringLiteral("alarm-clock-elapsed")));
    EXPECT_EQ(finished.count(), 0);
    // Asked again before the first request ended: nothing new.
    EXPECT_TRUE(player.play(QStringLiteral("alarm-clock-elapsed")));

    ASSERT_TRUE(finished.wait(tessarine::testing::kEventBoundMs));
    EXPECT_EQ(finished.at(0).at(0).toString(), QStringLiteral("alarm-clock-elapsed"));
    EXPECT_EQ(finished.at(0).at(1).value<SoundPlayer::Outcome>(), SoundPlayer::Outcome::notPlayed);
    EXPECT_FALSE(player.isPlaying(QStringLiteral("alarm-clock-elapsed")));
    QTest::qWait(50);
    EXPECT_EQ(finished.count(), 1);
}

TEST_F(CanberraWithoutDevice, AnUnknownSoundPlaysNothingAndStopIsReportedOnce)
{
    QSignalSpy finished(&player, &SoundPlayer::finished);
    EXPECT_FALSE(player.hasSound(QStringLiteral("no-such-sound")));
    EXPECT_FALSE(player.play(QStringLiteral("no-such-sound")));
    EXPECT_FALSE(player.isPlaying(QStringLiteral("no-such-sound")));

    ASSERT_TRUE(player.play(QStringLiteral("complete")));
    player.stop(QStringLiteral("complete"));
    ASSERT_EQ(finished.count(), 1);
    EXPECT_EQ(finished.at(0).at(1).value<SoundPlayer::Outcome>(), SoundPlayer::Outcome::stopped);
    // The request's own end, arriving later, is not reported again.
    QTest::qWait(200);
    EXPECT_EQ(finished.count(), 1);
    EXPECT_FALSE(player.isPlaying(QStringLiteral("complete")));
}

TEST_F(CanberraWithoutDevice, AMissingOutputIsReportedOnceAndTriedAgainWhenASoundServerAppears)
{
    tessarine::testing::LogCapture log("tessarine.sounds");
    QSignalSpy finished(&player, &SoundPlayer::finished);
    // An alarm repeats its sound while it waits for the user.
    for (int repeat = 1; repeat <= 4; ++repeat) {
        ASSERT_TRUE(player.play(QStringLiteral("alarm-clock-elapsed")));
        ASSERT_TRUE(tessarine::testing::waitUntil([&] { return finished.count() == repeat; }));
        EXPECT_EQ(finished.last().at(1).value<SoundPlayer::Outcome>(), SoundPlayer::Outcome::notPlayed);
    }
    EXPECT_EQ(log.lines().filter("No sound output").size(), 1) << log.lines().join('\n').toStdString();
    EXPECT_TRUE(log.lines().filter("trying the sound output again").isEmpty());

    // A sound server starts: its socket appears in the runtime folder, and the next sound tries again.
    QDir().mkpath(home.runtimeDir() + "/pulse");
    QFile socket(home.runtimeDir() + "/pulse/native");
    ASSERT_TRUE(socket.open(QIODevice::WriteOnly));
    socket.close();
    ASSERT_TRUE(player.play(QStringLiteral("alarm-clock-elapsed")));
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return finished.count() == 5; }));
    EXPECT_EQ(log.lines().filter("trying the sound output again").size(), 1);
    EXPECT_EQ(log.lines().filter("No sound output").size(), 1) << "still the same outage";
}

} // namespace
