// Every operation's git runs, recorded by a git stand-in (argument list, folder, credential
// environment), then the real effect of each against real repositories and a bare remote.

#include "widgets/git/GitManagerFixture.h"

#include "strip/TessarineNotificationManager.h"
#include "support/LogCapture.h"
#include "support/LoopbackHttpServer.h"
#include "support/ProcessState.h"
#include "support/Screenshots.h"
#include "support/WaitUntil.h"
#include "widgets/git/GitCommitPopoverContent.h"
#include "widgets/git/GitMenuBarView.h"
#include "widgets/git/GitOperationBadge.h"
#include "widgets/git/GitOperationLine.h"
#include "widgets/git/GitOutputBox.h"
#include "widgets/git/GitRepoBranchPopoverContent.h"
#include "widgets/git/GitSettings.h"
#include "widgets/git/GitStagePopoverContent.h"
#include "widgets/git/GitStripRow.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <csignal>
#include <cstdio>
#include <unistd.h>

using namespace tessarine::widgets::git;
using tessarine::testing::GitRepo;
using tessarine::testing::LogCapture;

namespace {

class StalledRemote;

// One git run as the stand-in saw it.
struct RecordedRun {
    QString directory;
    QStringList arguments;
    QString askpass;
    QString terminalPrompt;
    QString askpassUser;
    bool hasToken = false;
};

class GitOperations : public GitManagerTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(repo.isValid());
        m_log = home.path() + QStringLiteral("/runs.log");
        m_standIn = home.path() + QStringLiteral("/git-stand-in");
        // Records each run but the status queries: folder, arguments and the credential environment,
        // NUL-separated; answers "fatal: ..." for a run naming "fail-me", and what STAND_IN_STDERR says
        // for a push.
        QFile script(m_standIn);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(
            QStringLiteral(
                "#!/bin/sh\n"
                "log='%1'\n"
                "case \"$1 $2\" in 'branch --show-current'|rev-list*|status*) exit 0;; esac\n"
                "printf '%s\\0' \"$PWD\" \"${GIT_ASKPASS-}\" \"${GIT_TERMINAL_PROMPT-}\" \"${ASKPASS_USERNAME-}\" "
                "\"${ASKPASS_PASSWORD:+token}\" >> \"$log\"\n"
                "printf '%s\\0' \"$@\" >> \"$log\"\n"
                "printf '\\036' >> \"$log\"\n"
                "for a in \"$@\"; do [ \"$a\" = fail-me ] && { echo 'fatal: failed' >&2; exit 1; }; done\n"
                "[ -n \"$STAND_IN_SLOW\" ] && sleep 1\n"
                "for a in \"$@\"; do [ \"$a\" = push ] && [ -n \"$STAND_IN_STDERR\" ] && { echo \"$STAND_IN_STDERR\" >&2; exit 128; }; done\n"
                "exit 0\n")
                .arg(m_log)
                .toUtf8());
        script.close();
        QFile::setPermissions(m_standIn, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    QList<RecordedRun> runs() const
    {
        QFile file(m_log);
        QList<RecordedRun> result;
        if (!file.open(QIODevice::ReadOnly))
            return result;
        for (const QByteArray& record : file.readAll().split('\x1e')) {
            QList<QByteArray> fields = record.split('\0');
            if (fields.size() < 6)
                continue;
            fields.removeLast();
            RecordedRun run{QString::fromUtf8(fields[0]), {},
                            QString::fromUtf8(fields[1]), QString::fromUtf8(fields[2]),
                            QString::fromUtf8(fields[3]), fields[4] == "token"};
            for (qsizetype i = 5; i < fields.size(); ++i)
                run.arguments.append(QString::fromUtf8(fields[i]));
            result.append(run);
        }
        return result;
    }
    QList<QStringList> argumentLists() const
    {
        QList<QStringList> lists;
        for (const RecordedRun& run : runs())
            lists.append(run.arguments);
        return lists;
    }
    void clearRuns() { QFile::remove(m_log); }

    // A manager on `repo`, whose push to `stalled` has reached it and hangs there.
    GitManager& startHungPush(StalledRemote& stalled, GitManager::Done pushEnded);

    GitRepo repo;
    QString m_log;
    QString m_standIn;
};

struct OperationCase {
    const char* name;
    std::function<void(GitManager&, GitManager::Done)> operation;
    QList<QStringList> expected;
};

TEST_F(GitOperations, EachOperationRunsExactlyItsArgumentListsInTheRepository)
{
    const QString arrowName = QStringLiteral("a -> b.txt");
    const std::vector<OperationCase> cases{
        {"stage all", [](GitManager& g, auto d) { g.stageAll(d); }, {{"add", "-A"}}},
        {"stage files, a rename giving both sides",
         [](GitManager& g, auto d) {
             g.stageFiles({"a.txt", "old.txt -> new.txt"}, d);
         },
         {{"add", "--", "a.txt"}, {"add", "--", "old.txt"}, {"add", "--", "new.txt"}}},
        {"stage an option-like name",
         [](GitManager& g, auto d) { g.stageFiles({"--force"}, d); },
         {{"add", "--", "--force"}}},
        {"stage nothing", [](GitManager& g, auto d) { g.stageFiles({}, d); }, {}},
        {"unstage two, the first failing",
         [](GitManager& g, auto d) {
             g.unstageFiles({"fail-me", "y"}, d);
         },
         {{"reset", "HEAD", "--", "fail-me"}, {"reset", "HEAD", "--", "y"}}},
        {"stage a listed name holding an arrow",
         [arrowName](GitManager& g, auto d) {
             g.stageChangedFiles({ChangedFile{arrowName, arrowName, arrowName, false, {arrowName.toUtf8()}}}, d);
         },
         {{"add", "--", "a -> b.txt"}}},
        {"unstage a listed rename",
         [](GitManager& g, auto d) {
             g.unstageChangedFiles({ChangedFile{"o -> n", "o -> n", "n", true, {"o", "n"}}}, d);
         },
         {{"reset", "HEAD", "--", "o"}, {"reset", "HEAD", "--", "n"}}},
        {"commit keeps the message as typed",
         [](GitManager& g, auto d) { g.commit("  spaced message  ", d); },
         {{"commit", "-m", "  spaced message  "}}},
        {"commit with a blank message", [](GitManager& g, auto d) { g.commit(" \t  ", d); }, {}},
        {"push", [](GitManager& g, auto d) { g.push(d); }, {{"-c", "credential.helper=", "push"}}},
        {"pull", [](GitManager& g, auto d) { g.pull(d); }, {{"-c", "credential.helper=", "pull"}}},
        {"fetch", [](GitManager& g, auto d) { g.fetch(d); }, {{"-c", "credential.helper=", "fetch"}}},
        {"checkout", [](GitManager& g, auto d) { g.checkout("feature", d); }, {{"checkout", "feature", "--"}}},
        {"checkout a blank name still asks git",
         [](GitManager& g, auto d) { g.checkout(" ", d); },
         {{"checkout", " ", "--"}}},
        {"checkout an empty name", [](GitManager& g, auto d) { g.checkout("", d); }, {}},
        {"checkout an option-like name", [](GitManager& g, auto d) { g.checkout("-f", d); }, {}},
    };

    select(repo.path());
    GitManager& git = makeManager(m_standIn);
    for (const OperationCase& c : cases) {
        SCOPED_TRACE(c.name);
        clearRuns();
        ASSERT_TRUE(runAndWait([&](GitManager::Done done) { c.operation(git, done); }));
        EXPECT_EQ(argumentLists(), c.expected);
        for (const RecordedRun& run : runs())
            EXPECT_EQ(run.directory, repo.path());
    }
}

TEST_F(GitOperations, WithoutARepositoryNothingRunsAndPushSaysWhy)
{
    GitManager& git = makeManager(m_standIn);
    QSignalSpy refreshed(&git, &GitManager::statusRunFinished);
    QSignalSpy message(&git, &GitManager::errorMessageChanged);
    LogCapture log("tessarine.git");
    ASSERT_TRUE(runAndWait([&](auto d) { git.push(d); }));
    ASSERT_TRUE(runAndWait([&](auto d) { git.pull(d); }));
    ASSERT_TRUE(runAndWait([&](auto d) { git.stageAll(d); }));
    EXPECT_TRUE(log.contains(QStringLiteral("push: no repoPath")));
    EXPECT_TRUE(log.contains(QStringLiteral("pull: no repoPath")));
    EXPECT_TRUE(runs().isEmpty());
    // No refresh followed: the message was never set.
    EXPECT_EQ(message.count(), 0);
    EXPECT_EQ(refreshed.count(), 0);
}

TEST_F(GitOperations, OperationsRunInTheRepositoryAlsoWhenReachedThroughAWatchedFolder)
{
    const QString watched = home.path() + QStringLiteral("/Code");
    const QString nested = watched + QStringLiteral("/team/app");
    QDir().mkpath(nested);
    ASSERT_TRUE(GitRepo::run(nested, {QStringLiteral("init"), QStringLiteral("--quiet")}).ok());
    watch({watched});
    select(nested);
    GitManager& git = makeManager(m_standIn);
    QSignalSpy refreshed(&git, &GitManager::statusRunFinished);
    ASSERT_TRUE(runAndWait([&](auto d) { git.stageAll(d); }));
    ASSERT_EQ(runs().size(), 1);
    EXPECT_EQ(runs()[0].directory, nested);
    // Every grant opened for the run and for the refresh after it is closed again.
    ASSERT_TRUE(!refreshed.isEmpty() || refreshed.wait(tessarine::testing::kEventBoundMs));
    EXPECT_EQ(tessarine::platform::Bookmarks::activeAccessCount(watched), 0);
}

TEST_F(GitOperations, CredentialsReachOnlyRemoteRunsThroughTheAskpassProgram)
{
    select(repo.path());
    gitSettings::username.set(*store, QStringLiteral("alice"));
    store->setGitToken(QStringLiteral("fake-token-for-tests"));
    GitManager& git = makeManager(m_standIn);
    LogCapture log("tessarine.git");

    ASSERT_TRUE(runAndWait([&](auto d) { git.push(d); }));
    ASSERT_TRUE(runAndWait([&](auto d) { git.stageAll(d); }));
    const QList<RecordedRun> recorded = runs();
    ASSERT_EQ(recorded.size(), 2);
    EXPECT_EQ(recorded[0].askpass, askpassProgramDir + QStringLiteral("/tessarine-askpass"));
    EXPECT_EQ(recorded[0].terminalPrompt, QStringLiteral("0"));
    EXPECT_EQ(recorded[0].askpassUser, QStringLiteral("alice"));
    EXPECT_TRUE(recorded[0].hasToken);
    EXPECT_EQ(recorded[1].askpass, QString());
    EXPECT_FALSE(recorded[1].hasToken);

    EXPECT_TRUE(log.contains(QStringLiteral("store snapshot before capture: usernameSet=true tokenLen=20")));
    EXPECT_TRUE(log.contains(QStringLiteral("env check: GIT_TOKEN length=20")));
    EXPECT_TRUE(log.contains(QStringLiteral("push: success")));
    for (const QString& line : log.lines())
        EXPECT_FALSE(line.contains(QStringLiteral("fake-token-for-tests"))) << line.toStdString();
    EXPECT_FALSE(qEnvironmentVariableIsSet("ASKPASS_PASSWORD")) << "the program's own environment stays clean";
}

TEST_F(GitOperations, WithoutATokenThereIsNoAskpassButNoTerminalPromptEither)
{
    select(repo.path());
    gitSettings::username.set(*store, QStringLiteral("alice"));
    GitManager& git = makeManager(m_standIn);
    ASSERT_TRUE(runAndWait([&](auto d) { git.fetch(d); }));
    ASSERT_EQ(runs().size(), 1);
    EXPECT_EQ(runs()[0].askpass, QString());
    EXPECT_EQ(runs()[0].terminalPrompt, QStringLiteral("0"));
}

TEST_F(GitOperations, AMissingAskpassProgramFallsBackToThePrivateScriptNeverTheRepository)
{
    select(repo.path());
    gitSettings::username.set(*store, QStringLiteral("alice"));
    store->setGitToken(QStringLiteral("fake-token-for-tests"));
    askpassProgramDir = home.path() + QStringLiteral("/no-program-here");
    GitManager& git = makeManager(m_standIn);
    ASSERT_TRUE(runAndWait([&](auto d) { git.pull(d); }));
    ASSERT_EQ(runs().size(), 1);
    EXPECT_TRUE(runs()[0].askpass.startsWith(home.runtimeDir())) << runs()[0].askpass.toStdString();
    EXPECT_TRUE(QFileInfo(runs()[0].askpass).isExecutable());
    EXPECT_FALSE(QFileInfo::exists(repo.path() + QStringLiteral("/.tessarine")));
    EXPECT_FALSE(QFileInfo::exists(repo.path() + QStringLiteral("/.quorin")));
}

TEST_F(GitOperations, APushThatNeededCredentialsOpensTheFolderAndOtherFailuresAreLogged)
{
    select(repo.path());
    GitManager& git = makeManager(m_standIn);
    LogCapture log("tessarine.git");
    {
        tessarine::testing::EnvGuard failure(
            "STAND_IN_STDERR",
            "fatal: Authentication failed for 'https://alice:fake-token-for-tests@host.test/r.git/'");
        ASSERT_TRUE(runAndWait([&](auto d) { git.push(d); }));
    }
    EXPECT_EQ(opened, QList<QUrl>{QUrl::fromLocalFile(repo.path())});
    EXPECT_TRUE(log.contains(QStringLiteral("push: credential prompt needed, opening in Fork")));
    for (const QString& line : log.lines())
        EXPECT_FALSE(line.contains(QStringLiteral("fake-token-for-tests"))) << line.toStdString();

    opened.clear();
    log.clear();
    {
        tessarine::testing::EnvGuard failure("STAND_IN_STDERR", "! [rejected] main -> main (non-fast-forward)");
        ASSERT_TRUE(runAndWait([&](auto d) { git.push(d); }));
        // A failing fetch is not looked at.
        ASSERT_TRUE(runAndWait([&](auto d) { git.fetch(d); }));
    }
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_TRUE(log.contains(QStringLiteral("push: failed stderr=! [rejected] main -> main (non-fast-forward)")));
    EXPECT_FALSE(log.contains(QStringLiteral("fetch: failed")));
}

TEST_F(GitOperations, WithoutGitEveryRunFailsAtOnceAndTheStatusStillRefreshes)
{
    select(repo.path());
    GitManager& git = makeManager(std::nullopt);
    LogCapture log("tessarine.git");
    QSignalSpy refreshed(&git, &GitManager::statusRunFinished);
    ASSERT_TRUE(runAndWait([&](auto d) { git.stageFiles({"a", "b"}, d); }));
    EXPECT_EQ(log.count(QStringLiteral("runGitAsync: git binary not found")), 2);
    ASSERT_TRUE(refreshed.wait(tessarine::testing::kEventBoundMs) || refreshed.count() > 0);
    ASSERT_TRUE(runAndWait([&](auto d) { git.push(d); }));
    EXPECT_TRUE(log.contains(QStringLiteral("push: failed stderr=")));
}

// ---- The real effect of each operation ----------------------------------------------------------

QStringList stagedNames(const GitRepo& repo)
{
    const auto outcome = repo.git(
        {QStringLiteral("diff"), QStringLiteral("--cached"), QStringLiteral("--name-only"), QStringLiteral("-z")});
    QStringList names;
    for (const QByteArray& name : outcome.standardOutput.split('\0')) {
        if (!name.isEmpty())
            names.append(QString::fromUtf8(name));
    }
    names.sort();
    return names;
}

QList<QByteArray> stagedBytes(const GitRepo& repo)
{
    const auto outcome = repo.git(
        {QStringLiteral("diff"), QStringLiteral("--cached"), QStringLiteral("--name-only"), QStringLiteral("-z")});
    QList<QByteArray> names;
    for (const QByteArray& name : outcome.standardOutput.split('\0')) {
        if (!name.isEmpty())
            names.append(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Creates a file whose name is the bytes given (no encoding in between).
bool writeRawName(const QString& folder, const QByteArray& name, const QByteArray& content)
{
    const QByteArray path = QFile::encodeName(folder) + '/' + name;
    FILE* file = std::fopen(path.constData(), "wb");
    if (!file)
        return false;
    const bool written = std::fwrite(content.constData(), 1, size_t(content.size()), file) == size_t(content.size());
    return std::fclose(file) == 0 && written;
}

// Every git process this test program started that is still running, with everything those started.
QList<qint64> runningGits()
{
    QHash<qint64, qint64> parentOf;
    QHash<qint64, QByteArray> nameOf;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        const qsizetype open = text.indexOf('(');
        const qsizetype close = text.lastIndexOf(')');
        if (open < 0 || close < 0)
            continue;
        const QList<QByteArray> fields = text.mid(close + 2).split(' ');
        if (fields.size() < 2 || fields[0] == "Z")
            continue;
        parentOf.insert(pid, fields[1].toLongLong());
        nameOf.insert(pid, text.mid(open + 1, close - open - 1));
    }
    QList<qint64> gits;
    for (auto it = parentOf.cbegin(); it != parentOf.cend(); ++it) {
        // A descendant of this program below a git it started.
        bool belowGit = nameOf.value(it.key()).startsWith("git");
        for (qint64 parent = it.value(), steps = 0; parent > 1 && steps < 16;
             parent = parentOf.value(parent), ++steps) {
            if (parent == ::getpid()) {
                if (belowGit)
                    gits.append(it.key());
                break;
            }
            belowGit = belowGit || nameOf.value(parent).startsWith("git");
        }
    }
    return gits;
}

// A remote on loopback that takes git's first request and never answers it: a push to it hangs.
class StalledRemote {
public:
    StalledRemote()
    {
        m_server.route([](const tessarine::testing::RecordedRequest&) { return true; },
                       [](const tessarine::testing::RecordedRequest&) {
                           return tessarine::testing::ScriptedResponse::text("").after(std::chrono::minutes(30));
                       });
    }
    // Points `repo`'s "main" at a branch of the stalled remote.
    bool attach(const GitRepo& repo) const
    {
        const QString url = m_server.url("/stalled.git").toString();
        return repo.git({QStringLiteral("remote"), QStringLiteral("add"), QStringLiteral("origin"), url}).ok()
               && repo.git({QStringLiteral("config"), QStringLiteral("branch.main.remote"), QStringLiteral("origin")})
                      .ok()
               && repo.git({QStringLiteral("config"), QStringLiteral("branch.main.merge"),
                            QStringLiteral("refs/heads/main")})
                      .ok();
    }
    bool waitForGit() { return m_server.waitForRequests(1, std::chrono::seconds(30)); }

private:
    tessarine::testing::LoopbackHttpServer m_server;
};

GitManager& GitOperations::startHungPush(StalledRemote& stalled, GitManager::Done pushEnded)
{
    repo.writeFile(QStringLiteral("f.txt"), "1\n");
    repo.commitAll(QStringLiteral("one"));
    EXPECT_TRUE(stalled.attach(repo));
    select(repo.path());
    GitManager& git = makeManager();
    EXPECT_TRUE(refreshAndWait());
    git.push(std::move(pushEnded));
    EXPECT_TRUE(stalled.waitForGit()) << "the push never reached the remote";
    EXPECT_TRUE(git.isRemoteOperationRunning());
    return git;
}

TEST_F(GitOperations, ACommitDuringAHungPushIsMadeAndThePushCanBeCancelled)
{
    StalledRemote stalled;
    bool pushEnded = false;
    GitManager& git = startHungPush(stalled, [&] { pushEnded = true; });
    ASSERT_FALSE(HasFailure());

    // The commit popover, opened while the push hangs, names it and commits all the same.
    repo.writeFile(QStringLiteral("g.txt"), "2\n");
    ASSERT_TRUE(repo.git({QStringLiteral("add"), QStringLiteral("g.txt")}).ok());
    int closed = 0;
    auto commit = std::make_unique<GitCommitPopoverContent>([&] { ++closed; }, git);
    commit->show();
    EXPECT_EQ(commit->operationLine()->text(), QString::fromUtf8("Pushing\u2026"));
    EXPECT_TRUE(commit->operationLine()->cancelButton()->isVisibleTo(commit.get()));
    QTest::keyClicks(commit->messageField(), QStringLiteral("While pushing"));
    QTest::mouseClick(commit->commitButton(), Qt::LeftButton);
    // Until git has taken it, the message stays where it was typed.
    EXPECT_TRUE(commit->isCommitting());
    EXPECT_EQ(commit->messageField()->text(), QStringLiteral("While pushing"));
    EXPECT_EQ(closed, 0);
    tessarine::testing::saveScreenshot(*commit, QStringLiteral("git-commit-during-push"));
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return closed == 1; }));
    EXPECT_EQ(
        repo.git({QStringLiteral("log"), QStringLiteral("-1"), QStringLiteral("--format=%s")}).standardOutput.trimmed(),
        "While pushing");
    EXPECT_EQ(git.localOperationStatus().phase, GitOperationStatus::Phase::succeeded);
    EXPECT_TRUE(git.commitDraft().isEmpty());
    EXPECT_TRUE(git.isRemoteOperationRunning()) << "the push still hangs";
    EXPECT_FALSE(pushEnded);

