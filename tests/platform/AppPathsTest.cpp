/*
 * Checks where AppPaths puts its folders and when it accepts a folder as private. Each test builds
 * a TempHome first and compares against its paths; an EnvGuard then changes one variable for the
 * rest of its scope. The private folder tests go on to look at permission bits on disk, because
 * the right path alone does not prove that other users are kept out.
 */
#include "platform/paths/AppPaths.h"
#include "support/TempHome.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>

using tessarine::platform::AppPaths;
using tessarine::testing::EnvGuard;
using tessarine::testing::TempHome;

namespace {

// Uses lstat, so a symlink is described itself and not its target. A path that cannot be read
// gives 0, which can never pass for the expected 0700.
mode_t modeOf(const QString& path)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return 0;
    // Drops the file type and the special bits, leaving only the nine that a mode such as 0700
    // names.
    return info.st_mode & 0777;
}

TEST(AppPaths, FoldersFollowTheXdgVariables)
{
    TempHome home;
    EXPECT_EQ(AppPaths::configDir(), home.configHome() + QStringLiteral("/vantorel.Tessarine"));
    EXPECT_EQ(AppPaths::preferencesFile(), home.configHome() + QStringLiteral("/vantorel.Tessarine/preferences.json"));
    EXPECT_EQ(AppPaths::appSupportDir(), home.dataHome() + QStringLiteral("/vantorel.Tessarine"));
    EXPECT_EQ(AppPaths::cachesDir(), home.cacheHome() + QStringLiteral("/vantorel.Tessarine"));
}

TEST(AppPaths, UnsetOrRelativeXdgVariablesFallBackUnderHome)
{
    TempHome home;
    EnvGuard config("XDG_CONFIG_HOME");
    // A relative value counts as no value: the result is the default under home, not a folder that
    // depends on the working directory.
    EnvGuard data("XDG_DATA_HOME", "relative/data");
    EnvGuard cache("XDG_CACHE_HOME", "");
    EXPECT_EQ(AppPaths::configDir(), home.path() + QStringLiteral("/.config/vantorel.Tessarine"));
    EXPECT_EQ(AppPaths::appSupportDir(), home.path() + QStringLiteral("/.local/share/vantorel.Tessarine"));
    EXPECT_EQ(AppPaths::cachesDir(), home.path() + QStringLiteral("/.cache/vantorel.Tessarine"));
}

TEST(AppPaths, PrivateTempDirLivesInTheRuntimeFolder)
{
    TempHome home;
    const auto dir = AppPaths::privateTempDir();
    ASSERT_TRUE(dir);
    EXPECT_EQ(*dir, home.runtimeDir() + QStringLiteral("/vantorel.Tessarine"));
    EXPECT_EQ(modeOf(*dir), 0700u);

    // Loosened behind our back: tightened again on the next call.
    QFile::setPermissions(*dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                    | QFileDevice::ReadOther | QFileDevice::ExeOther);
    EXPECT_EQ(AppPaths::privateTempDir(), dir);
    // The permissions set above come to 0705, so a call that only saw that the folder exists would
    // leave this check failing.
    EXPECT_EQ(modeOf(*dir), 0700u);
}

TEST(AppPaths, PrivateTempDirAvoidsAnUnsetOrSharedRuntimeFolder)
{
    TempHome home;
    const QString fallback = home.cacheHome() + QStringLiteral("/vantorel.Tessarine/tmp");
    {
        // The inner block limits this guard to the first half; the second half sets the same
        // variable to a folder of its own.
        EnvGuard runtime("XDG_RUNTIME_DIR");
        EXPECT_EQ(AppPaths::privateTempDir(), fallback);
        EXPECT_EQ(modeOf(fallback), 0700u);
    }
    const QString shared = home.path() + QStringLiteral("/shared-runtime");
    QDir().mkpath(shared);
    ::chmod(QFile::encodeName(shared).constData(), 0777);
    EnvGuard runtime("XDG_RUNTIME_DIR", shared.toUtf8());
    // The folder belongs to this user, but mode 0777 lets anyone rename or replace entries in it,
    // so the cache folder is used and nothing is created here.
    EXPECT_EQ(AppPaths::privateTempDir(), fallback);
    EXPECT_FALSE(QFileInfo::exists(shared + QStringLiteral("/vantorel.Tessarine")));
}

TEST(AppPaths, ASymlinkInPlaceOfThePrivateDirIsRefused)
{
    TempHome home;
    const QString elsewhere = home.path() + QStringLiteral("/elsewhere");
    QDir().mkpath(elsewhere);
    ::chmod(QFile::encodeName(elsewhere).constData(), 0700);
    // The link's target is a real folder with mode 0700, so a check that followed the link would
    // accept it. Only looking at the link itself tells the two apart.
    const QString planted = home.runtimeDir() + QStringLiteral("/vantorel.Tessarine");
    ASSERT_TRUE(QFile::link(elsewhere, planted));

    EXPECT_FALSE(AppPaths::isPrivateDirectory(planted));
    EXPECT_FALSE(AppPaths::ensurePrivateDirectory(planted));
    const auto dir = AppPaths::privateTempDir();
    // Refusing the planted path does not mean giving up: a folder is still returned, just another
    // one.
    ASSERT_TRUE(dir);
    EXPECT_NE(*dir, planted);
}

TEST(AppPaths, ExecutableDirIsWhereThisProgramRuns)
{
    EXPECT_EQ(AppPaths::executableDir(), QCoreApplication::applicationDirPath());
    // The running test program is the one file sure to lie in its own folder, so it serves as the
    // sibling to find.
    const QString self = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    EXPECT_EQ(AppPaths::siblingExecutable(self), QCoreApplication::applicationFilePath());
    EXPECT_FALSE(AppPaths::siblingExecutable(QStringLiteral("no-such-program")));
    EXPECT_FALSE(AppPaths::siblingExecutable(QStringLiteral("../") + self));
}

} // namespace
