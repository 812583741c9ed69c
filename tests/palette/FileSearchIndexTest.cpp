/*
 * Checks the file search from the disk to the palette's rows. The scan tests build small folder
 * trees with fixed modification times and call the static scanFiles, to see which entries are
 * kept, in what order and within which limits. The store tests index a tree in the background,
 * wait for the end, and then query the result with search and filesByExtension. The last test
 * turns matches into commands and runs one. Dates decide both what is kept and how it is sorted,
 * so nearly all the trees are stamped explicitly.
 */
#include "palette/FileSearchCommands.h"
#include "palette/FileSearchIndexStore.h"

#include "support/QtPrinters.h"
#include "support/WaitUntil.h"

#include "platform/clock/Clock.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

using namespace tessarine;
using namespace tessarine::palette;

namespace {

// Creates a file (or a folder when the path ends in "/") stamped `seconds` after the epoch.
void make(const QDir& root, const QString& relative, qint64 seconds)
{
    // The slash is cut off before the path is used, and the parent folders of a file are made on
    // the way.
    const bool folder = relative.endsWith(u'/');
    const QString path = root.filePath(folder ? relative.chopped(1) : relative);
    QDir().mkpath(folder ? path : QFileInfo(path).path());
    if (!folder) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    }
    // Sets the access and the modification time alike. An ASSERT in here leaves this helper but
    // not the test that called it.
    const timeval times[2] = {{static_cast<time_t>(seconds), 0}, {static_cast<time_t>(seconds), 0}};
    ASSERT_EQ(::utimes(QFile::encodeName(path).constData(), times), 0);
}

QStringList namesOf(const QList<IndexedFile>& files)
{
    QStringList names;
    for (const IndexedFile& file : files)
        names.append(file.name);
    return names;
}

QList<IndexedFile> scan(const QTemporaryDir& root, FileScanLimits limits = {})
{
    return FileSearchIndexStore::scanFiles({QUrl::fromLocalFile(root.path())}, limits);
}

TEST(FileSearchScan, KeepsTheNewestInFileOrder)
{
    QTemporaryDir root;
    const QDir dir(root.path());
    make(dir, "a.txt", 1000);
    make(dir, "b.txt", 5000);
    make(dir, "sub/c.txt", 3000);
    make(dir, "sub/d.txt", 4000);
    make(dir, "e.txt", 2000);
    // Stamped last, because creating files inside a folder updates its modification time. At 100
    // it is the oldest entry and drops out.
    make(dir, "sub/", 100);
    FileScanLimits limits;
    limits.keepCount = 3;
    // Of the dates 5000, 4000, 3000, 2000, 1000 and 100 the three latest stay, newest first,
    // although two of them lie in a subfolder.
    EXPECT_EQ(namesOf(scan(root, limits)), (QStringList{"b.txt", "d.txt", "c.txt"}));
}

TEST(FileSearchScan, KeepNewestReplacesOnlyForAStrictlyLaterDate)
{
    const auto at = [](const char* name, qint64 seconds) {
        IndexedFile file;
        file.id = file.name = QString::fromLatin1(name);
        file.dateModified = QDateTime::fromSecsSinceEpoch(seconds);
        return file;
    };
    // Holds at most three files. Once it is full, a new one has to be later than the earliest one
    // held, which it then replaces in the same slot. kept() returns the slots as they stand, not
    // sorted by date, which is why "newer" shows up in the middle.
    FileSearchIndexStore::NewestKeeper keeper(3);
    for (const auto& file : {at("x", 10), at("y", 5), at("z", 5)})
        keeper.offer(file);
    // Its date equals the earliest one held, and equal is not later, so nothing changes.
    keeper.offer(at("tie", 5));
    EXPECT_EQ(namesOf(keeper.kept()), (QStringList{"x", "y", "z"}));
    keeper.offer(at("newer", 6)); // replaces the first held of the earliest
    EXPECT_EQ(namesOf(keeper.kept()), (QStringList{"x", "newer", "z"}));
    keeper.offer(at("newest", 20)); // then the other 5
    EXPECT_EQ(namesOf(keeper.kept()), (QStringList{"x", "newer", "newest"}));
    // Earlier than everything held by now (10, 6 and 20), so it is dropped.
    keeper.offer(at("old", 1));
    EXPECT_EQ(namesOf(keeper.kept()), (QStringList{"x", "newer", "newest"}));
}