    // The picker's Cancel ends the push and what git started for it.
    const QList<qint64> gits = runningGits();
    EXPECT_FALSE(gits.isEmpty());
    GitRepoBranchPopoverContent picker(
        git.listRepos(), [] {}, git);
    ASSERT_TRUE(picker.operationLine()->cancelButton()->isVisibleTo(&picker));
    QTest::mouseClick(picker.operationLine()->cancelButton(), Qt::LeftButton);
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return pushEnded; }));
    EXPECT_EQ(git.remoteOperationStatus().phase, GitOperationStatus::Phase::cancelled);
    EXPECT_EQ(git.remoteOperationStatus().text(), QStringLiteral("Push cancelled"));
    EXPECT_FALSE(picker.operationLine()->cancelButton()->isVisibleTo(&picker));
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return runningGits().isEmpty(); }));
    for (const qint64 pid : gits)
        EXPECT_FALSE(tessarine::testing::isProcessRunning(pid)) << pid;

    // A commit git refuses (nothing staged) keeps its popover open, with the message and git's reason.
    commit = std::make_unique<GitCommitPopoverContent>([&] { ++closed; }, git);
    commit->show();
    EXPECT_TRUE(commit->messageField()->text().isEmpty()) << "the committed message is gone";
    QTest::keyClicks(commit->messageField(), QStringLiteral("Nothing staged"));
    QTest::mouseClick(commit->commitButton(), Qt::LeftButton);
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return !commit->isCommitting(); }));
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(commit->messageField()->text(), QStringLiteral("Nothing staged"));
    EXPECT_TRUE(commit->commitStatusText().startsWith(QStringLiteral("Commit failed: ")))
        << commit->commitStatusText().toStdString();
    tessarine::testing::saveScreenshot(*commit, QStringLiteral("git-commit-refused"));
    // Closed without a word, the message waits in the next popover; Cancel drops it.
    commit.reset();
    GitCommitPopoverContent reopened([&] { ++closed; }, git);
    EXPECT_EQ(reopened.messageField()->text(), QStringLiteral("Nothing staged"));
    QTest::mouseClick(reopened.cancelButton(), Qt::LeftButton);
    EXPECT_EQ(closed, 2);
    EXPECT_TRUE(git.commitDraft().isEmpty());
}

