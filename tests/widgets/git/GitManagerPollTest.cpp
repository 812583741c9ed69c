// When the manager reads the status by itself: never without a repository, when the repository's
// files change, on a safety poll that slows down for a slow repository, and never two runs at once.

#include "widgets/git/GitManagerFixture.h"

#include "support/Screenshots.h"
#include "support/WaitUntil.h"
#include "widgets/git/GitMenuBarView.h"
#include "widgets/git/GitSettings.h"
#include "widgets/git/GitStripRow.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QSaveFile>
#include <QTimer>
#include <QVBoxLayout>

using namespace tessarine::widgets::git;
using tessarine::testing::GitRepo;
using tessarine::testing::waitUntil;

namespace {

class GitManagerPoll : public GitManagerTest {
protected:
    GitManager& makePollingManager(std::optional<QString> git, std::chrono::milliseconds safetyPoll,
                                   std::function<void(GitManager::Options&)> adjust = {})
    {
        auto o = options(std::move(git));
        o.startPolling = true;
        o.safetyPollInterval = safetyPoll;
        o.watchSettleTime = std::chrono::milliseconds(20);
        if (adjust)
            adjust(o);
        manager = std::make_unique<GitManager>(*store, o);
        return *manager;
    }

    // A manager over `repo` whose git notes every status run in `log`, with the safety poll ten minutes
    // away, once its first read has landed; null when the stand-in could not be written.
    GitManager* makeStatusCountingManager(const GitRepo& repo)
    {
        const QString counting = writeStandIn(
            QStringLiteral("counting-git"),
            QStringLiteral("#!/bin/sh\n[ \"$1\" = status ] && echo status >> '%1'\nexec /usr/bin/git \"$@\"\n")
                .arg(log()));
        if (counting.isEmpty())
            return nullptr;
        select(repo.path());
        GitManager& git = makePollingManager(counting, std::chrono::minutes(10));
        if (!waitUntil([&] { return git.branch() == QStringLiteral("main"); }) || !statusRunsLanded())
            return nullptr;
        return &git;
    }