TEST(FileSearchScan, TiesPutFilesBeforeFoldersAndNumbersByValue)
{
    QTemporaryDir root;
    const QDir dir(root.path());
    for (const char* name : {"file10.txt", "File2.txt", "file1.txt"})
        make(dir, QString::fromLatin1(name), 7000);
    make(dir, "folder/", 7000);
    make(dir, "aaa/", 7000);
    // With all dates equal the other rules decide: files come before folders, case is ignored, and
    // digits compare as numbers, so 2 comes before 10. The folders are created in reverse, so
    // their order cannot come from the disk.
    EXPECT_EQ(namesOf(scan(root)), (QStringList{"file1.txt", "File2.txt", "file10.txt", "aaa", "folder"}));
}

TEST(FileSearchScan, LimitsDepthAndEntriesPerRoot)
{
    QTemporaryDir root;
    const QDir dir(root.path());
    make(dir, "one/two/three/deep.txt", 9000);
    make(dir, "one/two/shallow.txt", 8000);
    FileScanLimits limits;
    // An entry directly in the root is at depth 1, so shallow.txt, in one/two, is at depth 3 and
    // just fits.
    limits.maxDepth = 3;
    // "deep.txt" lies four levels down: not indexed; "three" itself is, but not entered.
    EXPECT_EQ(namesOf(scan(root, limits)).count(QStringLiteral("deep.txt")), 0);
    EXPECT_EQ(namesOf(scan(root, limits)).count(QStringLiteral("shallow.txt")), 1);

    QTemporaryDir second;
    for (int i = 0; i < 10; ++i)
        make(QDir(second.path()), QStringLiteral("f%1").arg(i), 1000 + i);
    FileScanLimits perRoot;
    // The limit counts for each root on its own. The first tree has five entries (three folders
    // and two files) and the second has ten, so each is cut to 4. A shared limit would give 4 in
    // all.
    perRoot.maxEntriesPerRoot = 4;
    EXPECT_EQ(
        FileSearchIndexStore::scanFiles({QUrl::fromLocalFile(root.path()), QUrl::fromLocalFile(second.path())}, perRoot)
            .size(),
        4 + 4);
}

TEST(FileSearchScan, SkipsDotNamesAndNeverFollowsLinks)
{
    QTemporaryDir root;
    const QDir dir(root.path());
    make(dir, ".hidden/inside.txt", 9000);
    make(dir, ".dotfile", 9000);
    make(dir, "loop/real.txt", 8000);
    // The link points back to the root, so a scan that followed it would go round in a circle.
    ASSERT_EQ(
        ::symlink(QFile::encodeName(root.path()).constData(), QFile::encodeName(dir.filePath("loop/back")).constData()),
        0);
    const auto files = scan(root);
    EXPECT_EQ(namesOf(files).count(QStringLiteral("inside.txt")), 0);
    EXPECT_EQ(namesOf(files).count(QStringLiteral(".dotfile")), 0);
    // The link itself is listed, but not as a folder, even though it leads to one.
    ASSERT_EQ(namesOf(files).count(QStringLiteral("back")), 1);
    for (const IndexedFile& file : files) {
        if (file.name == u"back") {
            EXPECT_FALSE(file.isDirectory);
        }
    }
    EXPECT_EQ(files.size(), 3); // loop, loop/real.txt, loop/back
}

TEST(FileSearchScan, UnreadableFolderLeavesOnlyItsEntriesOut)
{
    // Root can read a folder whatever its mode, so the case cannot be set up there.
    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions do not stop root";
    QTemporaryDir root;
    const QDir dir(root.path());
    make(dir, "locked/secret.txt", 9000);
    make(dir, "open.txt", 8000);
    // Mode 0 stops the folder from being listed, but its own entry is read through the parent and
    // stays in the result. The mode is put back at the end, because the temporary directory has to
    // get into the folder to delete it.
    ASSERT_EQ(::chmod(QFile::encodeName(dir.filePath("locked")).constData(), 0), 0);
    EXPECT_EQ(namesOf(scan(root)), (QStringList{"open.txt", "locked"}));
    ::chmod(QFile::encodeName(dir.filePath("locked")).constData(), 0755);
}

