// The drop zone's shelf: adding, its stored form, loading, and its two display settings.
#include "FilesFixture.h"
#include "support/WaitUntil.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

using namespace tessarine::widgets::files;
using namespace tessarine::widgets::files::testing;

namespace {

// Exercises the shelf through dropzone() and checks three things together: the list in memory, the
// filesChanged signal and the JSON kept in defaults. Tests of loading write that JSON first and
// only then let a manager read it, either by the first dropzone() call or after relaunch().
class DropzoneManagerTest : public FilesTest {
protected:
    // Creates the file as well as its URL, because the shelf refuses paths that do not exist.
    QUrl fileURL(const QString& relative) { return QUrl::fromLocalFile(makeFile(relative)); }
    // Gives bare file names in shelf order, newest first, so files of the same name in different
    // folders look alike here.
    QStringList paths() const
    {
        QStringList out;
        for (const DroppedFile& file : m_manager()->files())
            out << QFileInfo(file.path).fileName();
        return out;
    }
    // Lets the const paths() reach dropzone(), which is not const: the lambda captured a non-const
    // this, and a std::function can be called from a const method. The manager is looked up on
    // every call, so no pointer from before a relaunch is kept.
    std::function<DropzoneManager*()> m_manager = [this] { return &dropzone(); };
};

TEST_F(DropzoneManagerTest, AddingPutsTheFileFirstOnceAndKeepsFifty)
{
    QSignalSpy changed(&dropzone(), &DropzoneManager::filesChanged);
    EXPECT_TRUE(dropzone().addFile(fileURL(QStringLiteral("a.txt"))));
    EXPECT_TRUE(dropzone().addFile(fileURL(QStringLiteral("b.txt"))));
    // The last entry is a.txt, as b.txt was added after it and took the front.
    const QUuid firstId = dropzone().files().last().id;
    // Moves the clock so that the second adding of a.txt has a different time from the first;
    // otherwise the addedAt check could not tell a new entry from the old one.
    clock.advanceMs(60'000);
    EXPECT_TRUE(dropzone().addFile(QUrl::fromLocalFile(home.path() + QStringLiteral("/a.txt"))));
    EXPECT_EQ(paths(), (QStringList{QStringLiteral("a.txt"), QStringLiteral("b.txt")}));
    EXPECT_NE(dropzone().files().first().id, firstId) << "a new entry, not the old one moved";
    EXPECT_EQ(dropzone().files().first().addedAt, clock.now());
    EXPECT_TRUE(dropzone().files().first().bookmarkData);
    // Three adds give three signals: replacing the old a.txt entry by a new one is announced once,
    // not as a removal and an addition.
    EXPECT_EQ(changed.count(), 3);

    // A missing file and a web address are refused with false and leave the shelf as it was.
    EXPECT_FALSE(dropzone().addFile(QUrl::fromLocalFile(home.path() + QStringLiteral("/missing.txt"))));
    EXPECT_FALSE(dropzone().addFile(QUrl(QStringLiteral("https://example.org/a.txt"))));
    EXPECT_EQ(dropzone().files().size(), 2);

    const QString real = makeFile(QStringLiteral("real.txt"));
    // Entries are told apart by the path as given; links are not resolved. The shelf now holds a,
    // b, real and link.
    QFile::link(real, home.path() + QStringLiteral("/link.txt"));
    dropzone().addFile(QUrl::fromLocalFile(real));
    dropzone().addFile(QUrl::fromLocalFile(home.path() + QStringLiteral("/link.txt")));
    EXPECT_EQ(dropzone().files().size(), 4) << "a link and its target are two entries";

    // Fifty more files push out the four earlier ones from the end, so exactly 49 down to 0
    // remain.
    for (int i = 0; i < 50; ++i)
        dropzone().addFile(fileURL(QStringLiteral("many/%1.txt").arg(i)));
    EXPECT_EQ(dropzone().files().size(), 50);
    EXPECT_EQ(QFileInfo(dropzone().files().first().path).fileName(), QStringLiteral("49.txt"));
    EXPECT_EQ(QFileInfo(dropzone().files().last().path).fileName(), QStringLiteral("0.txt"));
    EXPECT_TRUE(counting.balanced());
}

TEST_F(DropzoneManagerTest, ADropIsLookedAtOnAWorkerAndChangesTheShelfOnceInTheOrderDropped)
{
    const QUrl again = fileURL(QStringLiteral("x.txt"));
    EXPECT_TRUE(dropzone().addFile(again));
    const QUuid oldId = dropzone().files().first().id;
    // The spy starts after the first add, so it counts only what the background drops cause.
    QSignalSpy changed(&dropzone(), &DropzoneManager::filesChanged);

    // A file already on the shelf, one named twice, one that is gone and a web address among them.
    dropzone().addFilesInBackground({again, fileURL(QStringLiteral("y.txt")), again,
                                     QUrl::fromLocalFile(home.path() + QStringLiteral("/gone.txt")),
                                     QUrl(QStringLiteral("https://example.org/z.txt"))});
    // The flag is already up when the call returns, so a caller can wait on it without missing the
    // start.
    EXPECT_TRUE(dropzone().isAdding());
    EXPECT_EQ(changed.count(), 0) << "nothing is looked at on the caller's thread";
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return !dropzone().isAdding(); }, 30000));
    // Each file lands in front of the one before it, so a repeated file ends up where its last
    // mention puts it. The drop x, y, x gives x, y; the missing file and the web address are
    // skipped without stopping the rest.
    EXPECT_EQ(paths(), (QStringList{QStringLiteral("x.txt"), QStringLiteral("y.txt")}));
    EXPECT_NE(dropzone().files().first().id, oldId) << "the file moved to the front as a new entry";
    EXPECT_TRUE(dropzone().files().first().bookmarkData);
    EXPECT_EQ(changed.count(), 1);

    // Three hundred at once: the last fifty dropped, the last one first, in one change.
    QList<QUrl> many;
    for (int i = 0; i < 300; ++i)
        many.append(fileURL(QStringLiteral("many/%1.txt").arg(i)));
    dropzone().addFilesInBackground(many);
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return !dropzone().isAdding(); }, 30000));
    // One change for 300 files, so views rebuild once and not 300 times.
    EXPECT_EQ(changed.count(), 2);
    ASSERT_EQ(dropzone().files().size(), DropzoneManager::maxFiles);
    EXPECT_EQ(paths().first(), QStringLiteral("299.txt"));
    // 299 down to 250 is fifty files; the first 250 dropped never stay.
    EXPECT_EQ(paths().last(), QStringLiteral("250.txt"));
    // A second manager over the same defaults loads what the first one stored, which shows that
    // the trimmed shelf was written and not just held in memory.
    EXPECT_EQ(DropzoneManager(*defaults, clock, counting.grants()).files().size(), DropzoneManager::maxFiles)
        << "saved";
    EXPECT_TRUE(counting.balanced());
}

