// The git helper is what the git and askpass tests stand on; a blocked event loop while git runs or a
// shell in the way would show up as a confusing failure somewhere else, so it is checked here.
#include "support/GitRepo.h"
#include "support/LoopbackHttpServer.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using namespace tessarine::testing;

namespace {

TEST(GitRepo, CommitsPushesToABareRemoteAndTakesArgumentsLiterally)
{
    const TempHome home;
    GitRepo repo;
    GitRepo remote(/*bare=*/true);
    ASSERT_TRUE(repo.isValid());
    ASSERT_TRUE(remote.isValid());

    ASSERT_TRUE(repo.writeFile(QStringLiteral("docs/readme.txt"), "first\n"));
    // Shell syntax in an argument must reach git untouched.
    const QString message = QStringLiteral("$(touch pwned) `touch pwned2`; echo hi");
    const QString commit = repo.commitAll(message);
    ASSERT_EQ(commit.size(), 40);
    EXPECT_EQ(repo.currentBranch(), QStringLiteral("main"));
    const GitOutcome subject = repo.git({QStringLiteral("log"), QStringLiteral("-1"), QStringLiteral("--format=%s")});
    EXPECT_EQ(QString::fromUtf8(subject.standardOutput).trimmed(), message);
    EXPECT_FALSE(QFile::exists(QDir(repo.path()).filePath(QStringLiteral("pwned"))));
    EXPECT_EQ(repo.git({QStringLiteral("config"), QStringLiteral("user.email")}).standardOutput.trimmed(),
              "author@example.test");

    ASSERT_TRUE(repo.addRemoteAndPush(remote));
    EXPECT_EQ(remote.git({QStringLiteral("rev-parse"), QStringLiteral("main")}).standardOutput.trimmed(),
              commit.toUtf8());

    const GitOutcome failing = repo.git({QStringLiteral("checkout"), QStringLiteral("no-such-branch")});
    EXPECT_NE(failing.exitCode, 0);
    EXPECT_FALSE(failing.standardError.isEmpty());
}

TEST(GitRepo, LoopbackServerAnswersWhileGitRuns)
{
    const TempHome home;
    LoopbackHttpServer server;
    ScriptedResponse challenge = ScriptedResponse::text("auth required", 401);
    challenge.header("WWW-Authenticate", "Basic realm=\"kit\"");
    server.route("GET", "/repo.git/info/refs", challenge);

    const GitOutcome clone = GitRepo::run(
        home.path(), {QStringLiteral("clone"), server.url("/repo.git").toString(), QStringLiteral("clone")}, 20s);
    EXPECT_FALSE(clone.timedOut) << "the server could not answer while git ran";
    EXPECT_NE(clone.exitCode, 0);
    ASSERT_GE(server.requestCount(), 1);
    EXPECT_EQ(server.requests().at(0).query(), "service=git-upload-pack");
}

} // namespace