TEST(FileSearchScan, MissingRootsAreSkippedAndDuplicatesListedOnce)
{
    QTemporaryDir root;
    make(QDir(root.path()), "a.txt", 1000);
    const QUrl url = QUrl::fromLocalFile(root.path());
    // The same folder with and without a trailing slash counts as one root.
    const auto roots = FileSearchIndexStore::distinctRoots({url, QUrl::fromLocalFile(root.path() + "/"), url});
    EXPECT_EQ(roots.size(), 1);
    // scanFiles copes with unfiltered roots as well: the missing one adds nothing, and the
    // repeated one does not list its file twice.
    EXPECT_EQ(FileSearchIndexStore::scanFiles({QUrl::fromLocalFile("/nonexistent/root"), url, url}, {}).size(), 1);
}

// Gives each test a store over one known tree. The dates fall from entry to entry, so matches are
// expected in the order in which the constructor creates them. Nothing is indexed until a test
// asks for it.
class FileSearchStoreTest : public ::testing::Test {
protected:
    FileSearchStoreTest()
    {
        const QDir dir(root.path());
        make(dir, "Report Q3.pdf", 10000);
        make(dir, "report-final.docx", 9000);
        make(dir, "photo.png", 8000);
        make(dir, "screen.PNG", 7000);
        make(dir, "notes.txt", 6000);
        make(dir, "Reports/", 5000);
        make(dir, "budget 2026.xlsx", 4000);
        make(dir, QString::fromUtf8("cafe\xCC\x81.md"), 3000); // a decomposed é
        make(dir, "invoice 99991.pdf", 2500);
        make(dir, "plan 2099.txt", 1500);
    }

    void index()
    {
        store.startIndexing();
        // The flag has to be set as soon as startIndexing returns, or the wait below would end
        // before the scan had begun.
        ASSERT_TRUE(store.isIndexing());
        ASSERT_TRUE(tessarine::testing::waitUntil([&] { return !store.isIndexing(); }));
    }

    QTemporaryDir root;
    platform::FakeClock clock;
    // The store is given a function for its roots instead of a fixed list. The function uses the
    // directory above, which is declared first and so outlives the store.
    FileSearchIndexStore store{[this] { return QList<QUrl>{QUrl::fromLocalFile(root.path())}; }, clock};
};

