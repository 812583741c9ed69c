/*
 * Tests how a file or web address is opened, how the bookmarked folder holding a file is found,
 * and how mood counts are sorted. Opening goes through a table of callbacks, and FakeDesktop fills
 * that table with functions that write to one log, so the order of attempts can be compared as a
 * whole. Its grants, bookmarks and process flag decide which attempt works and so where the
 * fallback stops.
 */
#include "configure/FileOpening.h"

#include <QSet>

#include <gtest/gtest.h>

namespace tessarine::configure {
namespace {

// Records what the helpers did; grants exist only for the paths listed.
struct FakeDesktop {
    QSet<QString> grantedPaths;
    QHash<int, QUrl> bookmarks;
    bool processStarts = true;
    QStringList log;

    // The callbacks are listed in the field order of FileOpeningServices and hold a pointer to
    // this FakeDesktop, which therefore has to outlive the services it hands out.
    FileOpeningServices services()
    {
        return {
            [this](const QUrl& url) { log << "open " + url.toString(); },
            [this](const QString& path) {
                const bool granted = grantedPaths.contains(path);
                log << (granted ? "start " : "refused ") + path;
                return granted;
            },
            [this](const QString& path) { log << "stop " + path; },
            [this](const QString& program, const QStringList& arguments) {
                // Arguments are joined with a bar, so a path split at its space would show up as
                // two.
                log << "run " + program + " " + arguments.join('|');
                return processStarts;
            },
            [this](QuickFileFolder folder) -> std::optional<QUrl> {
                const auto it = bookmarks.constFind(static_cast<int>(folder));
                return it == bookmarks.cend() ? std::nullopt : std::optional<QUrl>(*it);
            },
        };
    }
};

TEST(FileOpening, EachPathFallsBackStepByStep)
{
    const QString docs = "/home/u/Documents";
    const QString downloads = "/home/u/Downloads";
    // The expected logs spell out the order: the file's own grant, then the bookmarked folder's,
    // then xdg-open, then the desktop opener if the process does not start. With no bookmarked
    // folder around the file, its own path is asked for a second time, hence the doubled refused
    // lines. A grant that was started is stopped once the file has been opened.
    const struct {
        const char* name;
        QUrl url;
        QSet<QString> granted;
        bool processStarts;
        QStringList expected;
    } cases[] = {
        {"a web address goes straight to the desktop",
         QUrl("https://example.org/a"),
         {},
         true,
         {"open https://example.org/a"}},
        {"a file with its own grant",
         QUrl::fromLocalFile("/tmp/x.txt"),
         {"/tmp/x.txt"},
         true,
         {"start /tmp/x.txt", "open file:///tmp/x.txt", "stop /tmp/x.txt"}},
        {"a file inside the bookmarked Downloads opens under the folder's grant",
         QUrl::fromLocalFile(downloads + "/a b.pdf"),
         {downloads},
         true,
         {"refused " + downloads + "/a b.pdf", "start " + downloads, "open file://" + downloads + "/a b.pdf",
          "stop " + downloads}},
        {"a sibling whose name starts with the folder's is not inside it",
         QUrl::fromLocalFile("/home/u/Documents Old/n.txt"),
         {docs},
         true,
         {"refused /home/u/Documents Old/n.txt", "refused /home/u/Documents Old/n.txt",
          "run xdg-open /home/u/Documents Old/n.txt"}},
        {"a path that looks like an option stays one argument",
         QUrl::fromLocalFile("/tmp/--help;rm"),
         {},
         false,
         {"refused /tmp/--help;rm", "refused /tmp/--help;rm", "run xdg-open /tmp/--help;rm",
          "open file:///tmp/--help;rm"}},
        {"a name that is no valid text goes to the opener as its URL, bytes and all",
         QUrl::fromEncoded("file:///tmp/caf%E9.txt"),
         {},
         true,
         {"refused /tmp/caf\uFFFD.txt", "refused /tmp/caf\uFFFD.txt", "run xdg-open file:///tmp/caf%E9.txt"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeDesktop desktop;
        desktop.grantedPaths = c.granted;
        desktop.processStarts = c.processStarts;
        desktop.bookmarks = {{static_cast<int>(QuickFileFolder::documents), QUrl::fromLocalFile(docs)},
                             {static_cast<int>(QuickFileFolder::downloads), QUrl::fromLocalFile(downloads)}};
        openFileURLWithFolderAccess(c.url, desktop.services());
        EXPECT_EQ(desktop.log, c.expected);
    }
}

TEST(FileOpening, ContainingFolderMatchesEqualPathsAndChildrenOnly)
{
    FakeDesktop desktop;
    // The bookmark ends in a slash and the first address does not, yet they count as the same
    // folder, and the bookmark comes back as it was stored.
    desktop.bookmarks = {{static_cast<int>(QuickFileFolder::documents), QUrl::fromLocalFile("/home/u/Documents/")}};
    EXPECT_EQ(containingQuickFilesFolder(QUrl::fromLocalFile("/home/u/Documents"), desktop.services()),
              QUrl::fromLocalFile("/home/u/Documents/"));
    EXPECT_TRUE(containingQuickFilesFolder(QUrl::fromLocalFile("/home/u/Documents/a/b.txt"), desktop.services()));
    EXPECT_FALSE(containingQuickFilesFolder(QUrl::fromLocalFile("/home/u/DocumentsOld/b.txt"), desktop.services()));
}

TEST(FileOpening, ScreenshotsUseTheDesktopBookmark)
{
    FakeDesktop desktop;
    desktop.bookmarks = {{static_cast<int>(QuickFileFolder::desktop), QUrl::fromLocalFile("/home/u/Desktop")}};
    EXPECT_EQ(containingQuickFilesFolder(QUrl::fromLocalFile("/home/u/Desktop/shot.png"), desktop.services()),
              QUrl::fromLocalFile("/home/u/Desktop"));
    // Desktop2 begins with the bookmarked path, so a plain prefix comparison would wrongly match
    // it.
    EXPECT_FALSE(containingQuickFilesFolder(QUrl::fromLocalFile("/home/u/Desktop2/shot.png"), desktop.services()));
}

TEST(MoodTallies, SortByCountKeepingTiesInOrder)
{
    // happy and tired both have 3 and must keep their input order, which calls for a stable sort;
    // an ordinary one may swap equal entries.
    QList<std::pair<QString, qint64>> tallies{{"happy", 3}, {"calm", 5}, {"tired", 3}, {"sad", 0}};
    sortMoodCountsDescending(tallies);
    const QList<std::pair<QString, qint64>> expected{{"calm", 5}, {"happy", 3}, {"tired", 3}, {"sad", 0}};
    EXPECT_EQ(tallies, expected);
}

} // namespace
} // namespace tessarine::configure
