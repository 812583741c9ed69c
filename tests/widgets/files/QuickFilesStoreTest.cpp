// The quick files store over a temporary HOME: folders, listings, bookmarks and the move of earlier keys.
#include "FilesFixture.h"
#include "support/WaitUntil.h"

#include <QDirIterator>
#include <QThread>
#include <QtTest/QTest>

#include <fcntl.h>
#include <unistd.h>

using namespace tessarine::widgets::files;
using namespace tessarine::widgets::files::testing;

namespace {

QStringList names(const QList<QuickFileItem>& items)
{
    QStringList out;
    for (const QuickFileItem& item : items)
        out << item.name;
    return out;
}

// The names in the directory's own listing order (what ties keep).
QStringList listingOrder(const QString& folder)
{
    // The filter leaves out QDir::Hidden, so dot files are missing here as they are from the
    // store's listing. QDir::System keeps entries such as broken symbolic links, and Unsorted
    // leaves the order the directory itself gives.
    QStringList out;
    for (const QFileInfo& info :
         QDir(folder).entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted))
        out << info.fileName();
    return out;
}

class QuickFilesStoreTest : public FilesTest {};

// The number passed to makeFile becomes the modification time, larger being newer. The hidden file
// gets the largest one, 4'000'000, so it would come first if dot files were let through.
TEST_F(QuickFilesStoreTest, ListsNewestFirstAndKeepsListingOrderForEqualDates)
{
    makeFile(QStringLiteral("Documents/old.txt"), 1'000'000);
    makeFile(QStringLiteral("Documents/new.txt"), 3'000'000);
    for (const char* tie : {"tie-a.txt", "tie-b.txt", "tie-c.txt"})
        makeFile(QStringLiteral("Documents/") + QLatin1String(tie), 2'000'000);
    makeFile(QStringLiteral("Documents/.hidden"), 4'000'000);

    const QStringList listed = names(quickFiles().listFolder(QuickFileFolder::documents, false));
    QStringList ties;
    // The order of the three equally dated files depends on the file system, so the expected order
    // is read back from the directory. A fixed a, b, c would fail wherever the directory returns
    // them differently.
    for (const QString& name : listingOrder(home.path() + QStringLiteral("/Documents"))) {
        if (name.startsWith(QLatin1String("tie-")))
            ties << name;
    }
    EXPECT_EQ(listed, QStringList() << QStringLiteral("new.txt") << ties << QStringLiteral("old.txt"))
        << "hidden entries are never listed";
}

// A Downloads folder far larger than what the popover shows: the newest come out in order however the
// folder is stored, a listing can be stopped, and the one on a worker reports on the main thread.
TEST_F(QuickFilesStoreTest, ALargeFolderGivesItsNewestEntriesAndCanBeListedAwayFromTheMainThread)
{
    constexpr int kFiles = 6000;
    const QString folder = makeFolder(QStringLiteral("Downloads"));
    // Written in a scrambled order, so the newest are scattered through the folder's own order.
    for (int i = 0; i < kFiles; ++i) {
        // 2333 and 6000 share no factor, so each number from 0 to 5999 comes up exactly once: i =
        // 0, 1, 2, 3 gives 0, 2333, 4666, 999. The largest product, 5999 * 2333, still fits in an
        // int.
        const int n = (i * 2333) % kFiles;
        makeFile(QStringLiteral("Downloads/file-%1.bin").arg(n, 4, 10, QLatin1Char('0')), 1'000'000 + n);
    }
    // The date grows with n, so the expected names run from file-5999.bin down to file-5980.bin.
    // No item count is stored in this test, so the limit of 20 is the store's own default.
    QStringList newest;
    for (int n = kFiles - 1; n >= kFiles - 20; --n)
        newest << QStringLiteral("file-%1.bin").arg(n, 4, 10, QLatin1Char('0'));
    EXPECT_EQ(names(quickFiles().listFolder(QuickFileFolder::downloads, false)), newest);

    const FolderListingRequest request{QUrl::fromLocalFile(folder), false, 20, FolderSortOrder::dateModified};
    // The callback asks to stop from its very first call, so even a folder of 6000 files has to
    // give an empty result.
    EXPECT_TRUE(listNewestEntries(request, [] { return true; }).isEmpty()) << "a stopped listing reads no further";

    // The callback captures the list and the flag by reference and its thread is compared with
    // that of context, so all three are declared before the listing handle and outlive it.
    QObject context;
    QList<QStringList> updates;
    bool finished = false;
    const FolderListing listing = quickFiles().listFolderInBackground(
        &context, QuickFileFolder::downloads, false, [&](const QList<QuickFileItem>& items, bool done) {
            EXPECT_EQ(QThread::currentThread(), context.thread());
            updates << names(items);
            finished = done;
        });
    // This has to be an ASSERT: the callback appends to updates before it sets finished, so only a
    // finished listing guarantees that updates.last() below has an element to return.
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return finished; }));
    EXPECT_EQ(updates.last(), newest);
    for (const QStringList& sofar : std::as_const(updates))
        EXPECT_LE(sofar.size(), 20) << "what comes before the end is bounded too";

    // A cancelled listing delivers nothing; its end is seen by the grant it held, let go afterwards.
    quickFiles().saveBookmark(QUrl::fromLocalFile(folder), QuickFileFolder::downloads);
    bool delivered = false;
    FolderListing stopped = quickFiles().listFolderInBackground(
        &context, QuickFileFolder::downloads, false, [&](const QList<QuickFileItem>&, bool) { delivered = true; });
    stopped.cancel();
    // The earlier listings ran without a bookmark and took no grant, so the first stop counted can
    // only come from the cancelled listing. Waiting for it shows that the worker is through with
    // the folder.
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return counting.stops == 1; }));
    // A delivery already queued for this thread would run only here. Without this call the check
    // below could pass while a callback was still waiting.
    QCoreApplication::processEvents();
    EXPECT_FALSE(delivered);
    EXPECT_TRUE(counting.balanced());
}

