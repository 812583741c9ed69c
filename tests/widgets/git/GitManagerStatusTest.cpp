// The status poll against real repositories under a temporary HOME, with a bare remote over file://.

#include "widgets/git/GitManagerFixture.h"

#include "support/Screenshots.h"
#include "support/WaitUntil.h"
#include "widgets/git/GitMenuBarView.h"
#include "widgets/git/GitStagePopoverContent.h"
#include "widgets/git/GitStripRow.h"
#include "widgets/git/RepoBranchLabel.h"
#include "widgets/git/StripGlyph.h"
#include "widgets/git/StripPill.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <QFileInfo>
#include <QThread>
#include <QTimer>

using namespace tessarine::widgets::git;
using tessarine::testing::GitRepo;

namespace {

class GitManagerStatus : public GitManagerTest {};

void saveItemScreenshot(QWidget& widget, const QString& name)
{
    widget.adjustSize();
    tessarine::testing::saveScreenshot(widget, QStringLiteral("git-") + name);
}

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

    // A selected folder without ".git" is no repository; one that is gone is said to be gone. The
    // disk is looked at on a worker: until it answers, nothing is claimed.
    select(home.file(QStringLiteral("plain/")));
    EXPECT_EQ(git.errorMessage(), std::nullopt);
    EXPECT_FALSE(git.statusKnown());
    ASSERT_TRUE(refreshAndWait());
    EXPECT_EQ(git.errorMessage(), QStringLiteral("Not a git repository"));
    EXPECT_EQ(git.presence(), GitRepoPresence::notARepository);
    EXPECT_FALSE(git.selectedRepoURL());
    select(home.path() + QStringLiteral("/deleted"));
    ASSERT_TRUE(refreshAndWait());
    EXPECT_EQ(git.errorMessage(), QStringLiteral("Repository not found"));
    EXPECT_EQ(git.presence(), GitRepoPresence::missing);
    EXPECT_EQ(git.branch(), QString());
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
    ASSERT_TRUE(work.git({QStringLiteral("worktree"), QStringLiteral("add"), QStringLiteral("--quiet"),
                          QStringLiteral("-b"), QStringLiteral("side"), linked})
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

// Counts git has not read are unknown, never zero: right after another repository is picked (the old
// one's must not show under the new name), and after a status that did not finish.
TEST_F(GitManagerStatus, AStatusNotReadYetOrThatTimedOutIsUnknownNotZero)
{
    GitRepo busy;
    GitRepo other;
    busy.writeFile(QStringLiteral("a"), "1");
    busy.commitAll(QStringLiteral("one"));
    busy.writeFile(QStringLiteral("a"), "2");
    busy.writeFile(QStringLiteral("b"), "new");
    other.writeFile(QStringLiteral("c"), "1");
    other.commitAll(QStringLiteral("one"));
    // A git whose status never finishes in `other`.
    const QString standIn = writeStandIn(QStringLiteral("hanging-git"),
                                         QStringLiteral("#!/bin/sh\n"
                                                        "[ \"$PWD\" = '%1' ] && [ \"$1\" = status ] && exec sleep 60\n"
                                                        "exec /usr/bin/git \"$@\"\n")
                                             .arg(other.path()));
    ASSERT_FALSE(standIn.isEmpty());
    auto o = options(standIn);
    // Long enough for the git that does finish to read `busy` on a loaded machine.
    o.queryTimeout = std::chrono::seconds(4);
    manager = std::make_unique<GitManager>(*store, o);
    GitManager& git = *manager;
    GitMenuBarView view(git, *store, false);

    select(busy.path());
    ASSERT_TRUE(refreshAndWait());
    EXPECT_TRUE(git.statusKnown());
    EXPECT_EQ(git.changedCount(), 2);
    EXPECT_EQ(view.row()->changedCountText()->text(), QStringLiteral("2"));

    // Picked, not read yet: nothing of `busy` shows under `other`'s name.
    select(other.path());
    EXPECT_FALSE(git.statusKnown());
    EXPECT_EQ(git.changedCount(), 0);
    EXPECT_EQ(view.row()->repoButton()->name(), QFileInfo(other.path()).fileName());
    EXPECT_EQ(view.row()->repoButton()->branch(), QString::fromUtf8("\u2026"));
    EXPECT_EQ(view.row()->changedCountText()->text(), QStringLiteral("?"));
    EXPECT_EQ(view.row()->pushButton()->text(), QStringLiteral("\u2191?"));

    // Read, but git's status did not finish: the branch is known, the counts are not.
    ASSERT_TRUE(statusRunsLanded());
    EXPECT_FALSE(git.statusKnown());
    ASSERT_TRUE(git.statusFailure());
    EXPECT_EQ(*git.statusFailure(), QStringLiteral("git status took longer than 4 s"));
    EXPECT_EQ(view.row()->repoButton()->branch(), QStringLiteral("main"));
    EXPECT_EQ(view.row()->changedCountText()->text(), QStringLiteral("?"));
    EXPECT_EQ(view.row()->repoButton()->toolTip(), QStringLiteral("Status unknown: git status took longer than 4 s"));
    saveItemScreenshot(view, QStringLiteral("strip-item-status-unknown"));

    // The stage list says it could not list the changes, and offers nothing to stage.
    GitStagePopoverContent stage({}, git);
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return !stage.isLoading(); }));
    const QLabel* empty = stage.findChild<QLabel*>(QStringLiteral("emptyText"));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->text(), QStringLiteral("Changes unknown: git status took longer than 4 s"));
    EXPECT_FALSE(stage.stageButton()->isEnabled());

    // Back to a repository git reads: known again.
    select(busy.path());
    ASSERT_TRUE(statusRunsLanded());
    EXPECT_TRUE(git.statusKnown());
    EXPECT_EQ(git.statusFailure(), std::nullopt);
    EXPECT_EQ(view.row()->changedCountText()->text(), QStringLiteral("2"));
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
    ASSERT_TRUE(slow.git({QStringLiteral("checkout"), QStringLiteral("--quiet"), QStringLiteral("-b"),
                          QStringLiteral("slow-branch")})
                    .ok());
    fast.writeFile(QStringLiteral("f"), "y");
    fast.commitAll(QStringLiteral("fast"));
    ASSERT_TRUE(fast.git({QStringLiteral("checkout"), QStringLiteral("--quiet"), QStringLiteral("-b"),
                          QStringLiteral("fast-branch")})
                    .ok());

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
    // The manager reads each newly selected repository by itself; the fast one does not wait for the
    // slow one.
    select(slow.path());
    ASSERT_TRUE(git.isStatusRunInFlight());
    select(fast.path());
    ASSERT_TRUE(statusRunsLanded());
    ASSERT_EQ(finished.count(), 2);
    // The fast one lands first and is applied; the slow one arrives after and is dropped.
    EXPECT_TRUE(finished.at(0).at(0).toBool());
    EXPECT_FALSE(finished.at(1).at(0).toBool());
    EXPECT_EQ(git.branch(), QStringLiteral("fast-branch"));
}

