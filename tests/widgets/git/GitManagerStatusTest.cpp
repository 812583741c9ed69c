// The status poll against real repositories under a temporary HOME, with a bare remote over file://.

#include "widgets/git/GitManagerFixture.h"

#include <QFileInfo>
#include <QThread>
#include <QTimer>

using namespace tessarine::widgets::git;
using tessarine::testing::GitRepo;

namespace {

class GitManagerStatus : public GitManagerTest {};

TEST_F(GitManagerStatus, WithoutARepositoryTheMessageSaysWhatToDo)
{
    GitManager& git = makeManager();
    git.refresh();
    EXPECT_EQ(git.branch(), QString());
    EXPECT_EQ(git.ahead(), 0);
    EXPECT_EQ(git.behind(), 0);
    EXPECT_EQ(git.changedCount(), 0);
    EXPECT_EQ(git.errorMessage(), QStringLiteral("Add watched folders in Settings"));

    // A watched folder that no longer resolves still counts as configured.
    const QString gone = home.file(QStringLiteral("gone/"));
    watch({gone});
    QDir(gone).removeRecursively();
    git.refresh();
    EXPECT_EQ(git.errorMessage(), QStringLiteral("Select a project"));

    // A selected folder without ".git" is no repository.
    select(home.file(QStringLiteral("plain/")));
    git.refresh();
    EXPECT_EQ(git.errorMessage(), QStringLiteral("Select a project"));
    EXPECT_FALSE(git.selectedRepoURL());
}

TEST_F(GitManagerStatus, ReadsBranchCountsAndChangesOfARealRepository)
{
    GitRepo remote(true);
    GitRepo work;
    ASSERT_TRUE(work.isValid() && remote.isValid());
    work.writeFile(QStringLiteral("a.txt"), "a\n");
    work.writeFile(QStringLiteral("old name.txt"), "moved\n");
    ASSERT_FALSE(work.commitAll(QStringLiteral("first")).isEmpty());
    ASSERT_TRUE(work.addRemoteAndPush(remote));

    // Someone else pushes one commit; locally two more commits: 2 ahead, 1 behind after a fetch.
    ASSERT_TRUE(pushFromAnotherClone(remote, QStringLiteral("theirs.txt")));
    work.writeFile(QStringLiteral("b.txt"), "b\n");
    work.commitAll(QStringLiteral("second"));
    work.writeFile(QStringLiteral("c.txt"), "c\n");
    work.commitAll(QStringLiteral("third"));
    ASSERT_TRUE(work.git({QStringLiteral("fetch"), QStringLiteral("--quiet")}).ok());

    // Changes: one modified, one untracked with a space, one staged rename (counted once).
    work.writeFile(QStringLiteral("a.txt"), "changed\n");
    work.writeFile(QStringLiteral("new file.txt"), "new\n");
    ASSERT_TRUE(work.git({QStringLiteral("mv"), QStringLiteral("old name.txt"), QStringLiteral("new name.txt")}).ok());

    select(work.path());
    GitManager& git = makeManager();
    QSignalSpy branchChanged(&git, &GitManager::branchChanged);
    ASSERT_TRUE(refreshAndWait());
    EXPECT_EQ(git.branch(), QStringLiteral("main"));
    EXPECT_EQ(git.ahead(), 2);
    EXPECT_EQ(git.behind(), 1);
    EXPECT_EQ(git.changedCount(), 3);
    EXPECT_EQ(git.errorMessage(), std::nullopt);
    EXPECT_EQ(branchChanged.count(), 1);

    // The same status again tells nobody.
    QSignalSpy anyChange(&git, &GitManager::changedCountChanged);
    ASSERT_TRUE(refreshAndWait());
    EXPECT_EQ(branchChanged.count(), 1);
    EXPECT_EQ(anyChange.count(), 0);
}

TEST_F(GitManagerStatus, PathsAreStandardisedAndLinkedWorkTreesCount)
{
    GitRepo work;
    work.writeFile(QStringLiteral("f"), "x");
    work.commitAll(QStringLiteral("first"));
    const QString linked = home.path() + QStringLiteral("/linked-tree");
    ASSERT_TRUE(work.git({QStringLiteral("worktree"), QStringLiteral("add"), QStringLiteral("--quiet"), QStringLiteral("-b"),
                          QStringLiteral("side"), linked})
                    .ok());
    ASSERT_TRUE(QFileInfo(linked + QStringLiteral("/.git")).isFile());

    GitManager& git = makeManager();
    // A leading tilde and a trailing slash.
    select(QStringLiteral("~/linked-tree/"));
    ASSERT_TRUE(refreshAndWait());
    EXPECT_EQ(git.branch(), QStringLiteral("side"));
    EXPECT_EQ(git.errorMessage(), std::nullopt);
    // Operations take the stored text as it is: a tilde path offers them no folder.
    EXPECT_FALSE(git.selectedRepoURL());

    select(linked + QStringLiteral("/"));
    EXPECT_EQ(git.selectedRepoURL(), linked);
}

TEST_F(GitManagerStatus, DetachedHeadAndNoUpstreamReadAsEmptyAndZero)
{
    GitRepo work;
    work.writeFile(QStringLiteral("f"), "1");
    work.commitAll(QStringLiteral("one"));
    work.writeFile(QStringLiteral("f"), "2");
    work.commitAll(QStringLiteral("two"));
    ASSERT_TRUE(work.git({QStringLiteral("checkout"), QStringLiteral("--quiet"), QStringLiteral("--detach"),
                          QStringLiteral("HEAD~1")})
                    .ok());
    select(work.path());
    GitManager& git = makeManager();
    ASSERT_TRUE(refreshAndWait());
    EXPECT_EQ(git.branch(), QString());
    EXPECT_EQ(git.ahead(), 0);
    EXPECT_EQ(git.behind(), 0);
    EXPECT_EQ(git.changedCount(), 0);
}

TEST_F(GitManagerStatus, AFolderNamedLikeABareRepositoryRunsInItselfButOperatesFromItsParent)
{
    const QString site = home.path() + QStringLiteral("/site.git");
    ASSERT_TRUE(GitRepo::run(home.path(), {QStringLiteral("init"), QStringLiteral("--quiet"),
                                           QStringLiteral("--initial-branch=pages"), site})
                    .ok());
    select(site);
    GitManager& git = makeManager();
    EXPECT_EQ(git.selectedRepoURL(), home.path());
    ASSERT_TRUE(refreshAndWait());
    EXPECT_EQ(git.branch(), QStringLiteral("pages"));
}

TEST_F(GitManagerStatus, WithoutGitTheStatusIsEmptyAndNoMessageShows)
{
    GitRepo work;
    select(work.path());
    GitManager& git = makeManager(std::nullopt);
    ASSERT_TRUE(refreshAndWait());
    EXPECT_EQ(git.branch(), QString());
    EXPECT_EQ(git.changedCount(), 0);
    EXPECT_EQ(git.errorMessage(), std::nullopt);
}

TEST_F(GitManagerStatus, ALateStatusIsDroppedWhenTheSelectionMovedOn)
{
    GitRepo slow;
    GitRepo fast;
    slow.writeFile(QStringLiteral("f"), "x");
    slow.commitAll(QStringLiteral("slow"));
    ASSERT_TRUE(slow.git({QStringLiteral("checkout"), QStringLiteral("--quiet"), QStringLiteral("-b"), QStringLiteral("slow-branch")}).ok());
    fast.writeFile(QStringLiteral("f"), "y");
    fast.commitAll(QStringLiteral("fast"));
    ASSERT_TRUE(fast.git({QStringLiteral("checkout"), QStringLiteral("--quiet"), QStringLiteral("-b"), QStringLiteral("fast-branch")}).ok());

    // A git that takes its time in the first repository only.
    const QString standIn = home.path() + QStringLiteral("/slow-git");
    QFile script(standIn);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write(QStringLiteral("#!/bin/sh\ncase \"$PWD\" in '%1') sleep 1;; esac\nexec /usr/bin/git \"$@\"\n")
                     .arg(slow.path())
                     .toUtf8());
    script.close();
    QFile::setPermissions(standIn, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    GitManager& git = makeManager(standIn);
    QSignalSpy finished(&git, &GitManager::statusRunFinished);
    select(slow.path());
    git.refresh();
    select(fast.path());
    git.refresh();
    ASSERT_TRUE(finished.wait(20000));
    if (finished.count() < 2) {
        ASSERT_TRUE(finished.wait(20000));
    }
    ASSERT_EQ(finished.count(), 2);
    // The fast one lands first and is applied; the slow one arrives after and is dropped.
    EXPECT_TRUE(finished.at(0).at(0).toBool());
    EXPECT_FALSE(finished.at(1).at(0).toBool());
    EXPECT_EQ(git.branch(), QStringLiteral("fast-branch"));
}

TEST_F(GitManagerStatus, AnOlderStatusLandingAfterANewerOneIsDropped)
{
    GitRepo repo;
    repo.writeFile(QStringLiteral("f"), "x");
    repo.commitAll(QStringLiteral("base"));

    // The first git run of all reads its answer and then holds until the test lets it go, so the
    // first status run lands after the second.
    const QString held = home.path() + QStringLiteral("/held");
    const QString release = home.path() + QStringLiteral("/release");
    const QString standIn = home.path() + QStringLiteral("/holding-git");
    QFile script(standIn);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write(QStringLiteral("#!/bin/sh\n/usr/bin/git \"$@\"\nstatus=$?\n"
                                "if mkdir '%1' 2>/dev/null; then\n"
                                "  i=0; while [ ! -e '%2' ] && [ $i -lt 1200 ]; do sleep 0.05; i=$((i+1)); done\n"
                                "fi\nexit $status\n")
                     .arg(held, release)
                     .toUtf8());
    script.close();
    QFile::setPermissions(standIn, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    select(repo.path());
    GitManager& git = makeManager(standIn);
    QSignalSpy finished(&git, &GitManager::statusRunFinished);
    git.refresh();
    QDeadlineTimer deadline(30000);
    while (!QFileInfo::exists(held) && !deadline.hasExpired())
        QThread::msleep(10);
    ASSERT_TRUE(QFileInfo::exists(held)) << "the first run never read the branch";
    ASSERT_TRUE(repo.git({QStringLiteral("checkout"), QStringLiteral("--quiet"), QStringLiteral("-b"), QStringLiteral("newer")}).ok());
    git.refresh();
    ASSERT_TRUE(finished.wait(30000));
    EXPECT_TRUE(finished.at(0).at(0).toBool());
    EXPECT_EQ(git.branch(), QStringLiteral("newer"));
    EXPECT_TRUE(git.isStatusRunInFlight());

    QFile(release).open(QIODevice::WriteOnly);
    ASSERT_TRUE(finished.wait(30000));
    EXPECT_FALSE(finished.at(1).at(0).toBool()) << "the older reading was applied over the newer";
    EXPECT_EQ(git.branch(), QStringLiteral("newer"));
    EXPECT_FALSE(git.isStatusRunInFlight());
}

TEST_F(GitManagerStatus, ThePollRunsEveryFiveSeconds)
{
    auto o = options();
    o.startPolling = true;
    manager = std::make_unique<GitManager>(*store, o);
    ASSERT_TRUE(manager->refreshTimer());
    EXPECT_EQ(manager->refreshTimer()->interval(), 5000);
    EXPECT_TRUE(manager->refreshTimer()->isActive());
    // The first refresh comes at once, on the next turn.
    QCoreApplication::processEvents();
    EXPECT_EQ(manager->errorMessage(), QStringLiteral("Add watched folders in Settings"));
}

} // namespace