TEST_F(GitOperations, QuittingEndsTheGitRunsTheManagerStarted)
{
    StalledRemote stalled;
    startHungPush(stalled, {});
    ASSERT_FALSE(HasFailure());
    const QList<qint64> gits = runningGits();
    ASSERT_FALSE(gits.isEmpty());

    QElapsedTimer quitting;
    quitting.start();
    manager.reset();
    // git is asked to stop and killed if it does not; the program never waits out a hung remote.
    EXPECT_LT(quitting.elapsed(), 20000);
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return runningGits().isEmpty(); }));
    // A git killed a moment ago may still be on its way out on a busy machine.
    for (const qint64 pid : gits)
        EXPECT_TRUE(tessarine::testing::waitUntil([&] { return !tessarine::testing::isProcessRunning(pid); },
                                                  tessarine::testing::kEventBoundMs))
            << pid;
}

// A name is the file it names: one that is not UTF-8 reaches git byte for byte, and one that looks
// like a pattern stages that file alone.
TEST_F(GitOperations, NamesThatAreNotUtf8OrLookLikePatternsAreStagedAlone)
{
    repo.writeFile(QStringLiteral("base.txt"), "base\n");
    ASSERT_FALSE(repo.commitAll(QStringLiteral("base")).isEmpty());
    const QByteArray latin1("caf\xe9.txt");
    ASSERT_TRUE(writeRawName(repo.path(), latin1, "Latin-1\n"));
    ASSERT_TRUE(writeRawName(repo.path(), "*.txt", "star\n"));
    ASSERT_TRUE(writeRawName(repo.path(), "notes.txt", "notes\n"));
    select(repo.path());
    GitManager& git = makeManager();
    const QList<ChangedFile> files = git.changedFiles(repo.path());
    auto named = [&](const QByteArray& name) {
        for (const ChangedFile& file : files) {
            if (file.gitPaths == QList<QByteArray>{name})
                return QList<ChangedFile>{file};
        }
        return QList<ChangedFile>();
    };
    ASSERT_EQ(named(latin1).size(), 1) << "listed with its bytes";

    ASSERT_TRUE(runAndWait([&](auto d) { git.stageChangedFiles(named(latin1), d); }));
    EXPECT_EQ(stagedBytes(repo), (QList<QByteArray>{latin1}));
    ASSERT_TRUE(runAndWait([&](auto d) { git.stageChangedFiles(named("*.txt"), d); }));
    EXPECT_EQ(stagedBytes(repo), (QList<QByteArray>{"*.txt", latin1}));
    ASSERT_TRUE(runAndWait([&](auto d) { git.unstageChangedFiles(named(latin1), d); }));
    EXPECT_EQ(stagedBytes(repo), (QList<QByteArray>{"*.txt"}));
}

