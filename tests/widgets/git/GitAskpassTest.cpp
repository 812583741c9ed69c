#include "widgets/git/GitAskpass.h"

#include "platform/process/ProcessRunner.h"
#include "support/LogCapture.h"
#include "support/QtPrinters.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace tessarine::widgets::git;
using tessarine::testing::LogCapture;
using tessarine::testing::TempHome;

namespace {

mode_t modeOf(const QString& path)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return 0;
    return info.st_mode & 07777;
}

void writeFile(const QString& path, const QByteArray& bytes, QFile::Permissions permissions)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    QFile::setPermissions(path, permissions);
}

constexpr auto kExecutable = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;

TEST(GitAskpass, TheScriptTextIsExact)
{
    const QByteArray text = askpassScriptText();
    EXPECT_EQ(text.size(), 116);
    EXPECT_EQ(text.split('\n'), (QList<QByteArray>{"#!/bin/bash", R"(if [[ "$1" == *"Username"* ]]; then)",
                                                   R"(  printf '%s\n' "$GIT_USERNAME")", "else",
                                                   R"(  printf '%s\n' "$GIT_TOKEN")", "fi"}));
}

TEST(GitAskpass, TheProgramBesideTheExecutableIsUsedOnlyWhenItCanRun)
{
    TempHome home;
    const QString dir = home.path() + QStringLiteral("/bin");
    QDir().mkpath(dir);
    const QString program = dir + QStringLiteral("/tessarine-askpass");
    LogCapture log("tessarine.git");

    EXPECT_FALSE(findBundledAskpassHelper(dir));
    EXPECT_TRUE(log.contains(QStringLiteral("ASKPASS: bundled helper not found")));

    writeFile(program, "#!/bin/sh\n", QFile::ReadOwner | QFile::WriteOwner);
    log.clear();
    EXPECT_FALSE(findBundledAskpassHelper(dir));
    EXPECT_TRUE(log.contains(QStringLiteral("ASKPASS: bundled helper not executable at ") + program));

    QFile::setPermissions(program, kExecutable);
    log.clear();
    EXPECT_EQ(findBundledAskpassHelper(dir), program);
    EXPECT_TRUE(log.contains(QStringLiteral("ASKPASS: using bundled helper at ") + program));
}

TEST(GitAskpass, TheFallbackScriptLivesInAPrivateFolderAndIsMadeOnce)
{
    TempHome home;
    const auto folder = askpassScriptFolder();
    ASSERT_TRUE(folder);
    EXPECT_TRUE(folder->startsWith(home.runtimeDir()));

    LogCapture log("tessarine.git");
    const auto script = prepareAskpassScript(*folder);
    ASSERT_TRUE(script);
    EXPECT_EQ(*script, *folder + QStringLiteral("/git-askpass.sh"));
    EXPECT_EQ(modeOf(*folder), 0700u);
    EXPECT_EQ(modeOf(*script), 0700u);
    QFile file(*script);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), askpassScriptText());
    EXPECT_TRUE(log.contains(QStringLiteral("ASKPASS: created dir ")));
    EXPECT_TRUE(log.contains(QStringLiteral("ASKPASS: wrote script to ") + *script));
    EXPECT_TRUE(log.contains(QStringLiteral("ASKPASS: script exists with perms=0o700 at ") + *script));

    // A second use finds it sound and only reports it.
    log.clear();
    EXPECT_EQ(prepareAskpassScript(*folder), script);
    EXPECT_FALSE(log.contains(QStringLiteral("wrote script")));
    EXPECT_TRUE(log.contains(QStringLiteral("ASKPASS: script exists with perms=0o700")));
}

TEST(GitAskpass, AnythingElseAtTheScriptsPlaceIsReplaced)
{
    TempHome home;
    const QString folder = *askpassScriptFolder();
    const QString script = folder + QStringLiteral("/git-askpass.sh");
    const QString elsewhere = home.file(QStringLiteral("precious.txt"));
    writeFile(elsewhere, "keep me", QFile::ReadOwner | QFile::WriteOwner);

    struct Tamper {
        const char* name;
        std::function<void()> apply;
    };
    const std::vector<Tamper> tampering{
        {"changed text", [&] { writeFile(script, "#!/bin/sh\necho stolen\n", kExecutable); }},
        {"loosened mode",
         [&] { QFile::setPermissions(script, kExecutable | QFile::ReadOther | QFile::ExeOther | QFile::WriteOther); }},
        {"execute bit removed", [&] { QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner); }},
        {"a link to another file",
         [&] {
             QFile::remove(script);
             QFile::link(elsewhere, script);
         }},
        {"a folder",
         [&] {
             QFile::remove(script);
             QDir().mkpath(script + QStringLiteral("/x"));
         }},
    };
    ASSERT_TRUE(prepareAskpassScript(folder));
    for (const Tamper& tamper : tampering) {
        SCOPED_TRACE(tamper.name);
        tamper.apply();
        const auto prepared = prepareAskpassScript(folder);
        if (QFileInfo(script).isDir()) {
            // A folder cannot be renamed over: the script is refused rather than trusted.
            EXPECT_FALSE(prepared);
            QDir(script).removeRecursively();
            ASSERT_TRUE(prepareAskpassScript(folder));
            continue;
        }
        ASSERT_TRUE(prepared);
        EXPECT_FALSE(QFileInfo(script).isSymLink());
        EXPECT_EQ(modeOf(script), 0700u);
        QFile file(script);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), askpassScriptText());
    }
    QFile precious(elsewhere);
    ASSERT_TRUE(precious.open(QIODevice::ReadOnly));
    EXPECT_EQ(precious.readAll(), "keep me");
    // No temporary file is left behind.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"git-askpass.sh"});
}

TEST(GitAskpass, AFolderThatIsALinkIsNotTrusted)
{
    TempHome home;
    const QString target = home.file(QStringLiteral("target/"));
    const QString folder = home.runtimeDir() + QStringLiteral("/linked-askpass");
    ASSERT_TRUE(QFile::link(target, folder));
    EXPECT_FALSE(prepareAskpassScript(folder));
    EXPECT_FALSE(QFileInfo::exists(target + QStringLiteral("/git-askpass.sh")));
}

TEST(GitAskpass, TheScriptAnswersUserNameAndTokenPrompts)
{
    TempHome home;
    const QString script = *prepareAskpassScript(*askpassScriptFolder());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("GIT_USERNAME"), QStringLiteral("alice"));
    environment.insert(QStringLiteral("GIT_TOKEN"), QStringLiteral("fake-token-for-tests"));
    auto ask = [&](const QString& prompt) {
        tessarine::platform::ProcessRequest request;
        request.program = script;
        request.arguments = {prompt};
        request.environment = environment;
        return tessarine::platform::ProcessRunner::run(request).standardOutput;
    };
    EXPECT_EQ(ask(QStringLiteral("Username for 'https://host.test': ")), "alice\n");
    EXPECT_EQ(ask(QStringLiteral("Password for 'https://alice@host.test': ")), "fake-token-for-tests\n");
}

} // namespace