TEST_F(GitManagerStatus, ARefreshDuringARunWaitsForItAndThenReadsOnceMore)
{
    GitRepo repo;
    repo.writeFile(QStringLiteral("f"), "x");
    repo.commitAll(QStringLiteral("base"));

    // The first git run of all reads its answer and then holds until the test lets it go.
    const QString held = home.path() + QStringLiteral("/held");
    const QString release = home.path() + QStringLiteral("/release");
    const QString runs = home.path() + QStringLiteral("/runs");
    const QString standIn = home.path() + QStringLiteral("/holding-git");
    QFile script(standIn);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write(QStringLiteral("#!/bin/sh\n[ \"$1\" = branch ] && echo run >> '%3'\n/usr/bin/git \"$@\"\nstatus=$?\n"
                                "if mkdir '%1' 2>/dev/null; then\n"
                                "  i=0; while [ ! -e '%2' ] && [ $i -lt 1200 ]; do sleep 0.05; i=$((i+1)); done\n"
                                "fi\nexit $status\n")
                     .arg(held, release, runs)
                     .toUtf8());
    script.close();
    QFile::setPermissions(standIn, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    auto runCount = [&] {
        QFile file(runs);
        return file.open(QIODevice::ReadOnly) ? file.readAll().count('\n') : 0;
    };

    select(repo.path());
    GitManager& git = makeManager(standIn);
    QSignalSpy finished(&git, &GitManager::statusRunFinished);
    git.refresh();
    QDeadlineTimer deadline(30000);
    while (!QFileInfo::exists(held) && !deadline.hasExpired())
        QThread::msleep(10);
    ASSERT_TRUE(QFileInfo::exists(held)) << "the first run never read the branch";
    ASSERT_TRUE(
        repo.git({QStringLiteral("checkout"), QStringLiteral("--quiet"), QStringLiteral("-b"), QStringLiteral("newer")})
            .ok());
    // However often it is asked meanwhile, no second run starts beside the held one.
    for (int i = 0; i < 5; ++i)
        git.refresh();
    QCoreApplication::processEvents();
    EXPECT_EQ(runCount(), 1);
    EXPECT_TRUE(finished.isEmpty());

    QFile(release).open(QIODevice::WriteOnly);
    ASSERT_TRUE(statusRunsLanded());
    // The held run is applied, then exactly one more reads what changed meanwhile.
    EXPECT_EQ(runCount(), 2);
    ASSERT_EQ(finished.count(), 2);
    EXPECT_TRUE(finished.at(0).at(0).toBool());
    EXPECT_TRUE(finished.at(1).at(0).toBool());
    EXPECT_EQ(git.branch(), QStringLiteral("newer"));
}

// ---- What is in progress, and what is gone ----------------------------------------------------------

struct ProgressCase {
    const char* name;
    // Runs in a repository on "main" whose branch "feature" changed the same line of "f".
    std::function<void(const GitRepo&)> start;
    GitRepoState state;
    QString branch;
    QString stripLine;
};

TEST_F(GitManagerStatus, AnOperationLeftHalfDoneIsShownAsSuch)
{
    const auto git = [](const GitRepo& repo, QStringList arguments) { return repo.git(arguments); };
    const std::vector<ProgressCase> cases{
        {"rebase stopped on a conflict",
         [&](const GitRepo& r) {
             git(r, {"checkout", "--quiet", "feature"});
             EXPECT_FALSE(git(r, {"rebase", "main"}).ok());
         },
         GitRepoState::rebasing, QString(), QStringLiteral("Rebasing feature")},
        {"merge stopped on a conflict",
         [&](const GitRepo& r) {
             EXPECT_FALSE(git(r, {"merge", "feature"}).ok());
         },
         GitRepoState::merging, QStringLiteral("main"), QStringLiteral("Merging on main")},
        {"cherry-pick stopped on a conflict",
         [&](const GitRepo& r) {
             EXPECT_FALSE(git(r, {"cherry-pick", "feature"}).ok());
         },
         GitRepoState::cherryPicking, QStringLiteral("main"), QStringLiteral("Cherry-picking on main")},
        {"revert stopped on a conflict",
         [&](const GitRepo& r) {
             r.writeFile(QStringLiteral("f"), "later\n");
             r.commitAll(QStringLiteral("later"));
             EXPECT_FALSE(git(r, {"revert", "--no-edit", "HEAD~1"}).ok());
         },
         GitRepoState::reverting, QStringLiteral("main"), QStringLiteral("Reverting on main")},
        {"nothing in progress", [](const GitRepo&) {}, GitRepoState::ready, QStringLiteral("main"),
         QStringLiteral("main")},
    };
    for (const ProgressCase& c : cases) {
        SCOPED_TRACE(c.name);
        GitRepo repo;
        repo.writeFile(QStringLiteral("f"), "base\n");
        repo.commitAll(QStringLiteral("base"));
        git(repo, {"checkout", "--quiet", "-b", "feature"});
        repo.writeFile(QStringLiteral("f"), "theirs\n");
        repo.commitAll(QStringLiteral("theirs"));
        git(repo, {"checkout", "--quiet", "main"});
        repo.writeFile(QStringLiteral("f"), "mine\n");
        repo.commitAll(QStringLiteral("mine"));
        c.start(repo);

        select(repo.path());
        GitManager& manager = makeManager();
        ASSERT_TRUE(refreshAndWait());
        EXPECT_EQ(manager.progress().state, c.state);
        EXPECT_EQ(manager.branch(), c.branch);
        GitMenuBarView view(manager, *store, false);
        EXPECT_EQ(view.row()->repoButton()->branch(), c.stripLine);
        EXPECT_EQ(view.row()->repoButton()->isBranchWarning(), c.state != GitRepoState::ready);
        if (c.state == GitRepoState::rebasing)
            saveItemScreenshot(view, QStringLiteral("strip-item-rebasing"));
    }
}

TEST_F(GitManagerStatus, ARepositoryDeletedWhileSelectedIsShownAsMissing)
{
    const QString path = home.path() + QStringLiteral("/project");
    ASSERT_TRUE(GitRepo::run(home.path(), {QStringLiteral("init"), QStringLiteral("--quiet"),
                                           QStringLiteral("--initial-branch=main"), path})
                    .ok());
    select(path);
    GitManager& git = makeManager();
    ASSERT_TRUE(refreshAndWait());
    EXPECT_EQ(git.presence(), GitRepoPresence::present);
    GitMenuBarView view(git, *store, false);
    ASSERT_TRUE(QDir(path).removeRecursively());

    // Whether the folder is there is asked on a worker (a hung mount must not hold the strip).
    ASSERT_TRUE(refreshAndWait());
    EXPECT_EQ(git.presence(), GitRepoPresence::missing);
    EXPECT_EQ(git.errorMessage(), QStringLiteral("Repository not found"));
    // The item keeps the name it was chosen under and says what became of it.
    EXPECT_EQ(view.row()->repoButton()->name(), QStringLiteral("project"));
    EXPECT_EQ(view.row()->repoButton()->branch(), QStringLiteral("Not found"));
    EXPECT_TRUE(view.row()->repoButton()->isBranchWarning());
    // Nothing is offered that could only fail.
    for (QWidget* part :
         {static_cast<QWidget*>(view.row()->stageButton()), static_cast<QWidget*>(view.row()->fetchButton()),
          view.row()->changedCount(), view.row()->remote()})
        EXPECT_FALSE(part->isVisibleTo(&view)) << part->objectName().toStdString();
    saveItemScreenshot(view, QStringLiteral("strip-item-missing"));
}

TEST_F(GitManagerStatus, ASubmodulesCheckoutIsNotListedAsARepositoryOfItsOwn)
{
    const QString watched = home.path() + QStringLiteral("/Code");
    QDir().mkpath(watched);
    GitRepo library;
    library.writeFile(QStringLiteral("lib.c"), "int x;\n");
    library.commitAll(QStringLiteral("library"));
    const QString super = watched + QStringLiteral("/super");
    ASSERT_TRUE(GitRepo::run(watched, {QStringLiteral("init"), QStringLiteral("--quiet"),
                                       QStringLiteral("--initial-branch=main"), super})
                    .ok());
    const auto added = GitRepo::run(super, {QStringLiteral("-c"), QStringLiteral("protocol.file.allow=always"),
                                            QStringLiteral("submodule"), QStringLiteral("--quiet"),
                                            QStringLiteral("add"), library.fileUrl(), QStringLiteral("sub/lib")});
    ASSERT_TRUE(added.ok()) << added.standardError.toStdString();
    ASSERT_TRUE(QFileInfo(super + QStringLiteral("/sub/lib/.git")).isFile());
    // A linked work tree also has a ".git" file, and is a repository to pick.
    const QString linked = watched + QStringLiteral("/super-side");
    ASSERT_TRUE(GitRepo::run(super, {QStringLiteral("commit"), QStringLiteral("--quiet"), QStringLiteral("-m"),
                                     QStringLiteral("add lib")})
                    .ok());
    ASSERT_TRUE(GitRepo::run(super, {QStringLiteral("worktree"), QStringLiteral("add"), QStringLiteral("--quiet"),
                                     QStringLiteral("-b"), QStringLiteral("side"), linked})
                    .ok());

    watch({watched, super});
    GitManager& git = makeManager();
    QStringList names;
    for (const RepoEntry& entry : git.listRepos())
        names.append(entry.name);
    EXPECT_EQ(names, (QStringList{"super", "super-side"}));

    // The views' listing, made on a worker, agrees.
    QSignalSpy listed(&git, &GitManager::reposChanged);
    git.reloadRepos();
    ASSERT_TRUE(listed.wait(tessarine::testing::kEventBoundMs));
    names.clear();
    for (const RepoEntry& entry : git.repos())
        names.append(entry.name);
    EXPECT_EQ(names, (QStringList{"super", "super-side"}));
}

} // namespace