TEST_F(GitOperations, StagingUnstagingAndCommittingChangeTheRealRepository)
{
    repo.writeFile(QStringLiteral("base.txt"), "base\n");
    repo.writeFile(QStringLiteral("old.txt"), "to be renamed\n");
    ASSERT_FALSE(repo.commitAll(QStringLiteral("base")).isEmpty());
    const QString accented = QString::fromUtf8("\xc3\xa9t\xc3\xa9 notes.txt");
    repo.writeFile(QStringLiteral("a b.txt"), "space\n");
    repo.writeFile(accented, "accent\n");
    repo.writeFile(QStringLiteral("--force"), "dash\n");
    repo.writeFile(QStringLiteral("x -> y"), "arrow\n");
    ASSERT_TRUE(repo.git({QStringLiteral("mv"), QStringLiteral("old.txt"), QStringLiteral("new.txt")}).ok());

    select(repo.path());
    GitManager& git = makeManager();
    const QList<ChangedFile> files = git.changedFiles(repo.path());
    QStringList listed;
    for (const ChangedFile& file : files)
        listed.append(file.displayName);
    listed.sort();
    EXPECT_EQ(listed, (QStringList{"--force", "a b.txt", "new.txt", "x -> y", accented}));

    QList<ChangedFile> unstaged;
    for (const ChangedFile& file : files) {
        if (!file.staged)
            unstaged.append(file);
    }
    ASSERT_TRUE(runAndWait([&](auto d) { git.stageChangedFiles(unstaged, d); }));
    // git reports a staged rename under its new name.
    EXPECT_EQ(stagedNames(repo), (QStringList{"--force", "a b.txt", "new.txt", "x -> y", accented}));

    QList<ChangedFile> renamed;
    for (const ChangedFile& file : git.changedFiles(repo.path())) {
        if (file.displayName == QStringLiteral("new.txt") || file.displayName == QStringLiteral("--force"))
            renamed.append(file);
    }
    ASSERT_EQ(renamed.size(), 2);
    ASSERT_TRUE(runAndWait([&](auto d) { git.unstageChangedFiles(renamed, d); }));
    EXPECT_EQ(stagedNames(repo), (QStringList{"a b.txt", "x -> y", accented}));

    ASSERT_TRUE(runAndWait([&](auto d) { git.commit(QStringLiteral("Add notes"), d); }));
    EXPECT_EQ(
        repo.git({QStringLiteral("log"), QStringLiteral("-1"), QStringLiteral("--format=%s")}).standardOutput.trimmed(),
        "Add notes");
    EXPECT_TRUE(stagedNames(repo).isEmpty());

    ASSERT_TRUE(runAndWait([&](auto d) { git.stageAll(d); }));
    EXPECT_EQ(stagedNames(repo), (QStringList{"--force", "new.txt"}));
}

TEST_F(GitOperations, CheckoutSwitchesBranchesAndNeverRestoresAFileOfThatName)
{
    repo.writeFile(QStringLiteral("notes"), "committed\n");
    repo.commitAll(QStringLiteral("base"));
    ASSERT_TRUE(repo.git({QStringLiteral("branch"), QStringLiteral("feature")}).ok());
    select(repo.path());
    GitManager& git = makeManager();
    EXPECT_EQ(git.branchNames(repo.path()), (QStringList{"feature", "main"}));

    ASSERT_TRUE(runAndWait([&](auto d) { git.checkout(QStringLiteral("feature"), d); }));
    EXPECT_EQ(repo.currentBranch(), QStringLiteral("feature"));

    // "notes" is a file, not a branch: the user's uncommitted edit must survive.
    repo.writeFile(QStringLiteral("notes"), "uncommitted edit\n");
    ASSERT_TRUE(runAndWait([&](auto d) { git.checkout(QStringLiteral("notes"), d); }));
    EXPECT_EQ(repo.readFile(QStringLiteral("notes")), "uncommitted edit\n");
    EXPECT_EQ(repo.currentBranch(), QStringLiteral("feature"));

    // A detached HEAD is not offered as a branch.
    ASSERT_TRUE(repo.git({QStringLiteral("checkout"), QStringLiteral("--quiet"), QStringLiteral("--detach")}).ok());
    EXPECT_EQ(git.branchNames(repo.path()), (QStringList{"feature", "main"}));
}