TEST_F(FileSearchStoreTest, SearchBucketsAndShortcuts)
{
    index();
    // Words may come in either order, with tabs or repeated spaces between them. Three or more
    // letters also match inside a word, so "port" finds the reports and "po" does not. A single
    // letter finds nothing, even though xlsx begins with x. A composed é finds the decomposed one
    // in the file's name. Numbers match from their first digits: "99" finds 99991 but not 2099.
    const struct {
        const char* query;
        QStringList names;
    } cases[] = {
        {"png", {"photo.png", "screen.PNG"}},
        {" .PNG ", {"photo.png", "screen.PNG"}},
        {"rep", {"Report Q3.pdf", "report-final.docx", "Reports"}},
        {"port", {"Report Q3.pdf", "report-final.docx", "Reports"}},
        {"po", {}},
        {"x", {}},
        {"report pdf", {"Report Q3.pdf"}},
        {"final  rep", {"report-final.docx"}},
        {"rep\tfinal", {"report-final.docx"}},
        {"doc", {"report-final.docx"}},
        {".docx", {"report-final.docx"}},
        {"2026", {"budget 2026.xlsx"}},
        {"caf\xC3\xA9", {"cafe\xCC\x81.md"}},
        {"budget .", {}},
        // A number is typed from its first digits, wherever it stands in the name.
        {"invoice 99", {"invoice 99991.pdf"}},
        {"inv 9", {"invoice 99991.pdf"}},
        {"99", {"invoice 99991.pdf"}},
        {"20", {"budget 2026.xlsx", "plan 2099.txt"}},
        {"plan 99", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(namesOf(store.search(QString::fromUtf8(c.query), 20)), c.names) << c.query;
    // The limit cuts the list from the end, so the newest matches remain, and a limit of zero
    // gives an empty list.
    EXPECT_EQ(namesOf(store.search(QStringLiteral("rep"), 2)), (QStringList{"Report Q3.pdf", "report-final.docx"}));
    EXPECT_TRUE(store.search(QStringLiteral("rep"), 0).isEmpty());
}

// The search passes over files that lack one of the query's characters; no way a piece of a name
// matches may be lost to that: the name's start, a word or the inside of one, the extension, a
// number's first digits, and words and extension together, in any script.
TEST(FileSearchStore, EveryFileIsFoundByPiecesOfItsName)
{
    QTemporaryDir root;
    const QDir dir(root.path());
    const QStringList names{
        "Report Q3.pdf",
        QString::fromUtf8("\xCE\xA9mega notes.txt"),
        QString::fromUtf8("\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E \xE3\x83\xA1\xE3\x83\xA2\xE3\x83\xAA.md"),
        QString::fromUtf8("na\xC3\xAFve plan.docx"),
        QString::fromUtf8("cafe\xCC\x81 menu.odt"), // a decomposed é
        "Photo 2024-05-01.JPG",
        QString::fromUtf8("emoji \xF0\x9F\x98\x80 list.txt"),
        "budget 99991.xlsx",
        "UPPER CASE.PDF",
        "archive.tar.gz",
        "Readme",
        "Projects/",
        "x_y-z (copy) [2].csv",
    };
    // Distinct dates ten seconds apart, so no two entries tie.
    for (qsizetype i = 0; i < names.size(); ++i)
        make(dir, names[i], 1000000 + i * 10);
    platform::FakeClock clock;
    FileSearchIndexStore store([&] { return QList<QUrl>{QUrl::fromLocalFile(root.path())}; }, clock);
    store.startIndexing();
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return !store.isIndexing(); }));
    // The folder counts as an entry too. If one name were missing from the index, the loop below
    // would pass without having tested it.
    ASSERT_EQ(store.files().size(), names.size());

    // The queries are derived from the index's own normalized name, so each of them is a piece
    // that the search has to be able to find.
    for (const IndexedFile& file : store.files()) {
        const QStringList words = file.normalizedName.split(u' ', Qt::SkipEmptyParts);
        QStringList queries{words.first().left(2), words.first()};
        QStringList longWords;
        for (const QString& word : words) {
            // Shorter words are not asked for alone; the first word's opening two letters are
            // already in the list.
            if (word.size() < 3)
                continue;
            longWords.append(word);
            queries.append(word);
            // Three letters from inside the word, starting at its second: "photo" gives "hot".
            if (word.size() >= 4)
                queries.append(word.mid(1, 3));
        }
        if (!file.ext.isEmpty()) {
            // The extension is tried alone with its dot, and then after a word, both without and
            // with the dot.
            queries.append(u'.' + file.ext);
            if (!longWords.isEmpty()) {
                queries.append(longWords.first() + u' ' + file.ext);
                queries.append(longWords.first() + QStringLiteral(" .") + file.ext);
            }
        }
        if (longWords.size() > 1)
            queries.append(longWords.join(u' '));
        // Takes the first two digits of each run. The look-behind refuses a pair that follows
        // another digit, so 99991 gives one "99" and 2024 gives "20" but not "24".
        static const QRegularExpression number(QStringLiteral("(?<![0-9])[0-9]{2}"));
        for (auto match = number.globalMatch(file.normalizedName); match.hasNext();)
            queries.append(match.next().captured());
        for (const QString& query : queries) {
            // Pieces of one character are left out, since the search does not answer them.
            if (query.size() < 2)
                continue;
            // The limit is far above the number of files, so it cannot hide a match. Other files
            // may match the same piece, so the check looks for this file's id among the results
            // and not for an exact list.
            const QList<IndexedFile> found = store.search(query, 1000);
            EXPECT_TRUE(std::any_of(found.begin(), found.end(), [&](const IndexedFile& f) { return f.id == file.id; }))
                << file.name.toStdString() << " not found by " << query.toStdString();
        }
    }
}