    // A git that takes `seconds` over each status run and notes in `log` every run that starts while
    // another one is still under way.
    QString slowGit(const QString& seconds)
    {
        const QString standIn = home.path() + QStringLiteral("/slow-git");
        const QString lock = home.path() + QStringLiteral("/run.lock");
        QFile script(standIn);
        if (!script.open(QIODevice::WriteOnly))
            return QString();
        script.write(QStringLiteral("#!/bin/sh\n"
                                    "case \"$1 $2\" in\n"
                                    "  'branch --show-current')\n"
                                    "    mkdir '%1' 2>/dev/null || echo overlap >> '%2'\n"
                                    "    echo run >> '%2'; sleep %3;;\n"
                                    "  status*) rmdir '%1' 2>/dev/null;;\n"
                                    "esac\n"
                                    "exec /usr/bin/git \"$@\"\n")
                         .arg(lock, log(), seconds)
                         .toUtf8());
        script.close();
        QFile::setPermissions(standIn, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return standIn;
    }
    QString log() const { return home.path() + QStringLiteral("/runs.log"); }
    QStringList logLines() const
    {
        QFile file(log());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts)
                                              : QStringList();
    }
};

TEST_F(GitManagerPoll, WithoutARepositoryNothingPollsOrWatches)
{
    GitManager& git = makePollingManager(QStringLiteral("/usr/bin/git"), std::chrono::milliseconds(50));
    QCoreApplication::processEvents();
    EXPECT_EQ(git.errorMessage(), QStringLiteral("Add watched folders in Settings"));
    ASSERT_TRUE(git.refreshTimer());
    EXPECT_FALSE(git.refreshTimer()->isActive()) << "no repository, no poll";
    EXPECT_TRUE(git.watchedPaths().isEmpty());

    // A repository chosen: its files are watched and the safety poll runs.
    GitRepo repo;
    repo.writeFile(QStringLiteral("f"), "x");
    repo.commitAll(QStringLiteral("base"));
    select(repo.path());
    ASSERT_TRUE(statusRunsLanded());
    EXPECT_TRUE(git.refreshTimer()->isActive());
    EXPECT_TRUE(git.watchedPaths().contains(repo.path() + QStringLiteral("/.git")));
    EXPECT_TRUE(git.watchedPaths().contains(repo.path() + QStringLiteral("/.git/refs/heads")));

    // And none again once the choice is cleared.
    gitSettings::setSelectedRepoPath(*store, std::nullopt);
    ASSERT_TRUE(statusRunsLanded());
    EXPECT_FALSE(git.refreshTimer()->isActive());
    EXPECT_TRUE(git.watchedPaths().isEmpty());
}

TEST_F(GitManagerPoll, AChangeMadeOutsideIsReadThroughTheWatchesWithoutWaitingForThePoll)
{
    GitRepo repo;
    repo.writeFile(QStringLiteral("f"), "x");
    repo.commitAll(QStringLiteral("base"));
    select(repo.path());
    // A poll far away: only a watch can bring the change in time.
    GitManager& git = makePollingManager(QStringLiteral("/usr/bin/git"), std::chrono::minutes(10));
    ASSERT_TRUE(waitUntil([&] { return git.branch() == QStringLiteral("main"); }));
    ASSERT_TRUE(statusRunsLanded());

    ASSERT_TRUE(
        repo.git({QStringLiteral("checkout"), QStringLiteral("--quiet"), QStringLiteral("-b"), QStringLiteral("topic")})
            .ok());
    EXPECT_TRUE(waitUntil([&] { return git.branch() == QStringLiteral("topic"); }));

    repo.writeFile(QStringLiteral("g"), "y");
    ASSERT_TRUE(repo.git({QStringLiteral("add"), QStringLiteral("g")}).ok());
    EXPECT_TRUE(waitUntil([&] { return git.changedCount() == 1; })) << "the index changed";

    // A commit made outside empties the count again.
    ASSERT_TRUE(
        repo.git({QStringLiteral("commit"), QStringLiteral("--quiet"), QStringLiteral("-m"), QStringLiteral("g")})
            .ok());
    EXPECT_TRUE(waitUntil([&] { return git.changedCount() == 0; }));
}

TEST_F(GitManagerPoll, RunsNeverOverlapAndASlowRepositoryIsPolledLessOften)
{
    GitRepo repo;
    repo.writeFile(QStringLiteral("f"), "x");
    repo.commitAll(QStringLiteral("base"));
    const QString git = slowGit(QStringLiteral("0.4"));
    ASSERT_FALSE(git.isEmpty());
    select(repo.path());
    GitManager& manager = makePollingManager(git, std::chrono::milliseconds(50));

    // Everything that asks for a status at once: views, operations ending, the repository's files
    // changing, every 30 ms for a second and a half.
    int asked = 0;
    QTimer hammer;
    QObject::connect(&hammer, &QTimer::timeout, [&] {
        ++asked;
        manager.refresh();
        if (asked % 10 == 0)
            repo.writeFile(QStringLiteral("f"), QByteArray::number(asked));
    });
    hammer.start(30);
    ASSERT_TRUE(waitUntil([&] { return asked >= 50; }));
    hammer.stop();
    ASSERT_TRUE(statusRunsLanded());

    const QStringList lines = logLines();
    EXPECT_FALSE(lines.contains(QStringLiteral("overlap"))) << lines.join(u',').toStdString();
    // 50 requests over 1.5 s against runs of 0.4 s: one run at a time, each followed by at most one.
    EXPECT_LE(lines.count(QStringLiteral("run")), 8);
    EXPECT_GE(lines.count(QStringLiteral("run")), 2);
    // A run that took 0.4 s puts the next poll at least twenty times further away.
    EXPECT_TRUE(manager.refreshTimer()->isActive());
    EXPECT_GE(manager.refreshTimer()->interval(), 20 * 400);
}

// An editor that saves all the time, the way most do (a new file, then a rename over the old one):
// the repository is read at most about once a second however fast it saves, not at all for files git
// ignores, and not for git's own lock files.
TEST_F(GitManagerPoll, AnEditorSavingByRenameReadsTheStatusAtMostAboutOnceASecond)
{
    GitRepo repo;
    repo.writeFile(QStringLiteral(".gitignore"), "*.swp\n");
    repo.writeFile(QStringLiteral("notes.txt"), "0\n");
    repo.commitAll(QStringLiteral("base"));
    GitManager* const counted = makeStatusCountingManager(repo);
    ASSERT_TRUE(counted);
    GitManager& git = *counted;

    auto saveFor = [&](const QString& name, int milliseconds) {
        QElapsedTimer elapsed;
        elapsed.start();
        int saves = 0;
        while (elapsed.elapsed() < milliseconds) {
            QSaveFile file(repo.path() + u'/' + name);
            file.open(QIODevice::WriteOnly);
            file.write(QByteArray::number(++saves) + '\n');
            file.commit();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        return elapsed.elapsed();
    };
    auto statusRuns = [&] { return int(logLines().count(QStringLiteral("status"))); };
    // Long enough for any run the changes asked for to start and land.
    auto quietFor = [&](int milliseconds) {
        QElapsedTimer elapsed;
        elapsed.start();
        while (elapsed.elapsed() < milliseconds)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        return statusRunsLanded();
    };

    // Files git ignores (an editor's swap file, written where it is), and git's own lock files, read
    // nothing.
    const int before = statusRuns();
    QElapsedTimer swapping;
    swapping.start();
    for (int i = 0; swapping.elapsed() < 1500; ++i) {
        QFile swap(repo.path() + QStringLiteral("/.notes.txt.swp"));
        swap.open(QIODevice::WriteOnly);
        swap.write(QByteArray::number(i));
        swap.close();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    for (int i = 0; i < 20; ++i) {
        QFile lock(repo.path() + QStringLiteral("/.git/index.lock"));
        lock.open(QIODevice::WriteOnly);
        lock.close();
        lock.remove();
    }
    ASSERT_TRUE(quietFor(3000));
    EXPECT_EQ(statusRuns(), before);

    // A tracked file saved for three seconds: a few runs, and the change is shown.
    const qint64 saving = saveFor(QStringLiteral("notes.txt"), 3000);
    // A loaded machine may hear the last save, or finish its run, well after the saving ends.
    EXPECT_TRUE(waitUntil([&] { return statusRuns() > before && git.changedCount() == 1; }));
    ASSERT_TRUE(quietFor(3000));
    const int runs = statusRuns() - before;
    EXPECT_GE(runs, 1);
    EXPECT_LE(runs, int(saving / 1000) + 2) << runs << " status runs over " << saving << " ms of saving";
    EXPECT_EQ(git.changedCount(), 1);
}

// A save anywhere in the working tree is heard, not only in its top folder: with the safety poll ten
// minutes away, only a watch on the sub-folder can bring it.
TEST_F(GitManagerPoll, ASaveInASubFolderIsReadThroughTheWatchOnThatFolder)
{
    GitRepo repo;
    repo.writeFile(QStringLiteral(".gitignore"), "*.o\n");
    repo.writeFile(QStringLiteral("README"), "top\n");
    repo.writeFile(QStringLiteral("src/main.c"), "int main;\n");
    repo.writeFile(QStringLiteral("src/app/deep/er/leaf.c"), "leaf\n");
    repo.writeFile(QStringLiteral("name with space/notes.txt"), "n\n");
    repo.commitAll(QStringLiteral("base"));
    GitManager* const counted = makeStatusCountingManager(repo);
    ASSERT_TRUE(counted);
    GitManager& git = *counted;
    EXPECT_TRUE(git.watchesWholeWorkTree());
    EXPECT_TRUE(git.watchedPaths().contains(repo.path() + QStringLiteral("/src/app/deep/er")));
    EXPECT_GE(git.refreshTimer()->interval(), 60000) << "every folder watched: the slow poll stays";

    // Each save in a folder of its own, the count going up by one each time.
    const QStringList saved{QStringLiteral("src/main.c"), QStringLiteral("src/app/deep/er/leaf.c"),
                            QStringLiteral("name with space/notes.txt")};
    for (qsizetype i = 0; i < saved.size(); ++i) {
        QSaveFile file(repo.path() + u'/' + saved.at(i));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("saved\n");
        ASSERT_TRUE(file.commit());
        EXPECT_TRUE(waitUntil([&] { return git.changedCount() == i + 1; })) << saved.at(i).toStdString();
    }

    // A file git ignores, deep down, reads nothing. A run the last save still asked for lands first.
    auto quietFor = [&](int milliseconds) {
        QElapsedTimer quiet;
        quiet.start();
        while (quiet.elapsed() < milliseconds)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        return statusRunsLanded();
    };
    ASSERT_TRUE(quietFor(3000));
    const int before = int(logLines().count(QStringLiteral("status")));
    // Written in place, as a compiler writes its object files, and saved whole (an unnamed file
    // linked in, as Qt saves).
    QFile object(repo.path() + QStringLiteral("/src/app/deep/er/leaf.o"));
    ASSERT_TRUE(object.open(QIODevice::WriteOnly));
    object.write("object");
    object.close();
    repo.writeFile(QStringLiteral("src/app/deep/er/saved.o"), "object");
    ASSERT_TRUE(quietFor(3000));
    EXPECT_EQ(int(logLines().count(QStringLiteral("status"))), before);

    // A folder the next commit brings is watched once git has it.
    repo.writeFile(QStringLiteral("lib/new.c"), "new\n");
    repo.commitAll(QStringLiteral("lib"));
    ASSERT_TRUE(waitUntil([&] { return git.watchedPaths().contains(repo.path() + QStringLiteral("/lib")); }));
    ASSERT_TRUE(waitUntil([&] { return git.changedCount() == 0; }));
    ASSERT_TRUE(statusRunsLanded());
    repo.writeFile(QStringLiteral("lib/new.c"), "changed\n");
    EXPECT_TRUE(waitUntil([&] { return git.changedCount() == 1; }));

    // What the strip shows then, for a person to look at.
    auto* view = new GitMenuBarView(git, *store, false);
    QWidget strip;
    QPalette palette = strip.palette();
    palette.setColor(QPalette::Window, QColor(236, 236, 238));
    palette.setColor(QPalette::WindowText, QColor(28, 28, 30));
    strip.setPalette(palette);
    strip.setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(&strip);
    layout->setContentsMargins(8, 2, 8, 2);
    layout->addWidget(view);
    strip.show();
    ASSERT_TRUE(waitUntil([&] { return view->row()->changedCountText()->text() == QStringLiteral("1"); }));
    tessarine::testing::saveScreenshot(strip, QStringLiteral("git-strip-after-sub-folder-save"));
}

// More folders than may be watched: the shallowest are, and the rest are read by the short poll
// (five seconds unless a test says otherwise) instead of the slow safety poll.
TEST_F(GitManagerPoll, FoldersBeyondTheWatchLimitAreReadByTheShortPoll)
{
    GitRepo repo;
    repo.writeFile(QStringLiteral("a/file"), "a\n");
    repo.writeFile(QStringLiteral("a/b/c/file"), "c\n");
    repo.commitAll(QStringLiteral("base"));
    select(repo.path());
    GitManager& git =
        makePollingManager(QStringLiteral("/usr/bin/git"), std::chrono::minutes(10), [](GitManager::Options& o) {
            o.maxWatchedFolders = 1;
            o.fallbackPollInterval = std::chrono::seconds(1);
        });
    ASSERT_TRUE(waitUntil([&] { return git.branch() == QStringLiteral("main"); }));
    ASSERT_TRUE(statusRunsLanded());
    EXPECT_FALSE(git.watchesWholeWorkTree());
    EXPECT_TRUE(git.watchedPaths().contains(repo.path() + QStringLiteral("/a")));
    EXPECT_FALSE(git.watchedPaths().contains(repo.path() + QStringLiteral("/a/b/c")));
    EXPECT_LT(git.refreshTimer()->interval(), 60000);

    repo.writeFile(QStringLiteral("a/b/c/file"), "saved\n");
    EXPECT_TRUE(waitUntil([&] { return git.changedCount() == 1; }));
}

} // namespace