TEST_F(GitOperations, FetchPullAndPushTalkToTheBareRemote)
{
    GitRepo remote(true);
    repo.writeFile(QStringLiteral("f.txt"), "1\n");
    repo.commitAll(QStringLiteral("one"));
    ASSERT_TRUE(repo.addRemoteAndPush(remote));
    ASSERT_TRUE(pushFromAnotherClone(remote, QStringLiteral("g.txt")));

    select(repo.path());
    GitManager& git = makeManager();
    ASSERT_TRUE(runAndWait([&](auto d) { git.fetch(d); }));
    ASSERT_TRUE(refreshAndWait());
    EXPECT_EQ(git.behind(), 1);

    ASSERT_TRUE(runAndWait([&](auto d) { git.pull(d); }));
    EXPECT_EQ(repo.readFile(QStringLiteral("g.txt")), "theirs\n");

    repo.writeFile(QStringLiteral("h.txt"), "mine\n");
    const QString mine = repo.commitAll(QStringLiteral("mine"));
    ASSERT_TRUE(refreshAndWait());
    EXPECT_EQ(git.ahead(), 1);
    ASSERT_TRUE(runAndWait([&](auto d) { git.push(d); }));
    EXPECT_EQ(remote.git({QStringLiteral("rev-parse"), QStringLiteral("main")}).standardOutput.trimmed(),
              mine.toUtf8());
    ASSERT_TRUE(refreshAndWait());
    EXPECT_EQ(git.ahead(), 0);
    EXPECT_EQ(git.behind(), 0);
}

TEST_F(GitOperations, ARejectedPushAndAFailedFetchAreShownOnTheItemInGitsOwnWords)
{
    GitRepo remote(true);
    repo.writeFile(QStringLiteral("f.txt"), "1\n");
    repo.commitAll(QStringLiteral("one"));
    ASSERT_TRUE(repo.addRemoteAndPush(remote));
    ASSERT_TRUE(pushFromAnotherClone(remote, QStringLiteral("g.txt")));
    repo.writeFile(QStringLiteral("h.txt"), "mine\n");
    repo.commitAll(QStringLiteral("mine"));
    select(repo.path());
    tessarine::strip::TessarineNotificationManager messages;
    auto o = options();
    o.messages = &messages;
    manager = std::make_unique<GitManager>(*store, o);
    GitManager& git = *manager;
    GitMenuBarView view(git, *store, false);
    GitOperationBadge* badge = view.row()->operationBadge();
    // The repository and branch popover, open while the operations run, tells the same under its columns.
    GitRepoBranchPopoverContent popover(
        git.listRepos(), [] {}, git);
    using Phase = GitOperationStatus::Phase;
    using Kind = GitOperationStatus::Kind;

    // The push runs: the item says so.
    bool done = false;
    git.push([&] { done = true; });
    EXPECT_EQ(git.operationStatus(), (GitOperationStatus{Kind::push, Phase::running, {}, {}}));
    EXPECT_TRUE(badge->isVisibleTo(&view));
    EXPECT_EQ(badge->toolTip(), QString::fromUtf8("Pushing\u2026"));
    EXPECT_EQ(popover.statusText(), QString::fromUtf8("Pushing\u2026"));
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return done; }));

    // The remote has a commit this clone lacks: git refuses, and says why in its first error line;
    // the ref it rejected and its hint (the remote has work this clone lacks) come with it.
    const GitOperationStatus rejected = git.operationStatus();
    EXPECT_EQ(rejected.kind, Kind::push);
    EXPECT_EQ(rejected.phase, Phase::failed);
    EXPECT_TRUE(rejected.detail.startsWith(QStringLiteral("failed to push some refs")))
        << rejected.detail.toStdString();
    EXPECT_TRUE(rejected.explanation.startsWith(QStringLiteral("! [rejected] main -> main (fetch first)\n")))
        << rejected.explanation.toStdString();
    EXPECT_TRUE(rejected.explanation.contains(QStringLiteral("the remote contains work that you do not have locally")))
        << rejected.explanation.toStdString();
    EXPECT_EQ(messages.message(), QStringLiteral("Push failed: ") + rejected.detail);
    EXPECT_TRUE(badge->isVisibleTo(&view));
    EXPECT_EQ(badge->toolTip(), rejected.fullText());
    // The popover has room for all git printed: the headline, then git's lines as it wrote them.
    EXPECT_EQ(popover.statusText(), rejected.text());
    EXPECT_TRUE(popover.statusText().contains(rejected.detail));
    EXPECT_TRUE(popover.operationLine()->outputBox()->output().contains(
        QStringLiteral("! [rejected]        main -> main (fetch first)")))
        << popover.operationLine()->outputBox()->output().toStdString();
    EXPECT_FALSE(badge->isSpinning());
    view.adjustSize();
    tessarine::testing::saveScreenshot(view, QStringLiteral("git-strip-item-push-failed"));
    popover.resize(GitRepoBranchPopoverContent::kWidth, popover.heightForWidth(GitRepoBranchPopoverContent::kWidth));
    popover.adjustSize();
    tessarine::testing::saveScreenshot(popover, QStringLiteral("git-picker-push-rejected"));

    // A fetch from a remote that is gone fails in its own words too.
    ASSERT_TRUE(repo.git({QStringLiteral("remote"), QStringLiteral("set-url"), QStringLiteral("origin"),
                          home.path() + QStringLiteral("/gone.git")})
                    .ok());
    ASSERT_TRUE(runAndWait([&](auto d) { git.fetch(d); }));
    EXPECT_EQ(git.operationStatus().kind, Kind::fetch);
    EXPECT_EQ(git.operationStatus().phase, Phase::failed);
    EXPECT_TRUE(git.operationStatus().detail.contains(QStringLiteral("does not appear to be a git repository")))
        << git.operationStatus().detail.toStdString();
    EXPECT_EQ(badge->toolTip(), git.operationStatus().fullText());

    // A click on the sign puts the report away; a fetch that works says so for a while.
    QTest::mouseClick(badge, Qt::LeftButton);
    EXPECT_EQ(git.operationStatus().phase, Phase::idle);
    EXPECT_FALSE(badge->isVisibleTo(&view));
    ASSERT_TRUE(
        repo.git({QStringLiteral("remote"), QStringLiteral("set-url"), QStringLiteral("origin"), remote.fileUrl()})
            .ok());
    ASSERT_TRUE(runAndWait([&](auto d) { git.fetch(d); }));
    EXPECT_EQ(git.operationStatus(), (GitOperationStatus{Kind::fetch, Phase::succeeded, {}, {}}));
    EXPECT_EQ(badge->toolTip(), QStringLiteral("Fetched"));
    EXPECT_EQ(popover.statusText(), QStringLiteral("Fetched"));
    QSignalSpy cleared(&git, &GitManager::operationStatusChanged);
    ASSERT_TRUE(cleared.wait(GitManager::kSucceededShowMs + 10000));
    EXPECT_EQ(git.operationStatus().phase, Phase::idle);
    EXPECT_TRUE(popover.statusText().isEmpty());
}

TEST_F(GitOperations, ASecondPushWhileOneRunsIsNotStarted)
{
    select(repo.path());
    GitManager& git = makeManager(m_standIn);
    tessarine::testing::EnvGuard slow("STAND_IN_SLOW", "1");
    bool first = false;
    bool second = false;
    git.push([&] { first = true; });
    git.pull([&] { second = true; });
    EXPECT_TRUE(second) << "turned away at once";
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return first; }));
    EXPECT_EQ(argumentLists(), (QList<QStringList>{{"-c", "credential.helper=", "push"}}));
    EXPECT_EQ(git.operationStatus().phase, GitOperationStatus::Phase::succeeded);
}