// Names as other programs leave them: bytes that are no valid UTF-8 (an old archive's Latin-1 names)
// and a name at the file system's 255-byte limit.
TEST_F(QuickFilesStoreTest, NamesThatAreNoValidTextAndLongestNamesAreListedAndReachTheirFiles)
{
    const QString folder = makeFolder(QStringLiteral("Documents"));
    // 0xE9 opens a three-byte sequence in UTF-8, and the space after it cannot continue one, so
    // the name is invalid. The space also ends the hex escape in the literal.
    const QByteArray latin1 = QFile::encodeName(folder) + "/caf\xe9 menu.txt";
    // The file is made with the system call because the name has to reach the disk as raw bytes. A
    // QString cannot carry the lone 0xE9 through to the file name.
    const int fd = ::open(latin1.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "menu", 4), 4);
    ::close(fd);
    // 251 letters and the four characters of ".txt" make 255 bytes, as each is one byte in UTF-8.
    const QString longest = QString(251, QLatin1Char('n')) + QStringLiteral(".txt");
    makeFile(QStringLiteral("Documents/") + longest, 2'000'000);

    const QList<QuickFileItem> items = quickFiles().listFolder(QuickFileFolder::documents, false);
    ASSERT_EQ(items.size(), 2);
    // The odd entry is found by ruling out the long name, so the test does not depend on which of
    // the two is listed first. The last check confirms that the other entry really was the long
    // one.
    const QuickFileItem& odd = items[0].name == longest ? items[1] : items[0];
    EXPECT_EQ(odd.name, QStringLiteral("caf\uFFFD menu.txt")) << "shown with a replacement character";
    // The address keeps the very bytes, so opening or dragging it reaches the file.
    const QByteArray native = QByteArray::fromPercentEncoding(odd.url.path(QUrl::FullyEncoded).toLatin1());
    EXPECT_EQ(native, latin1);
    EXPECT_TRUE(odd.url.toEncoded().contains("caf%E9%20menu.txt"));
    EXPECT_FALSE(odd.isDirectory);
    EXPECT_TRUE(odd.dateModified.isValid() && odd.dateModified > distantPast());
    EXPECT_TRUE(items[0].name == longest || items[1].name == longest);
}