TEST_F(FileSearchStoreTest, ExtensionMapHoldsFilesOnly)
{
    index();
    const auto map = store.filesByExtension();
    // Both spellings of the extension share the lower-case key, and the files in a group keep
    // their order, newest first.
    EXPECT_EQ(namesOf(map.value(QStringLiteral("png"))), (QStringList{"photo.png", "screen.PNG"}));
    for (const auto& group : map) {
        for (const IndexedFile& file : group)
            EXPECT_FALSE(file.isDirectory);
    }
}

TEST_F(FileSearchStoreTest, RescansOnlyWhenOld)
{
    // Nothing has been indexed yet, so this call starts a scan whatever age is allowed.
    store.ensureIndexed(600);
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return !store.isIndexing(); }));
    ASSERT_TRUE(store.lastIndexedAt().has_value());
    // The age is measured on the fake clock. 599 seconds are within the 600 allowed; one more
    // reaches the limit, and that already counts as old.
    clock.advanceSeconds(599);
    store.ensureIndexed(600);
    EXPECT_FALSE(store.isIndexing());
    clock.advanceSeconds(1);
    store.ensureIndexed(600);
    EXPECT_TRUE(store.isIndexing());
    // Waits for the second scan as well, so that it is not still reading the folder while the
    // fixture takes it down.
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return !store.isIndexing(); }));
}

TEST(FileSearchProgress, SnapshotsGrowAndTheLastIsTheResult)
{
    QTemporaryDir root;
    for (int i = 0; i < 100; ++i)
        make(QDir(root.path()), QStringLiteral("f%1.txt").arg(i), 1000 + i);
    QList<qsizetype> sizes;
    QList<IndexedFile> last;
    FileScanLimits limits;
    // With no minimum time between snapshots, their number depends on the entries alone and not on
    // the machine's speed.
    limits.progressIntervalMs = 0;
    const auto result = FileSearchIndexStore::scanFiles({QUrl::fromLocalFile(root.path())}, limits,
                                                        [&](const QList<IndexedFile>& snapshot) {
                                                            sizes.append(snapshot.size());
                                                            last = snapshot;
                                                        });
    // Snapshots come at 40 and 80 of the 100 entries. The remaining 20 do not fill another step
    // and are seen in the returned list.
    EXPECT_EQ(sizes, (QList<qsizetype>{40, 80}));
    EXPECT_EQ(result.size(), 100);
}

TEST(FileSearchCommands, RowsOpenTheirFile)
{
    QTemporaryDir root;
    make(QDir(root.path()), "invoice.pdf", 2000);
    make(QDir(root.path()), "invoices/", 1000);
    platform::FakeClock clock;
    FileSearchIndexStore store([&] { return QList<QUrl>{QUrl::fromLocalFile(root.path())}; }, clock);
    store.startIndexing();
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return !store.isIndexing(); }));
    QList<QUrl> opened;
    // The callback records the URLs in place of opening them, so the test can see what a row would
    // do.
    const auto rows = fileSearchCommands(store, QStringLiteral("invo"), [&](const QUrl& url) { opened.append(url); });
    ASSERT_EQ(rows.size(), 2);
    // The id is built from the full path, which keeps files of the same name in different folders
    // apart.
    EXPECT_EQ(rows[0].id, QStringLiteral("openfile-") + root.filePath("invoice.pdf"));
    EXPECT_EQ(rows[0].title, QStringLiteral("Open File: invoice.pdf"));
    EXPECT_EQ(rows[0].keywords, (QStringList{"open", "file", "invoice.pdf", "pdf"}));
    EXPECT_EQ(rows[0].previewFileURL, QUrl::fromLocalFile(root.filePath("invoice.pdf")));
    // The later date puts the file first and the folder second. A folder gets its own wording and
    // icon, and an empty preview URL because there is no file to show.
    EXPECT_EQ(rows[1].title, QStringLiteral("Open Folder: invoices"));
    EXPECT_EQ(rows[1].icon, QStringLiteral("folder.fill"));
    EXPECT_TRUE(rows[1].previewFileURL.isEmpty());
    // Building the rows opens nothing; the URL is passed on when the row's action runs.
    rows[1].action();
    EXPECT_EQ(opened, QList<QUrl>{QUrl::fromLocalFile(root.filePath("invoices"))});
}

} // namespace