// Each operation asked for again while it runs (a second click, a second Return) runs git once: the
// manager turns the second request away at once, whatever the view shows.
TEST_F(GitOperations, EachOperationAskedForTwiceWhileItRunsRunsGitOnce)
{
    const std::vector<OperationCase> cases{
        {"fired twice: GitManager::commit",
         [](GitManager& g, auto d) { g.commit("once", d); },
         {{"commit", "-m", "once"}}},
        {"fired twice: GitManager::push",
         [](GitManager& g, auto d) { g.push(d); },
         {{"-c", "credential.helper=", "push"}}},
        {"fired twice: GitManager::pull",
         [](GitManager& g, auto d) { g.pull(d); },
         {{"-c", "credential.helper=", "pull"}}},
        {"fired twice: GitManager::checkout",
         [](GitManager& g, auto d) { g.checkout("feature", d); },
         {{"checkout", "feature", "--"}}},
    };
    select(repo.path());
    GitManager& git = makeManager(m_standIn);
    tessarine::testing::EnvGuard slow("STAND_IN_SLOW", "1");
    for (const OperationCase& c : cases) {
        SCOPED_TRACE(c.name);
        clearRuns();
        int first = 0;
        int second = 0;
        c.operation(git, [&] { ++first; });
        c.operation(git, [&] { ++second; });
        EXPECT_EQ(second, 1) << "turned away at once";
        ASSERT_TRUE(tessarine::testing::waitUntil([&] { return first == 1; }));
        EXPECT_EQ(argumentLists(), c.expected);
    }
}

TEST_F(GitOperations, OpenRepoPrefersTheGitAppAndElseOpensTheFolder)
{
    select(repo.path());
    GitManager& git = makeManager();
    const QString app = writeDesktopEntry(QStringLiteral("Client"));

    gitSettings::setToolAppPath(*store, QStringLiteral("  ") + app + QStringLiteral("\n"));
    git.openRepo();
    EXPECT_EQ(opened, QList<QUrl>{QUrl::fromLocalFile(repo.path())}) << "the app is not in use yet";

    gitSettings::usesTool.set(*store, true);
    opened.clear();
    EXPECT_EQ(git.gitToolAppURL(), app);
    git.openRepo();
    EXPECT_EQ(launched, QStringList{app});
    EXPECT_TRUE(opened.isEmpty());

    QFile::remove(app);
    git.openRepo();
    EXPECT_EQ(opened, QList<QUrl>{QUrl::fromLocalFile(repo.path())}) << "a deleted app counts as none";

    gitSettings::setSelectedRepoPath(*store, std::nullopt);
    opened.clear();
    git.openRepo();
    EXPECT_TRUE(opened.isEmpty());
}

// An executable hook `name` in the git folder `gitDir`.
bool writeHook(const QString& gitDir, const QString& name, const QByteArray& script)
{
    QDir().mkpath(gitDir + QStringLiteral("/hooks"));
    QFile hook(gitDir + QStringLiteral("/hooks/") + name);
    if (!hook.open(QIODevice::WriteOnly) || hook.write("#!/bin/sh\n" + script) < 0)
        return false;
    hook.close();
    return hook.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// While a push hangs, the commit popover has two ways out: the push's own, named for it, and the
// popover's Cancel.
TEST_F(GitOperations, TheCommitPopoverNamesThePushsStopApartFromItsOwnCancel)
{
    StalledRemote stalled;
    bool pushEnded = false;
    GitManager& git = startHungPush(stalled, [&] { pushEnded = true; });
    ASSERT_FALSE(HasFailure());
    GitCommitPopoverContent commit([] {}, git);
    commit.show();
    QStringList texts;
    for (QPushButton* button : commit.findChildren<QPushButton*>()) {
        if (button->isVisibleTo(&commit))
            texts.append(button->text());
    }
    texts.sort();
    EXPECT_EQ(texts, (QStringList{"Cancel", "Commit", "Stop Push"}));
    tessarine::testing::saveScreenshot(commit, QStringLiteral("git-commit-popover-during-push"));
    QTest::mouseClick(commit.operationLine()->cancelButton(), Qt::LeftButton);
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return pushEnded; }));
    EXPECT_EQ(git.remoteOperationStatus().text(), QStringLiteral("Push cancelled"));
}

// A server's hook that refuses a push, and a pre-commit hook that refuses a commit, say why in lines
// of their own: the popovers show all git printed, not only its first or last line.
TEST_F(GitOperations, AHookThatRefusesIsShownWithEverythingGitPrinted)
{
    GitRepo remote(true);
    repo.writeFile(QStringLiteral("src/main.c"), "int main;\n");
    repo.commitAll(QStringLiteral("one"));
    ASSERT_TRUE(repo.addRemoteAndPush(remote));
    ASSERT_TRUE(writeHook(remote.path(), QStringLiteral("pre-receive"),
                          "echo 'Checking 1 commit against the style rules...' >&2\n"
                          "echo 'src/main.c:1: missing licence header' >&2\n"
                          "echo 'Fix the file above and push again.' >&2\n"
                          "exit 1\n"));
    repo.writeFile(QStringLiteral("src/main.c"), "int main(void);\n");
    repo.commitAll(QStringLiteral("two"));
    select(repo.path());
    GitManager& git = makeManager();
    ASSERT_TRUE(refreshAndWait());
    GitRepoBranchPopoverContent picker(
        git.listRepos(), [] {}, git);
    ASSERT_TRUE(runAndWait([&](auto d) { git.push(d); }));

    const GitOperationStatus refused = git.operationStatus();
    ASSERT_EQ(refused.phase, GitOperationStatus::Phase::failed);
    for (const char* line : {"remote: src/main.c:1: missing licence header",
                             "remote: Fix the file above and push again.", "(pre-receive hook declined)"})
        EXPECT_TRUE(refused.output.contains(QString::fromUtf8(line))) << line << "\n" << refused.output.toStdString();
    EXPECT_FALSE(refused.output.contains(QStringLiteral("header        \n"))) << "the padding after remote lines goes";
    GitOutputBox* box = picker.operationLine()->outputBox();
    EXPECT_TRUE(box->isVisibleTo(&picker));
    EXPECT_EQ(box->output(), refused.output);
    EXPECT_EQ(picker.statusText(), refused.text());
    picker.resize(GitRepoBranchPopoverContent::kWidth, picker.heightForWidth(GitRepoBranchPopoverContent::kWidth));
    picker.adjustSize();
    tessarine::testing::saveScreenshot(picker, QStringLiteral("git-picker-push-hook-refused"));

    // The pre-commit hook names the file and line at fault after a first line of its own.
    ASSERT_TRUE(writeHook(repo.path() + QStringLiteral("/.git"), QStringLiteral("pre-commit"),
                          "echo 'Whitespace errors found:'\n"
                          "echo 'src/main.c:1: trailing whitespace.'\n"
                          "echo '+int main(void);   '\n"
                          "exit 1\n"));
    repo.writeFile(QStringLiteral("src/main.c"), "int main(void);   \n");
    ASSERT_TRUE(repo.git({QStringLiteral("add"), QStringLiteral("src/main.c")}).ok());
    GitCommitPopoverContent commit([] {}, git);
    commit.show();
    QTest::keyClicks(commit.messageField(), QStringLiteral("Three"));
    QTest::mouseClick(commit.commitButton(), Qt::LeftButton);
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return !commit.isCommitting(); }));
    EXPECT_EQ(commit.commitStatusText(), QStringLiteral("Commit failed: Whitespace errors found:"));
    EXPECT_TRUE(commit.outputBox()->isVisibleTo(&commit));
    EXPECT_TRUE(commit.outputBox()->output().contains(QStringLiteral("src/main.c:1: trailing whitespace.")))
        << commit.outputBox()->output().toStdString();
    commit.adjustSize();
    tessarine::testing::saveScreenshot(commit, QStringLiteral("git-commit-pre-commit-hook-refused"));
}