TEST_F(DropzoneManagerTest, StoredFormIsCompactJsonWithReferenceDates)
{
    // The space and the # would be altered or cut off if the path were stored or read as a URL.
    const QString path = makeFile(QStringLiteral("doc #1.txt"));
    dropzone().addFile(QUrl::fromLocalFile(path));
    const QJsonArray stored = QJsonDocument::fromJson(*defaults->data(DropzoneManager::key)).array();
    ASSERT_EQ(stored.size(), 1);
    const QJsonObject entry = stored.first().toObject();
    EXPECT_EQ(entry.value(QStringLiteral("path")).toString(), path);
    // Ids are stored in upper case without braces, whereas QUuid writes lower case, so the form
    // has to be converted on purpose.
    EXPECT_EQ(entry.value(QStringLiteral("id")).toString(),
              dropzone().files().first().id.toString(QUuid::WithoutBraces).toUpper());
    // The date is in seconds since the start of 2001 and not since 1970. The difference is 11323
    // days of 86400 seconds, which is 978307200.
    EXPECT_DOUBLE_EQ(entry.value(QStringLiteral("addedAt")).toDouble(), clock.now().toSecsSinceEpoch() - 978307200.0);
    EXPECT_TRUE(entry.contains(QStringLiteral("bookmarkData")));

    // Emptying the shelf stores an empty array; the key is not removed.
    dropzone().removeFile(dropzone().files().first());
    EXPECT_EQ(*defaults->data(DropzoneManager::key), QByteArray("[]"));
}

TEST_F(DropzoneManagerTest, LoadingKeepsFilesThatStillExist)
{
    const QString kept = makeFile(QStringLiteral("kept.txt"));
    const QString gone = makeFile(QStringLiteral("gone.txt"));
    dropzone().addFile(QUrl::fromLocalFile(kept));
    dropzone().addFile(QUrl::fromLocalFile(gone));
    // Deleted only after it was added, as a missing file would have been refused.
    QFile::remove(gone);
    const DroppedFile vanished = dropzone().files().first();
    EXPECT_FALSE(dropzone().exists(vanished)) << "during the run the entry stays, reported missing";
    EXPECT_EQ(dropzone().files().size(), 2);

    // An entry written without a bookmark is tested by its path.
    QJsonArray stored = QJsonDocument::fromJson(*defaults->data(DropzoneManager::key)).array();
    // The newest entry is at 0, so index 1 is kept.txt.
    QJsonObject plain = stored.at(1).toObject();
    plain.remove(QStringLiteral("bookmarkData"));
    // QJsonArray hands out copies, so the changed object has to be put back.
    stored.replace(1, plain);
    defaults->setData(DropzoneManager::key, QJsonDocument(stored).toJson(QJsonDocument::Compact));
    // The running manager does not look at defaults again; a new one has to start for the edited
    // shelf to be loaded.
    relaunch();
    ASSERT_EQ(dropzone().files().size(), 1);
    EXPECT_EQ(dropzone().files().first().path, kept);
    // Loading does not add a bookmark to an entry that was stored without one.
    EXPECT_FALSE(dropzone().files().first().bookmarkData);
    EXPECT_EQ(QJsonDocument::fromJson(*defaults->data(DropzoneManager::key)).array().size(), 1) << "saved again";
}