// The two orders are set against each other: first.txt is created earlier but has the later
// modification time. Sorting by birth time puts second.txt on top, sorting by modification puts
// first.txt there.
TEST_F(QuickFilesStoreTest, DateAddedSortsByBirthTime)
{
    const QString first = makeFile(QStringLiteral("Downloads/first.txt"), 3'000'000);
    const QString second = makeFile(QStringLiteral("Downloads/second.txt"), 1'000'000);
    if (!QFileInfo(first).birthTime().isValid())
        GTEST_SKIP() << "this file system keeps no birth times";
    // Both files may get the same birth time when the clock of the file system is coarse. Equality
    // is therefore allowed here, and the order is checked only when the times differ.
    ASSERT_LE(QFileInfo(first).birthTime(), QFileInfo(second).birthTime());
    defaults->setString(QuickFilesStore::sortOrderKey, QStringLiteral("date_added"));
    EXPECT_EQ(quickFiles().sortOrder(), FolderSortOrder::dateAdded);
    const QStringList listed = names(quickFiles().listFolder(QuickFileFolder::downloads, false));
    if (QFileInfo(first).birthTime() < QFileInfo(second).birthTime()) {
        EXPECT_EQ(listed, (QStringList{QStringLiteral("second.txt"), QStringLiteral("first.txt")}));
    }
    defaults->setString(QuickFilesStore::sortOrderKey, QStringLiteral("newest"));
    EXPECT_EQ(quickFiles().sortOrder(), FolderSortOrder::dateModified) << "other text sorts by modification";
    EXPECT_EQ(names(quickFiles().listFolder(QuickFileFolder::downloads, false)),
              (QStringList{QStringLiteral("first.txt"), QStringLiteral("second.txt")}));
}

TEST_F(QuickFilesStoreTest, ItemCountLimitsTheListing)
{
    for (int i = 0; i < 12; ++i)
        makeFile(QStringLiteral("Documents/f%1.txt").arg(i, 2, 10, QLatin1Char('0')), 1'000'000 + i * 10);
    struct Case {
        QVariant stored;
        qsizetype listed;
    };
    // An unset count and a boolean both fall back to the default, which is above 12, so true is
    // not read as 1. Zero and negative counts list nothing, and 50 gives just the 12 files there
    // are.
    const Case cases[] = {{QVariant(), 12},          {QVariant(qint64(5)), 5},   {QVariant(qint64(0)), 0},
                          {QVariant(qint64(-3)), 0}, {QVariant(qint64(50)), 12}, {QVariant(true), 12}};
    for (const Case& c : cases) {
        defaults->setObject(QuickFilesStore::itemCountKey, c.stored);
        const QList<QuickFileItem> items = quickFiles().listFolder(QuickFileFolder::documents, false);
        EXPECT_EQ(items.size(), c.listed) << c.stored.toString().toStdString();
        // The counts 0 and -3 give an empty list, on which first() must not be called. Otherwise
        // f11.txt leads, having the latest date, 1'000'110.
        if (!items.isEmpty()) {
            EXPECT_EQ(items.first().name, QStringLiteral("f11.txt"));
        }
    }
    // The stored value is still the boolean from the last case, which lists all 12 files, so the
    // result of 3 comes from the argument alone.
    EXPECT_EQ(
        quickFiles()
            .listItems(QUrl::fromLocalFile(home.path() + QStringLiteral("/Documents")), false, false, false, 3, false)
            .size(),
        3)
        << "a caller's own limit";
}

TEST_F(QuickFilesStoreTest, ScreenshotsAreDesktopScreenshotImagesOnly)
{
    const char* kept[] = {"Screen Shot 2020-01-01 at 10.00.00.PNG", "screenshot_1.jpeg"};
    // Each name misses one condition: pdf and gif are not accepted types, "my screenshot" does not
    // begin with the word, and the spaced form counts only with its capitals. The extension itself
    // may be in capitals, as the kept .PNG shows.
    const char* left[] = {"Screenshot.pdf", "my screenshot.png", "screen shot.png", "screenshot.gif"};
    for (const char* name : kept)
        makeFile(QStringLiteral("Desktop/") + QLatin1String(name), 2'000'000);
    for (const char* name : left)
        makeFile(QStringLiteral("Desktop/") + QLatin1String(name), 2'000'000);
    // A folder whose name would pass as a screenshot image must still be left out, since only
    // files count.
    makeFolder(QStringLiteral("Desktop/Screenshots.png"));

    QStringList listed = names(quickFiles().listFolder(QuickFileFolder::screenshots, false));
    // All the files share one date, so their order is that of the directory. Sorting makes the
    // comparison stable, with the capital S ahead of the small one as in kept.
    listed.sort();
    EXPECT_EQ(listed, (QStringList{QLatin1String(kept[0]), QLatin1String(kept[1])}));
    // Two kept files, four left out and the one folder make seven.
    EXPECT_EQ(quickFiles().listFolder(QuickFileFolder::desktop, false).size(), 7) << "the Desktop lists everything";
}