// A failure belongs to the repository it happened in and to its operation: it is not shown for other
// repositories, comes back with its own, and never hides a push that runs now.
TEST_F(GitOperations, AFailureBelongsToItsRepositoryAndNeverHidesAPushRunningNow)
{
    using Phase = GitOperationStatus::Phase;
    using Kind = GitOperationStatus::Kind;
    GitRepo remote(true);
    repo.writeFile(QStringLiteral("f.txt"), "1\n");
    repo.commitAll(QStringLiteral("one"));
    ASSERT_TRUE(repo.addRemoteAndPush(remote));
    ASSERT_TRUE(writeHook(remote.path(), QStringLiteral("pre-receive"), "echo 'no pushes today' >&2\nexit 1\n"));
    repo.writeFile(QStringLiteral("f.txt"), "2\n");
    repo.commitAll(QStringLiteral("two"));
    const QStringList others = makeRepositories(home.path() + QStringLiteral("/Code"),
                                                {QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")});
    ASSERT_EQ(others.size(), 3);
    select(repo.path());
    GitManager& git = makeManager();
    ASSERT_TRUE(refreshAndWait());
    GitMenuBarView view(git, *store, false);
    view.show();
    GitOperationBadge* badge = view.row()->operationBadge();
    ASSERT_TRUE(runAndWait([&](auto d) { git.push(d); }));
    ASSERT_EQ(git.operationStatus().phase, Phase::failed);
    const GitOperationStatus refused = git.operationStatus();
    EXPECT_TRUE(badge->isVisibleTo(&view));

    for (const QString& other : others) {
        select(other);
        ASSERT_TRUE(refreshAndWait());
        EXPECT_EQ(git.operationStatus().phase, Phase::idle) << other.toStdString();
        EXPECT_FALSE(badge->isVisibleTo(&view)) << other.toStdString();
        GitRepoBranchPopoverContent picker(
            git.listRepos(), [] {}, git);
        EXPECT_TRUE(picker.statusText().isEmpty()) << picker.statusText().toStdString();
    }
    select(repo.path());
    ASSERT_TRUE(refreshAndWait());
    EXPECT_EQ(git.operationStatus(), refused) << "back with its repository";

    // A commit git refuses, then a push that waits at the remote: the push's spinner shows, not the
    // commit's old failure, and the failure is there again once the push is over.
    ASSERT_TRUE(runAndWait([&](auto d) { git.commit(QStringLiteral("nothing staged"), d); }));
    ASSERT_EQ(git.localOperationStatus().phase, Phase::failed);
    const QString release = home.path() + QStringLiteral("/release");
    ASSERT_TRUE(writeHook(remote.path(), QStringLiteral("pre-receive"),
                          QStringLiteral("while [ ! -e '%1' ]; do sleep 0.1; done\nexit 0\n").arg(release).toUtf8()));
    bool pushed = false;
    git.push([&] { pushed = true; });
    EXPECT_EQ(git.operationStatus(), (GitOperationStatus{Kind::push, Phase::running, {}, {}}));
    EXPECT_TRUE(badge->isSpinning());
    QFile(release).open(QIODevice::WriteOnly);
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return pushed; }));
    EXPECT_EQ(git.remoteOperationStatus().phase, Phase::succeeded);
    EXPECT_EQ(git.operationStatus().kind, Kind::commit);
    EXPECT_EQ(git.operationStatus().phase, Phase::failed);
}

} // namespace