// A stored shelf longer than the limit (written by another version or program) loads as its newest
// fifty, as the next drop would leave it, and is saved so.
TEST_F(DropzoneManagerTest, AStoredShelfLongerThanTheLimitLoadsAsItsNewestFifty)
{
    QJsonArray stored;
    // Eighty entries, thirty over the limit, with 0.txt written first.
    for (int i = 0; i < DropzoneManager::maxFiles + 30; ++i) {
        // Each entry gets the same time, so "newest" can only mean first in the stored order. The
        // empty last field means there is no bookmark.
        const DroppedFile file{QUuid::createUuid(), makeFile(QStringLiteral("shelf/%1.txt").arg(i)), clock.now(), {}};
        stored.append(file.toJson());
    }
    defaults->setData(DropzoneManager::key, QJsonDocument(stored).toJson(QJsonDocument::Compact));
    relaunch();
    ASSERT_EQ(dropzone().files().size(), DropzoneManager::maxFiles);
    EXPECT_EQ(paths().first(), QStringLiteral("0.txt"));
    EXPECT_EQ(paths().last(), QStringLiteral("49.txt"));
    EXPECT_EQ(QJsonDocument::fromJson(*defaults->data(DropzoneManager::key)).array().size(), DropzoneManager::maxFiles);
}

TEST_F(DropzoneManagerTest, AnUnreadableShelfIsKeptAsideBeforeItIsReplaced)
{
    // Valid JSON, but the entry has no addedAt. That makes the shelf unreadable, whereas a missing
    // bookmark alone would not.
    const QByteArray broken = R"([{"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","path":"/tmp/a"}])";
    defaults->setData(DropzoneManager::key, broken);
    EXPECT_TRUE(dropzone().files().isEmpty());
    EXPECT_EQ(*defaults->data(DropzoneManager::key), broken) << "left alone until something changes";
    // The first change is the moment of risk: saving the new shelf overwrites the key, so the old
    // bytes are copied under the second key before that.
    dropzone().addFile(fileURL(QStringLiteral("new.txt")));
    EXPECT_EQ(defaults->object(DropzoneManager::key + QStringLiteral(".unreadable")).toByteArray(), broken);
    EXPECT_EQ(dropzone().files().size(), 1);
}

TEST_F(DropzoneManagerTest, DisplaySettingsReadWhatIsStored)
{
    const QString maxKey = DropzoneSettingsStore::maxItemsKey;
    struct MaxCase {
        QVariant stored;
        qint64 expected;
    };
    // Only an unset value or one that is not a number falls back to 3. Zero and negative numbers
    // are passed on as stored, and it is up to the views to show nothing for them.
    for (const MaxCase& c : {MaxCase{QVariant(), 3}, MaxCase{QVariant(qint64(0)), 0}, MaxCase{QVariant(qint64(-2)), -2},
                             MaxCase{QVariant(qint64(10)), 10}, MaxCase{QVariant(QStringLiteral("five")), 3}}) {
        defaults->setObject(maxKey, c.stored);
        EXPECT_EQ(dropzoneSettings().maxItems(), c.expected) << c.stored.toString().toStdString();
    }

    struct CollapseCase {
        QVariant collapse, expanded, quorinExpanded;
        bool expected;
    };
    // The collapse value decides when it is a real bool. Otherwise the expanded flags are used
    // with their meaning turned round, so expanded = false gives collapse = true. The fourth row
    // shows a stored false winning over them, and the last shows a text value being passed over.
    // With nothing stored the shelf is not collapsed.
    const CollapseCase collapses[] = {
        {QVariant(), QVariant(), QVariant(), false},
        {QVariant(), QVariant(false), QVariant(), true},
        {QVariant(), QVariant(), QVariant(true), false},
        {QVariant(false), QVariant(false), QVariant(), false},
        {QVariant(QStringLiteral("yes")), QVariant(false), QVariant(), true},
    };
    for (const CollapseCase& c : collapses) {
        defaults->setObject(DropzoneSettingsStore::collapseKey, c.collapse);
        defaults->setObject(QStringLiteral("tessarine_dropzone_expanded"), c.expanded);
        defaults->setObject(QStringLiteral("quorin_dropzone_expanded"), c.quorinExpanded);
        EXPECT_EQ(dropzoneSettings().collapse(), c.expected);
    }

    // The loop's last row left a text under this key, so it is cleared to let the migration start
    // from no value.
    defaults->remove(DropzoneSettingsStore::collapseKey);
    defaults->setBool(QStringLiteral("tessarine_dropzone_expanded"), true);
    dropzoneSettings().migrateLegacyCollapse();
    EXPECT_EQ(defaults->object(DropzoneSettingsStore::collapseKey), QVariant(false));
    // The flag now says the opposite, which would migrate to true. The value written by the first
    // call must survive, so migrating again is harmless to a choice already made.
    defaults->setBool(QStringLiteral("tessarine_dropzone_expanded"), false);
    dropzoneSettings().migrateLegacyCollapse();
    EXPECT_EQ(defaults->object(DropzoneSettingsStore::collapseKey), QVariant(false)) << "a stored value stays";
}

} // namespace