TEST_F(QuickFilesStoreTest, AMissingOrUnreadableFolderListsNothing)
{
    EXPECT_TRUE(quickFiles().listFolder(QuickFileFolder::downloads, false).isEmpty());
    EXPECT_TRUE(
        quickFiles()
            .listItems(QUrl::fromLocalFile(home.path() + QStringLiteral("/nowhere")), true, false, false, 5, false)
            .isEmpty());
    EXPECT_TRUE(counting.balanced());
}

TEST_F(QuickFilesStoreTest, DesktopAndScreenshotsShareOneBookmark)
{
    const QString desktop = home.path() + QStringLiteral("/Desktop");
    EXPECT_EQ(quickFiles().folderURL(QuickFileFolder::screenshots).toLocalFile(), desktop);
    EXPECT_EQ(quickFiles().folderURL(QuickFileFolder::desktop).toLocalFile(), desktop);

    const QString picked = makeFolder(QStringLiteral("Pictures/Screenshots"));
    quickFiles().saveBookmark(QUrl::fromLocalFile(picked), QuickFileFolder::screenshots);
    // A folder picked for screenshots is written under the desktop key, and no screenshots key
    // appears. That single value is why both folders change together below.
    EXPECT_TRUE(defaults->data(QuickFilesStore::bookmarkKeyPrefix + QStringLiteral("desktop")));
    EXPECT_FALSE(defaults->contains(QuickFilesStore::bookmarkKeyPrefix + QStringLiteral("screenshots")));
    EXPECT_EQ(quickFiles().folderURL(QuickFileFolder::desktop).toLocalFile(), picked);
    EXPECT_EQ(quickFiles().folderURL(QuickFileFolder::screenshots).toLocalFile(), picked);
}

TEST_F(QuickFilesStoreTest, ABookmarkThatDoesNotResolveFallsBackAndIsKept)
{
    const QString gone = makeFolder(QStringLiteral("Elsewhere"));
    // The bookmark is made while the folder exists and the folder is removed afterwards, which
    // gives well-formed bytes that lead nowhere. The second value in the loop covers bytes that
    // were never a bookmark.
    const QByteArray bookmark = bookmarkFor(gone);
    QDir(gone).removeRecursively();
    const QString key = QuickFilesStore::bookmarkKeyPrefix + QStringLiteral("documents");
    for (const QByteArray& stored : {bookmark, QByteArray("not a bookmark")}) {
        defaults->setData(key, stored);
        EXPECT_FALSE(quickFiles().bookmarkedURL(QuickFileFolder::documents));
        EXPECT_EQ(quickFiles().folderURL(QuickFileFolder::documents).toLocalFile(),
                  home.path() + QStringLiteral("/Documents"));
        // Failing to resolve must not erase or rewrite what is stored.
        EXPECT_EQ(defaults->data(key), stored);
    }
    counting.createSucceeds = false;
    quickFiles().saveBookmark(QUrl::fromLocalFile(home.path()), QuickFileFolder::documents);
    EXPECT_EQ(defaults->data(key), QByteArray("not a bookmark")) << "a failed save keeps the earlier value";
}

