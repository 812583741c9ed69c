// Repository discovery under watched folders and the grant each piece of git work runs under, over
// fixture trees on disk (no git needed: a repository is a folder holding ".git").

#include "widgets/git/GitScope.h"

#include "platform/bookmarks/Bookmarks.h"
#include "support/LogCapture.h"
#include "support/QtPrinters.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace tessarine::widgets::git;
using tessarine::platform::Bookmarks;
using tessarine::testing::LogCapture;
using tessarine::testing::TempHome;

namespace {

// Builds folder trees under a temporary home and checks two things against them: which
// repositories listRepos finds below bookmarked folders, and which grant is held while work runs
// on one repository. A test creates its folders, turns them into bookmarks, passes those in and
// compares names, paths, callbacks and log lines. Bookmarks::activeAccessCount is state shared by
// the whole process, so tests read it after the work and expect it back at zero.
class GitScopeTest : public ::testing::Test {
protected:
    // mkpath creates missing parents and accepts a folder that is already there, so overlapping
    // trees can be built in any order.
    QString folder(const QString& relative)
    {
        const QString path = home.path() + u'/' + relative;
        QDir().mkpath(path);
        return path;
    }
    // A repository folder: ".git" as a folder, or as a file (a linked work tree or submodule).
    QString repo(const QString& relative, bool gitFile = false)
    {
        const QString path = folder(relative);
        if (gitFile) {
            QFile file(path + QStringLiteral("/.git"));
            // EXPECT rather than ASSERT, because a GoogleTest ASSERT can only be used in a
            // function that returns void.
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("gitdir: ../.git/worktrees/x\n");
        } else {
            QDir().mkpath(path + QStringLiteral("/.git"));
        }
        return path;
    }
    QByteArray bookmark(const QString& path) { return Bookmarks::createFromPath(path).value(); }

    // Keeps the order of the result, so comparing the list checks the sorting as well as the
    // content.
    static QStringList names(const QList<RepoEntry>& repos)
    {
        QStringList list;
        for (const RepoEntry& entry : repos)
            list.append(entry.name);
        return list;
    }