namespace {

// A commit message belongs to the repository it was typed for: one a hook refused in one repository
// is not offered, nor added to, in another's popover, and comes back with its own repository; an open
// popover follows the repository picked meanwhile.
TEST_F(GitOperations, ACommitDraftBelongsToItsRepository)
{
    GitRepo other;
    ASSERT_TRUE(other.isValid());
    repo.writeFile(QStringLiteral("a.txt"), "1\n");
    repo.commitAll(QStringLiteral("base"));
    ASSERT_TRUE(writeHook(repo.path() + QStringLiteral("/.git"), QStringLiteral("pre-commit"),
                          "echo 'a.txt:1: trailing whitespace.' >&2\nexit 1\n"));
    repo.writeFile(QStringLiteral("a.txt"), "2 \n");
    ASSERT_TRUE(repo.git({QStringLiteral("add"), QStringLiteral("a.txt")}).ok());
    other.writeFile(QStringLiteral("b.txt"), "1\n");
    ASSERT_TRUE(other.git({QStringLiteral("add"), QStringLiteral("b.txt")}).ok());

    select(repo.path());
    GitManager& git = makeManager();
    ASSERT_TRUE(refreshAndWait());
    auto commitFrom = [](GitCommitPopoverContent& popover) {
        QTest::mouseClick(popover.commitButton(), Qt::LeftButton);
        return tessarine::testing::waitUntil([&] { return !popover.isCommitting(); }, 30000);
    };
    {
        GitCommitPopoverContent refused([] {}, git);
        refused.show();
        QTest::keyClicks(refused.messageField(), QStringLiteral("Whitespace fix"));
        ASSERT_TRUE(commitFrom(refused));
        EXPECT_TRUE(refused.commitStatusText().startsWith(QStringLiteral("Commit failed")))
            << refused.commitStatusText().toStdString();
    }

    select(other.path());
    ASSERT_TRUE(refreshAndWait());
    {
        GitCommitPopoverContent elsewhere([] {}, git);
        elsewhere.show();
        EXPECT_EQ(elsewhere.messageField()->text(), QString()) << "another repository's draft";
        QTest::keyClicks(elsewhere.messageField(), QStringLiteral("Slow hook"));
        ASSERT_TRUE(commitFrom(elsewhere));
    }
    EXPECT_EQ(other.git({QStringLiteral("log"), QStringLiteral("-1"), QStringLiteral("--format=%s")})
                  .standardOutput.trimmed(),
              "Slow hook");

    select(repo.path());
    ASSERT_TRUE(refreshAndWait());
    GitCommitPopoverContent back([] {}, git);
    back.show();
    EXPECT_EQ(back.messageField()->text(), QStringLiteral("Whitespace fix")) << "its own draft, kept";
    // Open while another repository is picked: the field holds that repository's draft (none), and
    // typing there leaves this one's alone.
    select(other.path());
    EXPECT_EQ(back.messageField()->text(), QString());
    QTest::keyClicks(back.messageField(), QStringLiteral("Docs"));
    select(repo.path());
    EXPECT_EQ(back.messageField()->text(), QStringLiteral("Whitespace fix"));
    EXPECT_EQ(git.commitDraft(other.path()), QStringLiteral("Docs"));
}

// A pre-commit hook that hangs: the popover says "Committing…" with "Stop Commit", which ends git and
// its hook within seconds, leaves no lock behind and keeps the message; a popover opened meanwhile, and
// the picker's line, offer the same Stop.
// A hook that hangs, whether it goes when git is asked to stop or ignores SIGTERM and would run on
// after git has gone: Stop Commit ends it either way.
class HungCommitHooks : public GitOperations, public ::testing::WithParamInterface<const char*> {};

INSTANTIATE_TEST_SUITE_P(GitOperations, HungCommitHooks,
                         ::testing::Values("echo $$ > '%1'\nexec sleep 600\n",
                                           "trap '' TERM\necho $$ > '%1'\nwhile :; do sleep 1; done\n"),
                         [](const auto& info) {
                             return std::string(info.index == 0 ? "StopsWhenAsked" : "IgnoresSigterm");
                         });

TEST_P(HungCommitHooks, AHungCommitCanBeStopped)
{
    repo.writeFile(QStringLiteral("a.txt"), "1\n");
    repo.commitAll(QStringLiteral("base"));
    const QString hookPid = home.path() + QStringLiteral("/hook.pid");
    ASSERT_TRUE(writeHook(repo.path() + QStringLiteral("/.git"), QStringLiteral("pre-commit"),
                          QString::fromUtf8(GetParam()).arg(hookPid).toUtf8()));
    repo.writeFile(QStringLiteral("a.txt"), "2\n");
    ASSERT_TRUE(repo.git({QStringLiteral("add"), QStringLiteral("a.txt")}).ok());
    select(repo.path());
    GitManager& git = makeManager();
    ASSERT_TRUE(refreshAndWait());

    GitCommitPopoverContent commit([] {}, git);
    commit.show();
    EXPECT_FALSE(commit.stopButton()->isVisibleTo(&commit));
    QTest::keyClicks(commit.messageField(), QStringLiteral("Hung"));
    QTest::mouseClick(commit.commitButton(), Qt::LeftButton);
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return QFileInfo(hookPid).size() > 0; }, 30000)) << "the hook ran";
    EXPECT_EQ(commit.commitStatusText(), QStringLiteral("Committing\u2026"));
    EXPECT_TRUE(commit.stopButton()->isVisibleTo(&commit));
    EXPECT_EQ(commit.stopButton()->text(), QStringLiteral("Stop Commit"));

    // Opened again while it runs: the same state and the same Stop, and no second commit to start.
    GitCommitPopoverContent reopened([] {}, git);
    reopened.show();
    EXPECT_EQ(reopened.commitStatusText(), QStringLiteral("Committing\u2026"));
    EXPECT_TRUE(reopened.stopButton()->isVisibleTo(&reopened));
    EXPECT_FALSE(reopened.commitButton()->isEnabled());
    GitRepoBranchPopoverContent picker(
        git.listRepos(), [] {}, git);
    EXPECT_TRUE(picker.operationLine()->cancelButton()->isVisibleTo(&picker));
    EXPECT_EQ(picker.operationLine()->cancelButton()->text(), QStringLiteral("Stop Commit"));
    tessarine::testing::saveScreenshot(commit, QStringLiteral("git-commit-hung-hook-stop"));

    QElapsedTimer stopping;
    stopping.start();
    QTest::mouseClick(commit.stopButton(), Qt::LeftButton);
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return !commit.isCommitting(); }, 30000)) << "still committing";
    EXPECT_LT(stopping.elapsed(), 30000);
    EXPECT_EQ(git.localOperationStatus().text(), QStringLiteral("Commit cancelled"));
    EXPECT_EQ(commit.messageField()->text(), QStringLiteral("Hung")) << "the message stays";
    EXPECT_FALSE(commit.stopButton()->isVisibleTo(&commit));
    EXPECT_FALSE(reopened.stopButton()->isVisibleTo(&reopened));
    EXPECT_TRUE(reopened.commitButton()->isEnabled());
    const qint64 pid = [&] {
        QFile file(hookPid);
        return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().toLongLong() : qint64(0);
    }();
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(
        tessarine::testing::waitUntil([&] { return ::kill(pid_t(pid), 0) != 0; }, tessarine::testing::kEventBoundMs))
        << "the hook runs on";
    EXPECT_FALSE(QFile::exists(repo.path() + QStringLiteral("/.git/index.lock")));

    // The next attempt runs (the hook now lets it through).
    ASSERT_TRUE(writeHook(repo.path() + QStringLiteral("/.git"), QStringLiteral("pre-commit"), "exit 0\n"));
    QTest::mouseClick(commit.commitButton(), Qt::LeftButton);
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return !commit.isCommitting(); }, 30000));
    EXPECT_EQ(
        repo.git({QStringLiteral("log"), QStringLiteral("-1"), QStringLiteral("--format=%s")}).standardOutput.trimmed(),
        "Hung");
}

// A hook that colours its words: what the popover shows is the words, without the terminal's codes.
// A hook that prints tens of megabytes: the manager hands the views a bounded part of it, its start
// and its end, and says what was left out.
TEST_F(GitOperations, HookOutputIsShownWithoutTerminalCodesAndBounded)
{
    GitRepo remote(true);
    repo.writeFile(QStringLiteral("f.txt"), "1\n");
    repo.commitAll(QStringLiteral("one"));
    ASSERT_TRUE(repo.addRemoteAndPush(remote));
    ASSERT_TRUE(writeHook(repo.path() + QStringLiteral("/.git"), QStringLiteral("pre-commit"),
                          "printf '\\033[31mDENIED\\033[0m: \\033[1mf.txt\\033[22m has a \\033]8;;https://x/\\007link"
                          "\\033]8;;\\007\\n' >&2\nexit 1\n"));
    repo.writeFile(QStringLiteral("f.txt"), "2\n");
    ASSERT_TRUE(repo.git({QStringLiteral("add"), QStringLiteral("f.txt")}).ok());
    select(repo.path());
    GitManager& git = makeManager();
    ASSERT_TRUE(refreshAndWait());
    ASSERT_TRUE(runAndWait([&](auto d) { git.commit(QStringLiteral("Coloured"), d); }));
    const GitOperationStatus refused = git.localOperationStatus();
    ASSERT_EQ(refused.phase, GitOperationStatus::Phase::failed);
    EXPECT_EQ(refused.text(), QStringLiteral("Commit failed: DENIED: f.txt has a link"));
    EXPECT_EQ(refused.output, QStringLiteral("DENIED: f.txt has a link"));

    // 40 MB from the server's hook, before it refuses.
    ASSERT_TRUE(writeHook(remote.path(), QStringLiteral("pre-receive"),
                          "echo 'first line of the hook' >&2\n"
                          "head -c 41943040 /dev/zero | tr '\\0' 'x' | fold -w 100 >&2\n"
                          "echo 'last line of the hook' >&2\nexit 1\n"));
    ASSERT_TRUE(writeHook(repo.path() + QStringLiteral("/.git"), QStringLiteral("pre-commit"), "exit 0\n"));
    ASSERT_TRUE(runAndWait([&](auto d) { git.commit(QStringLiteral("Two"), d); }));
    ASSERT_TRUE(runAndWait([&](auto d) { git.push(d); }, 120000));
    const GitOperationStatus pushed = git.remoteOperationStatus();
    ASSERT_EQ(pushed.phase, GitOperationStatus::Phase::failed);
    EXPECT_TRUE(pushed.output.startsWith(QStringLiteral("remote: first line of the hook")))
        << pushed.output.left(200).toStdString();
    EXPECT_LE(pushed.output.size(), kShownOutputChars + 200);
    // The end shows too, where the hook and git say why (the hook's last words follow its last, unended
    // line of x).
    EXPECT_TRUE(pushed.output.contains(QStringLiteral("last line of the hook")))
        << pushed.output.right(400).toStdString();
    EXPECT_TRUE(pushed.output.contains(QStringLiteral("error: failed to push some refs")))
        << pushed.output.right(400).toStdString();
    EXPECT_TRUE(pushed.fullText().contains(QStringLiteral("pre-receive hook declined")))
        << pushed.fullText().toStdString();
}

} // namespace