TEST_F(QuickFilesStoreTest, ListingHoldsTheBookmarkedFolderOnlyWhileItLists)
{
    const QString folder = makeFolder(QStringLiteral("Work"));
    makeFile(QStringLiteral("Work/a.txt"), 1'000'000);
    quickFiles().saveBookmark(QUrl::fromLocalFile(folder), QuickFileFolder::documents);

    EXPECT_EQ(quickFiles().listFolder(QuickFileFolder::documents, false).size(), 1);
    EXPECT_EQ(counting.starts, 1);
    EXPECT_EQ(counting.stops, 1);
    // The second argument says that the caller already holds the grant, so the store lists the
    // folder without starting or stopping one itself.
    EXPECT_EQ(quickFiles().listFolder(QuickFileFolder::documents, true).size(), 1);
    EXPECT_EQ(counting.starts, 1) << "a caller that holds the grant is not given a second one";
    quickFiles().listFolder(QuickFileFolder::downloads, false);
    EXPECT_EQ(counting.starts, 1) << "a default place has no grant";

    // A refused start must not keep the folder from being listed, and it must not be matched by a
    // stop, or the counts would no longer balance.
    counting.startSucceeds = false;
    EXPECT_EQ(quickFiles().listFolder(QuickFileFolder::documents, false).size(), 1) << "listed without a grant";
    EXPECT_EQ(counting.failedStarts, 1);
    EXPECT_EQ(counting.stops, 1) << "a start that failed is not stopped";
    EXPECT_TRUE(counting.balanced());
}

TEST_F(QuickFilesStoreTest, FirstEnabledFolderFollowsTheToggles)
{
    quickFilesSettings::showDocuments.set(settings(), false);
    EXPECT_EQ(quickFiles().firstEnabledFolderURL().toLocalFile(), home.path() + QStringLiteral("/Downloads"));
    quickFilesSettings::showDownloads.set(settings(), false);
    quickFilesSettings::showDesktop.set(settings(), false);
    quickFilesSettings::showScreenshots.set(settings(), false);
    // With all four toggles off there is no folder left to choose, and the home folder is the
    // answer.
    EXPECT_EQ(quickFiles().firstEnabledFolderURL().toLocalFile(), QDir::homePath());
}

TEST_F(QuickFilesStoreTest, EarlierKeysMoveOnCreation)
{
    const QString prefix = QuickFilesStore::bookmarkKeyPrefix;
    // The earlier keys have to be in place before the first quickFiles() call, because the move
    // happens when the store is created.
    defaults->setData(QStringLiteral("quorin_folder_bookmark_downloads"), "downloads-bytes");
    defaults->setData(QStringLiteral("tessarine_folder_bookmark_documents"), "legacy-documents");
    // Documents has a value under both an earlier and the current key. The current one wins, and
    // the earlier one is neither copied nor removed.
    defaults->setData(prefix + QStringLiteral("documents"), "current-documents");
    defaults->setInteger(QStringLiteral("quorin_folder_item_count_documents"), 25);
    defaults->setString(QStringLiteral("tessarine_folder_sort_order_documents"), QStringLiteral("date_added"));
    defaults->setData(prefix + QStringLiteral("screenshots"), "screenshots-bytes");
    quickFiles();

    EXPECT_EQ(defaults->data(prefix + QStringLiteral("downloads")), QByteArray("downloads-bytes"));
    EXPECT_FALSE(defaults->contains(QStringLiteral("quorin_folder_bookmark_downloads")));
    EXPECT_EQ(defaults->data(prefix + QStringLiteral("documents")), QByteArray("current-documents"));
    EXPECT_TRUE(defaults->contains(QStringLiteral("tessarine_folder_bookmark_documents"))) << "left alone";
    // The count and the sort order, once kept per folder, now fill the shared settings. Unlike the
    // moved downloads bookmark, the earlier count key stays where it was.
    EXPECT_EQ(quickFiles().itemCount(), 25);
    EXPECT_TRUE(defaults->contains(QStringLiteral("quorin_folder_item_count_documents")));
    EXPECT_EQ(defaults->string(QuickFilesStore::sortOrderKey), QStringLiteral("date_added"));
    // Screenshots and desktop share one bookmark, so with no desktop value stored the screenshots
    // bytes move to the desktop key.
    EXPECT_EQ(defaults->data(prefix + QStringLiteral("desktop")), QByteArray("screenshots-bytes"));
    EXPECT_FALSE(defaults->contains(prefix + QStringLiteral("screenshots")));

    // With a desktop bookmark already there, the earlier screenshots key is only removed.
    relaunch();
    // The desktop key still holds the bytes moved in the first run, so "other" must be dropped and
    // not replace them.
    defaults->setData(prefix + QStringLiteral("screenshots"), "other");
    quickFiles();
    EXPECT_EQ(defaults->data(prefix + QStringLiteral("desktop")), QByteArray("screenshots-bytes"));
    EXPECT_FALSE(defaults->contains(prefix + QStringLiteral("screenshots")));
}

} // namespace