    TempHome home;
};

// Depth is counted from the watched folder: "alpha" is level one, "alpha/sub" and "group/inner"
// are level two. Being a repository does not stop the search, or "alpha/sub" would be missing.
TEST_F(GitScopeTest, DiscoveryLooksTwoLevelsDownSkippingHiddenFoldersAndLinks)
{
    const QString watched = folder(QStringLiteral("Code"));
    repo(QStringLiteral("Code/alpha"));
    repo(QStringLiteral("Code/alpha/sub"), true);       // a submodule inside a repository
    repo(QStringLiteral("Code/Beta"), true);            // a linked work tree
    repo(QStringLiteral("Code/group/inner"));           // two levels down
    repo(QStringLiteral("Code/group/deeper/too-deep")); // three levels down: not looked at
    repo(QStringLiteral("Code/.hidden"));
    repo(QStringLiteral("Code/group/.hidden-inner"));
    repo(QStringLiteral("elsewhere/linked"));
    // One link points straight at a repository, the other at a folder holding one. If links were
    // followed, "link" and "linkdir/linked" would turn up in the list.
    ASSERT_TRUE(QFile::link(home.path() + QStringLiteral("/elsewhere/linked"), watched + QStringLiteral("/link")));
    ASSERT_TRUE(QFile::link(home.path() + QStringLiteral("/elsewhere"), watched + QStringLiteral("/linkdir")));

    const QList<RepoEntry> repos = listRepos({bookmark(watched)}, QString(), {});
    // Names are paths relative to the watched folder, sorted without regard to case; the hidden,
    // linked and too-deep repositories are simply absent.
    EXPECT_EQ(names(repos), (QStringList{"alpha", "alpha/sub", "Beta", "group/inner"}));
    EXPECT_EQ(repos[0].path, watched + QStringLiteral("/alpha"));
    EXPECT_EQ(repos[3].path, watched + QStringLiteral("/group/inner"));
    // The search has to give back the access it took on the watched folder before it returns.
    EXPECT_EQ(Bookmarks::activeAccessCount(watched), 0);
}

// "work/team/app" is both a watched folder and a repository two levels below "work". As a watched
// folder it is listed under its own folder name; from "work" it is "team/app". Only the order of
// the bookmarks decides which name wins.
TEST_F(GitScopeTest, OverlappingFoldersListEachRepositoryOnceUnderItsFirstName)
{
    const QString outer = folder(QStringLiteral("work"));
    const QString inner = repo(QStringLiteral("work/team/app"));
    repo(QStringLiteral("work/team/app/lib"));

    // The inner folder first: the repository keeps its own name.
    EXPECT_EQ(names(listRepos({bookmark(inner), bookmark(outer)}, QString(), {})), (QStringList{"app", "lib"}));
    // The outer folder first: it keeps the name found from there ("lib" is too deep for the outer one).
    EXPECT_EQ(names(listRepos({bookmark(outer), bookmark(inner)}, QString(), {})), (QStringList{"lib", "team/app"}));
}

// A case-sensitive sort would put "Banana" before "apple". "Same" and "same" compare equal, so the
// one from the first bookmark stays in front.
TEST_F(GitScopeTest, NamesSortWithoutRegardToCaseAndTiesKeepDiscoveryOrder)
{
    const QString first = folder(QStringLiteral("one"));
    const QString second = folder(QStringLiteral("two"));
    repo(QStringLiteral("one/Same"));
    repo(QStringLiteral("two/same"));
    repo(QStringLiteral("one/apple"));
    repo(QStringLiteral("two/Banana"));

    const QList<RepoEntry> repos = listRepos({bookmark(first), bookmark(second)}, QString(), {});
    EXPECT_EQ(names(repos), (QStringList{"apple", "Banana", "Same", "same"}));
    // Confirms by path that the first of the two equal names came from the first folder.
    EXPECT_EQ(repos[2].path, first + QStringLiteral("/Same"));
}

TEST_F(GitScopeTest, MeetingTheSelectedRepositoryReportsItAndUnresolvableFoldersAreSkipped)
{
    const QString watched = folder(QStringLiteral("src"));
    const QString app = repo(QStringLiteral("src/app"));
    const QString gone = folder(QStringLiteral("gone"));
    // The bookmark has to be made while the folder still exists; deleting the folder afterwards is
    // what makes it unresolvable.
    const QByteArray goneBookmark = bookmark(gone);
    QDir(gone).removeRecursively();

    QStringList met;
    // The unresolvable bookmark comes first, to show that it does not end the search. The selected
    // path has "/./" added, so it only matches if paths are compared in a normal form; the
    // callback gets the plain path.
    const QList<RepoEntry> repos =
        listRepos({goneBookmark, bookmark(watched)}, app + QStringLiteral("/./"), [&](const QString& p) { met << p; });
    EXPECT_EQ(names(repos), QStringList{"app"});
    EXPECT_EQ(met, QStringList{app});

    // Without a selected repository the callback stays silent, even though the same repository is
    // found again.
    met.clear();
    listRepos({bookmark(watched)}, QString(), [&](const QString& p) { met << p; });
    EXPECT_TRUE(met.isEmpty());
    // The selected path is only compared with what the search finds. It is not a place to search,
    // so no folders means no entries.
    EXPECT_TRUE(listRepos({}, app, {}).isEmpty());
}

// One row of the grant table. Paths are relative to a tree built anew for each row.
struct ScopeCase {
    const char* name;
    // Which repository the stored repository bookmark belongs to ("" for none).
    const char* repoBookmarkOf;
    // In the order they are tried. The name "gone" is special: the loop deletes that folder once
    // it is bookmarked.
    QStringList folders;
    const char* repo;
    // The folder whose grant is held ("" for none), and log texts expected in order.
    const char* granted;
    QStringList logs;
};

// The repository's own bookmark is tried first, then the folder bookmarks in order, and with no
// match the work still runs, without a grant. A folder matches the repository itself or anything
// below it, by whole path parts: "code/ap" does not contain "code/app" although the text begins
// the same.
TEST_F(GitScopeTest, EachPieceOfWorkGetsTheBestGrantAndAlwaysTheRepositoryItself)
{
    const std::vector<ScopeCase> cases{
        {"own bookmark", "code/app", {"code"}, "code/app", "code/app", {"using repo bookmark"}},
        {"bookmark of another repository is passed over",
         "code/other",
         {"code"},
         "code/app",
         "code",
         {"repo bookmark resolve/access failed (stale?)", "using folder bookmark"}},
        {"folder containing it", "", {"code"}, "code/app", "code", {"no repo bookmark", "using folder bookmark"}},
        {"repository equal to the folder", "", {"code/app"}, "code/app", "code/app", {"using folder bookmark"}},
        {"deeper below the folder", "", {"code"}, "code/nested/deep/repo", "code", {"using folder bookmark"}},
        {"a sibling sharing a prefix is no match",
         "",
         {"code/ap"},
         "code/app",
         "",
         {"no bookmark match, running without scope"}},
        {"first folder gone, later one used",
         "",
         {"gone", "code"},
         "code/app",
         "code",
         {"folder bookmark resolve/access failed", "using folder bookmark"}},
        {"nothing at all", "", {}, "code/app", "", {"no repo bookmark", "no bookmark match, running without scope"}},
    };
    for (const ScopeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A tree for each row, so the folder deleted in one row cannot affect another.
        TempHome tree;
        auto path = [&](const QString& relative) {
            const QString full = tree.path() + u'/' + relative;
            QDir().mkpath(full);
            return full;
        };
        path(QStringLiteral("code/app/.git"));
        path(QStringLiteral("code/other/.git"));
        // This folder exists, so its bookmark resolves and only the path comparison can rule it
        // out.
        path(QStringLiteral("code/ap"));
        path(QStringLiteral("code/nested/deep/repo/.git"));
        QByteArrayList folders;
        for (const QString& f : c.folders)
            folders.append(Bookmarks::createFromPath(path(f)).value());
        // Runs after the bookmarks are made, because path() has just created the folder in order
        // to bookmark it.
        if (c.folders.contains(QStringLiteral("gone")))
            QDir(tree.path() + QStringLiteral("/gone")).removeRecursively();
        // Stays unset for an empty name. That is a different case from a bookmark that resolves to
        // another repository, and it is logged differently.
        std::optional<QByteArray> repoBookmark;
        if (*c.repoBookmarkOf)
            repoBookmark = Bookmarks::createFromPath(path(QString::fromUtf8(c.repoBookmarkOf))).value();
        const QString repoPath = path(QString::fromUtf8(c.repo));

        LogCapture log("tessarine.git");
        std::optional<QString> heldDuringWork;
        int runs = 0;
        QString workedIn;
        {
            // Both forms run on the same input, the callback form while this scope still holds its
            // grant. The enclosing block closes the scope before the access count is read below.
            const GitScope scope = GitScope::open(repoPath, repoBookmark, folders, ScopeLogging::logged);
            heldDuringWork = scope.grantedPath();
            withSecurityScopedAccess(repoPath, repoBookmark, folders, ScopeLogging::logged, [&](const QString& dir) {
                ++runs;
                workedIn = dir;
            });
        }
        // The work runs exactly once, with or without a grant, and in the repository even when the
        // grant is for a folder above it.
        EXPECT_EQ(runs, 1);
        EXPECT_EQ(workedIn, repoPath);
        const QString expectedGrant = *c.granted ? tree.path() + u'/' + QString::fromUtf8(c.granted) : QString();
        EXPECT_EQ(heldDuringWork.value_or(QString()), expectedGrant);
        // Each text is looked up on its own, so further log lines do not fail a row.
        for (const QString& text : c.logs)
            EXPECT_TRUE(log.contains(QStringLiteral("withSecurityScopedAccess: ") + text)) << text.toStdString();
        // Without a grant there is no path to ask the count for.
        if (!expectedGrant.isEmpty()) {
            EXPECT_EQ(Bookmarks::activeAccessCount(expectedGrant), 0) << "every grant is closed again";
        }
    }
}

// The same kind of input as the "nothing at all" row, which logs two lines in the logged form.
TEST_F(GitScopeTest, TheQuietFormLogsNothing)
{
    const QString app = repo(QStringLiteral("code/app"));
    LogCapture log("tessarine.git");
    withSecurityScopedAccess(app, std::nullopt, {}, ScopeLogging::silent, [](const QString&) {});
    EXPECT_TRUE(log.lines().isEmpty());
}

} // namespace
