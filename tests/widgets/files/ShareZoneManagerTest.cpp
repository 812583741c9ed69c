// The share zone's store: copies into the inbox, recognising a file dropped again, the hide-after-
// sharing cycle, what may be deleted, the stored form and the three settings.
#include "ShareZoneFixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>

#include <unistd.h>

using namespace tessarine::widgets::files;
using namespace tessarine::widgets::files::testing;

namespace {

// The result of open is not checked: a missing or unreadable file gives an empty array, so a
// comparison with non-empty content proves at once that the file exists and that its bytes
// arrived.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

} // namespace

TEST_F(ShareZoneTest, DropCopiesIntoTheInboxUnderAFreshName)
{
    // The clock moves between making the source and dropping it, so addedAt can match clock.now()
    // below only if the store reads the injected clock at the drop, not when the test began.
    const QString source = makeFile(QStringLiteral("Documents/report.pdf"), 0, "pdf bytes");
    clock.advanceMs(5'000);
    shareZone().addFile(QUrl::fromLocalFile(source));

    // addFile has the copy listed by the time it returns, so there is no settleDrops here; only
    // addFilesInBackground needs that wait.
    ASSERT_EQ(shareZone().files().size(), 1);
    const ShareZoneFile& file = shareZone().files().first();
    EXPECT_EQ(QFileInfo(file.path).path(), inbox());
    EXPECT_EQ(inbox(), home.dataHome() + QStringLiteral("/vantorel.Tessarine/ShareZoneInbox"));
    EXPECT_TRUE(withoutUuidPrefix(QFileInfo(file.path).fileName()) == QStringLiteral("report.pdf"))
        << file.path.toStdString();
    EXPECT_EQ(readAll(file.path), "pdf bytes");
    EXPECT_EQ(file.displayName, QStringLiteral("report.pdf"));
    EXPECT_EQ(file.sourcePath, source);
    EXPECT_FALSE(file.bookmarkData);
    EXPECT_EQ(file.addedAt, clock.now());
    // A UUID without braces is 36 characters, 32 hex digits and 4 hyphens, so left(36) cuts out
    // exactly the prefix before the joining hyphen.
    EXPECT_NE(QFileInfo(file.path).fileName().left(36), tessarine::platform::uuidText(file.id))
        << "the entry's id is not the one in the file name";
    EXPECT_TRUE(QFileInfo::exists(source)) << "the source stays where it was";

    // A copy of an inbox copy is listed under the plain name, its prefixes taken off.
    const QString twice = makeFile(QStringLiteral("%1-%2-notes.txt")
                                       .arg(tessarine::platform::uuidText(QUuid::createUuid()),
                                            QUuid::createUuid().toString(QUuid::WithoutBraces)));
    shareZone().addFile(QUrl::fromLocalFile(twice));
    // New entries go to the front of the list, so first() is the file just dropped and last() the
    // oldest; the tests below rely on that order throughout.
    EXPECT_EQ(shareZone().files().first().displayName, QStringLiteral("notes.txt"));
    EXPECT_TRUE(counting.balanced());
}

// A name at the file system's 255-byte limit leaves no room for the copy's prefix: the copy's name is
// shortened (extension and whole characters kept), the entry still shows the name as dropped.
TEST_F(ShareZoneTest, ANameAtTheLengthLimitIsStillCopiedIntoTheInbox)
{
    struct Case {
        const char* what;
        QString name;
    };
    // Each name is exactly 255 bytes: 251 + 4, 125 * 2 + 5, and 255. The copy's prefix takes 37 (a
    // UUID and a hyphen), which leaves at most 218 for the rest. With ".jpeg" that is 213 bytes
    // for the stem, an odd number, so no more than 106 two-byte letters fit and a cut at the byte
    // limit would split one.
    const QList<Case> cases{
        {"ASCII", QString(251, QLatin1Char('a')) + QStringLiteral(".pdf")},
        // Two bytes per letter: counted in bytes, not letters.
        {"two-byte letters", QString(125, QChar(0x00E9)) + QStringLiteral(".jpeg")},
        {"no extension", QString(255, QLatin1Char('z'))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Guards the case itself: above 255 bytes the source could not be made, and the test would
        // fail for a reason that has nothing to do with the copy.
        ASSERT_LE(c.name.toUtf8().size(), 255);
        const QString source = makeFile(QStringLiteral("Documents/") + c.name, 0, "long");
        ASSERT_TRUE(QFileInfo::exists(source));
        shareZone().addFile(QUrl::fromLocalFile(source));
        const ShareZoneFile& file = shareZone().files().first();
        EXPECT_TRUE(shareZone().isInsideInbox(file)) << "copied, not kept by bookmark";
        EXPECT_FALSE(file.bookmarkData);
        EXPECT_EQ(readAll(file.path), "long");
        const QString copied = QFileInfo(file.path).fileName();
        EXPECT_LE(copied.toUtf8().size(), 255);
        // The prefix holds no dot, so suffix() sees only what came from the dropped name; for the
        // name without an extension both sides are empty.
        EXPECT_EQ(QFileInfo(copied).suffix(), QFileInfo(c.name).suffix());
        EXPECT_EQ(file.displayName, c.name);
    }
}

TEST_F(ShareZoneTest, DroppingTheSameFileAgainReplacesItsCopy)
{
    const QString source = makeFile(QStringLiteral("a.txt"), 0, "one");
    shareZone().addFile(QUrl::fromLocalFile(source));
    // Taken by value: the second drop of a.txt removes this entry from the list, and its id and
    // path are still compared afterwards.
    const ShareZoneFile first = shareZone().files().first();
    makeFile(QStringLiteral("b.txt"));
    shareZone().addFile(QUrl::fromLocalFile(home.file(QStringLiteral("b.txt"))));

    // Removing and writing the source anew leaves a different file at the same path, so it has to
    // be recognised by the path stored with the copy, not by being the very same file.
    QFile::remove(source);
    makeFile(QStringLiteral("a.txt"), 0, "two");
    shareZone().addFile(QUrl::fromLocalFile(source));
    // Two entries remain: b.txt, and a.txt listed afresh at the front with a new id and a new
    // copy.
    ASSERT_EQ(shareZone().files().size(), 2);
    const ShareZoneFile second = shareZone().files().first();
    EXPECT_NE(second.id, first.id);
    EXPECT_NE(second.path, first.path);
    EXPECT_EQ(readAll(second.path), "two");
    EXPECT_FALSE(QFileInfo::exists(first.path)) << "the old copy goes once the new one exists";

    // Through a link to it, the same file.
    QFile::link(source, home.file(QStringLiteral("link-to-a.txt")));
    shareZone().addFile(QUrl::fromLocalFile(home.file(QStringLiteral("link-to-a.txt"))));
    EXPECT_EQ(shareZone().files().size(), 2);
    // The link is resolved before the source path is stored, which is what lets the drop match the
    // entry made from the real file.
    EXPECT_EQ(shareZone().files().first().sourcePath, source);

    // Moved after its copy was made: the copy knows only the old path, so this is a second entry.
    QFile::rename(source, home.file(QStringLiteral("moved.txt")));
    shareZone().addFile(QUrl::fromLocalFile(home.file(QStringLiteral("moved.txt"))));
    // The three are moved.txt, the copy made from a.txt before the move, and b.txt; the inbox
    // holds one copy for each.
    EXPECT_EQ(shareZone().files().size(), 3);
    EXPECT_EQ(inboxNames().size(), 3);
}

TEST_F(ShareZoneTest, DroppingAnInboxCopyNeverDeletesTheFileDropped)
{
    shareZone().addFile(QUrl::fromLocalFile(makeFile(QStringLiteral("photo.png"), 0, "png")));
    const ShareZoneFile copy = shareZone().files().first();

    // The dropped file is here the entry's own copy. It counts as a duplicate, so the list stays
    // at one entry, but the usual removal of the old copy must be skipped, because that copy is
    // the file the user dropped. The inbox then holds two files for one entry.
    shareZone().addFile(QUrl::fromLocalFile(copy.path));
    ASSERT_EQ(shareZone().files().size(), 1);
    const ShareZoneFile again = shareZone().files().first();
    EXPECT_NE(again.path, copy.path);
    EXPECT_EQ(readAll(again.path), "png");
    EXPECT_TRUE(QFileInfo::exists(copy.path)) << "the dropped file is left alone";
    EXPECT_EQ(again.displayName, QStringLiteral("photo.png"));

    // A copy of the new copy, renamed with one more prefix, is recognised by its name.
    const QString renamed = inbox() + QLatin1Char('/') + tessarine::platform::uuidText(QUuid::createUuid())
                            + QLatin1Char('-') + QFileInfo(again.path).fileName();
    QFile::copy(again.path, renamed);
    shareZone().addFile(QUrl::fromLocalFile(renamed));
    EXPECT_EQ(shareZone().files().size(), 1);
    // This time the listed copy and the dropped file are two different files, so the replacement
    // does delete the listed one, while the dropped file again stays.
    EXPECT_FALSE(QFileInfo::exists(again.path));
    EXPECT_TRUE(QFileInfo::exists(renamed));
}

TEST_F(ShareZoneTest, WithoutAnInboxFilesAreKeptInPlaceAndRecognisedByDeviceAndInode)
{
    // A plain file where the inbox would be: nothing can be copied.
    QDir().mkpath(home.dataHome() + QStringLiteral("/vantorel.Tessarine"));
    // This path is the fixture's inbox written relative to the home. The plain file also stops the
    // fixture's own mkpath from making a folder there.
    makeFile(QStringLiteral(".local/share/vantorel.Tessarine/ShareZoneInbox"), 0, "not a folder");
    const QString source = makeFile(QStringLiteral("keep.txt"));
    shareZone().addFile(QUrl::fromLocalFile(source));
    ASSERT_EQ(shareZone().files().size(), 1);
    const ShareZoneFile kept = shareZone().files().first();
    // The fallback entry points at the user's file itself: path is the source, the bookmark is
    // set, and no display name is stored. An entry for a copy is the reverse, with a name and no
    // bookmark.
    EXPECT_EQ(kept.path, source);
    EXPECT_TRUE(kept.bookmarkData);
    EXPECT_FALSE(kept.displayName);
    EXPECT_FALSE(shareZone().inboxDirectory());

    // Under another name (a hard link): another path, yet the same device and inode make it a duplicate.
    const QString other = home.file(QStringLiteral("other-name.txt"));
    // A hard link, unlike a symbolic one, cannot be resolved back to the first path, so comparing
    // resolved paths would find two different files here; only device and inode show that they are
    // one.
    ASSERT_EQ(::link(QFile::encodeName(source).constData(), QFile::encodeName(other).constData()), 0);
    shareZone().addFile(QUrl::fromLocalFile(other));
    ASSERT_EQ(shareZone().files().size(), 1);
    EXPECT_EQ(shareZone().files().first().path, other);

    shareZone().clearFiles();
    EXPECT_TRUE(QFileInfo::exists(source) && QFileInfo::exists(other)) << "the user's files are never deleted";
    EXPECT_EQ(readAll(home.dataHome() + QStringLiteral("/vantorel.Tessarine/ShareZoneInbox")), "not a folder");

    // With the plain file gone the inbox is made again at the next drop.
    QFile::remove(home.dataHome() + QStringLiteral("/vantorel.Tessarine/ShareZoneInbox"));
    shareZone().addFile(QUrl::fromLocalFile(makeFile(QStringLiteral("next.txt"))));
    // inbox() creates the folder when it is missing, so it may be called only after the drop;
    // called earlier it would hide whether the store makes the folder by itself.
    EXPECT_EQ(QFileInfo(shareZone().files().first().path).path(), inbox());
    EXPECT_TRUE(counting.balanced());
}

TEST_F(ShareZoneTest, WithNoDataFolderNothingIsCopiedOrDeleted)
{
    // The fixture's folder callback reads this flag each time it is called, so setting it before
    // the first use of shareZone() holds for the store's whole life in this test.
    noDataFolder = true;
    const QString source = makeFile(QStringLiteral("a.txt"));
    shareZone().addFile(QUrl::fromLocalFile(source));
    ASSERT_EQ(shareZone().files().size(), 1);
    EXPECT_TRUE(shareZone().files().first().bookmarkData);
    EXPECT_FALSE(shareZone().isInsideInbox(shareZone().files().first()));
    shareZone().removeFile(shareZone().files().first());
    // With no inbox known, no path can lie inside it, so removing the entry takes it off the list
    // and leaves the file alone.
    EXPECT_TRUE(QFileInfo::exists(source));
}

TEST_F(ShareZoneTest, FoldersAreCopiedWholeWithLinksAsLinks)
{
    makeFile(QStringLiteral("project/src/main.c"), 0, "int main;");
    makeFile(QStringLiteral("outside.txt"), 0, "outside");
    QFile::link(home.file(QStringLiteral("outside.txt")), home.file(QStringLiteral("project/link")));
    // The target does not exist, so a copy that followed links would fail or lose this one; it has
    // to be recreated as a link.
    QFile::link(home.path() + QStringLiteral("/nowhere"), home.file(QStringLiteral("project/dangling")));
    shareZone().addFile(QUrl::fromLocalFile(home.path() + QStringLiteral("/project")));

    const QString copy = shareZone().files().first().path;
    EXPECT_EQ(readAll(copy + QStringLiteral("/src/main.c")), "int main;");
    EXPECT_TRUE(QFileInfo(copy + QStringLiteral("/link")).isSymLink());
    EXPECT_EQ(QFileInfo(copy + QStringLiteral("/link")).symLinkTarget(), home.file(QStringLiteral("outside.txt")));
    EXPECT_TRUE(QFileInfo(copy + QStringLiteral("/dangling")).isSymLink());

    // Removing the copy removes its links, never what they point at.
    shareZone().removeFile(shareZone().files().first());
    EXPECT_FALSE(QFileInfo::exists(copy));
    // The link inside the copy still pointed at outside.txt when the copy was deleted, so this
    // fails if the recursive removal ever follows links.
    EXPECT_EQ(readAll(home.file(QStringLiteral("outside.txt"))), "outside");
    EXPECT_EQ(readAll(home.file(QStringLiteral("project/src/main.c"))), "int main;");
}

TEST_F(ShareZoneTest, AFolderHoldingTheInboxIsKeptByBookmarkNotCopiedIntoItself)
{
    makeFile(QStringLiteral("a.txt"));
    shareZone().addFile(QUrl::fromLocalFile(home.file(QStringLiteral("a.txt"))));
    // The data folder, and with it the inbox, lies under the home, so copying the home into the
    // inbox would keep meeting its own output. The store has to notice this and fall back to a
    // bookmark.
    shareZone().addFile(QUrl::fromLocalFile(home.path()));
    ASSERT_EQ(shareZone().files().size(), 2);
    EXPECT_EQ(shareZone().files().first().path, canonicalPath(home.path()));
    EXPECT_TRUE(shareZone().files().first().bookmarkData);
    // The single item is the copy of a.txt.
    EXPECT_EQ(inboxNames().size(), 1) << "nothing half-copied is left in the inbox";
}

TEST_F(ShareZoneTest, TheTwentyFirstDropDeletesTheOldestCopy)
{
    // Files 0 to 20 are dropped one by one. The last drop makes 21 entries, the oldest, 0.txt,
    // falls off the end, and 20.txt down to 1.txt remain.
    for (int i = 0; i < 21; ++i)
        shareZone().addFile(QUrl::fromLocalFile(makeFile(QStringLiteral("many/%1.txt").arg(i))));
    EXPECT_EQ(shareZone().files().size(), 20);
    EXPECT_EQ(shareZone().files().first().displayName, QStringLiteral("20.txt"));
    EXPECT_EQ(shareZone().files().last().displayName, QStringLiteral("1.txt"));
    EXPECT_EQ(inboxNames().size(), 20);
}

// A drop of many files whose copies end together: they are listed in drop order, each earlier copy of a
// file dropped again goes, and a clear while they are still being listed leaves nothing behind.
TEST_F(ShareZoneTest, ADropOfManyFilesReplacesEarlierCopiesAndAClearMidwayLeavesNothing)
{
    QList<QUrl> drop;
    for (int i = 0; i < 25; ++i)
        drop.append(QUrl::fromLocalFile(makeFile(QStringLiteral("many/%1.txt").arg(i))));
    // -1 lets the whole drop be listed; 1 clears the zone once listing has begun. Both passes use
    // the same sources, so each starts by emptying the zone.
    for (const int clearAfter : {-1, 1}) {
        SCOPED_TRACE(clearAfter < 0 ? "listed to the end" : "cleared midway");
        shareZone().clearFiles();
        settleDrops();
        // Three of the files are in the zone already: dropping them again replaces their copies.
        for (int i = 22; i < 25; ++i)
            shareZone().addFile(drop.at(i));
        ASSERT_EQ(inboxNames().size(), 3);
        shareZone().addFilesInBackground(drop);
        if (clearAfter > 0) {
            // The zone starts with three entries, so more than three means that part of the drop
            // is listed. The second condition ends the wait if listing finishes between two polls;
            // the clear must leave nothing in that case too.
            ASSERT_TRUE(tessarine::testing::waitUntil(
                [&] { return shareZone().files().size() > 3 || !shareZone().isAdding(); }));
            shareZone().clearFiles();
        }
        settleDrops();
        // Copies replaced or cleared are removed on a worker.
        if (clearAfter > 0) {
            // The list must also stay empty after settling: copies that were still to be listed
            // when the clear came may not be added later.
            EXPECT_TRUE(shareZone().files().isEmpty());
            EXPECT_TRUE(tessarine::testing::waitUntil([&] { return inboxNames().isEmpty(); }))
                << inboxNames().join(u' ').toStdString();
            continue;
        }
        // Of the 25 files the last 20 in drop order stay, 5.txt to 24.txt, newest first, just as
        // if they had been dropped one at a time.
        ASSERT_EQ(shareZone().files().size(), 20);
        EXPECT_EQ(shareZone().files().first().displayName, QStringLiteral("24.txt"));
        EXPECT_EQ(shareZone().files().last().displayName, QStringLiteral("5.txt"));
        // The inbox must come down to one copy per listed entry: the earlier copies of 22, 23 and
        // 24 have to go, and nothing may stay for 0 to 4, which the limit pushed out.
        EXPECT_TRUE(tessarine::testing::waitUntil([&] { return inboxNames().size() == 20; }))
            << "an earlier copy of a file dropped again stayed: " << inboxNames().size();
    }
}

TEST_F(ShareZoneTest, SharedFilesHideUntilTheNextDropRemovesThem)
{
    const QString kept = makeFile(QStringLiteral("kept.txt"));
    shareZone().addFile(QUrl::fromLocalFile(makeFile(QStringLiteral("a.txt"))));
    shareZone().addFile(QUrl::fromLocalFile(makeFile(QStringLiteral("b.txt"))));
    const ShareZoneFile a = shareZone().files().last();
    const ShareZoneFile b = shareZone().files().first();
    QSignalSpy hiddenChanged(&shareZone(), &ShareZoneManager::hiddenFromShareIDsChanged);

    // An empty share hides nothing and must not emit the signal, or views would refresh for no
    // change.
    shareZone().markSharedFilesHidden({});
    EXPECT_EQ(hiddenChanged.count(), 0);
    // The path handed over has the form "inbox/name/../name", which standardizedPath reduces to
    // "inbox/name"; shared files are matched to entries by path, so both sides need the same
    // normal form.
    shareZone().markSharedFilesHidden({standardizedPath(shareZone().shareURL(a).toLocalFile() + QStringLiteral("/../")
                                                        + QFileInfo(a.path).fileName())});
    EXPECT_EQ(shareZone().hiddenFromShareIDs(), QSet<QUuid>{a.id});
    EXPECT_EQ(shareZone().visibleFiles(), QList<ShareZoneFile>{b});
    EXPECT_EQ(shareZone().files().size(), 2) << "hidden, not removed";
    // Hiding leaves the counter alone. Only a purge called with true, or a new share request,
    // moves it.
    EXPECT_EQ(shareZone().shareOutcomeEpoch(), 0u);

    // Each drop purges and moves the counter, even with nothing hidden.
    shareZone().purgeHiddenFiles(true);
    EXPECT_EQ(shareZone().files(), QList<ShareZoneFile>{b});
    EXPECT_FALSE(QFileInfo::exists(a.path));
    EXPECT_EQ(shareZone().shareOutcomeEpoch(), 1u);
    shareZone().purgeHiddenFiles(true);
    EXPECT_EQ(shareZone().shareOutcomeEpoch(), 2u);
    // With false the purge still runs but the counter keeps its value.
    shareZone().purgeHiddenFiles(false);
    EXPECT_EQ(shareZone().shareOutcomeEpoch(), 2u);

    // A requester shows hidden files again.
    shareZone().markSharedFilesHidden({b.path});
    // b.txt is hidden just before, so the empty set below shows that the request itself brought it
    // back; the counter goes from 2 to 3.
    shareZone().beginShareRequest();
    EXPECT_TRUE(shareZone().hiddenFromShareIDs().isEmpty());
    EXPECT_EQ(shareZone().shareOutcomeEpoch(), 3u);

    // After a relaunch every stored file is visible and the counter starts again.
    shareZone().addFile(QUrl::fromLocalFile(kept));
    shareZone().markSharedFilesHidden({kept, b.path});
    // The hidden ids and the counter live only in the store object. The list is read back from the
    // preferences, so both entries return visible and the counter is 0.
    relaunchShareZone();
    EXPECT_EQ(shareZone().visibleFiles().size(), 2);
    EXPECT_EQ(shareZone().shareOutcomeEpoch(), 0u);
}

TEST_F(ShareZoneTest, OnlyInboxItemsAreEverDeletedAndNeverThroughALink)
{
    const QString precious = makeFile(QStringLiteral("precious.txt"), 0, "keep me");
    // An entry claiming a path outside the inbox, and one whose inbox item is a link to the user's file.
    const QString link = inbox() + QStringLiteral("/link");
    QFile::link(precious, link);
    storeFiles(
        {ShareZoneFile{QUuid::createUuid(), precious, clock.now(), bookmarkFor(precious), {}, {}},
         ShareZoneFile{QUuid::createUuid(), link, clock.now(), {}, QStringLiteral("link"), precious},
         ShareZoneFile{QUuid::createUuid(), inbox() + QStringLiteral("/../../escape.txt"), clock.now(), {}, {}, {}}});
    // storeFiles only discards the old store; the new one loads at the next shareZone() call. The
    // file therefore exists at load time, and its entry is refused for where it lies, not for
    // being missing.
    makeFile(QStringLiteral(".local/share/escape.txt"), 0, "outside the inbox");
    EXPECT_EQ(shareZone().files().size(), 2) << "the entry outside the inbox without a bookmark is dropped";

    shareZone().clearFiles();
    EXPECT_TRUE(shareZone().files().isEmpty());
    EXPECT_EQ(readAll(precious), "keep me");
    // isSymLink looks at the link and not its target, so it would still be true had the link been
    // left behind.
    EXPECT_FALSE(QFileInfo(link).isSymLink()) << "the link itself is removed";
    EXPECT_EQ(readAll(home.dataHome() + QStringLiteral("/escape.txt")), "outside the inbox");
}

TEST_F(ShareZoneTest, LoadingKeepsOnlyFilesThatAreStillThere)
{
    shareZone().addFile(QUrl::fromLocalFile(makeFile(QStringLiteral("a.txt"))));
    shareZone().addFile(QUrl::fromLocalFile(makeFile(QStringLiteral("b.txt"))));
    // b.txt was dropped last, so this deletes its inbox copy behind the store's back and leaves an
    // entry without a file.
    QFile::remove(shareZone().files().first().path);
    const QString elsewhere = makeFile(QStringLiteral("elsewhere.txt"));
    QList<ShareZoneFile> stored = shareZone().files();
    // This file does exist, but it lies outside the inbox and has no bookmark, so loading refuses
    // it as well; of the three stored entries only a.txt is left.
    stored.append(ShareZoneFile{QUuid::createUuid(), elsewhere, clock.now(), {}, {}, {}});
    storeFiles(stored);
    ASSERT_EQ(shareZone().files().size(), 1);
    EXPECT_EQ(shareZone().files().first().displayName, QStringLiteral("a.txt"));
}

// A stored list longer than the limit (another version, another program) loads as its first twenty,
// as the next drop would leave it.
TEST_F(ShareZoneTest, AStoredListLongerThanTheLimitLoadsAsItsFirstTwenty)
{
    for (int i = 0; i < ShareZoneManager::maxFiles; ++i)
        shareZone().addFile(QUrl::fromLocalFile(makeFile(QStringLiteral("many/%1.txt").arg(i))));
    QList<ShareZoneFile> stored = shareZone().files();
    ASSERT_EQ(stored.size(), ShareZoneManager::maxFiles);
    const QList<ShareZoneFile> first = stored;
    // The second twenty reuse the paths of files that exist and differ only in id, so nothing but
    // the limit can drop them. Comparing whole entries then shows that the first half was kept, in
    // its order.
    for (ShareZoneFile again : first) {
        again.id = QUuid::createUuid();
        stored.append(again);
    }
    storeFiles(stored);
    EXPECT_EQ(shareZone().files(), first);
}

TEST_F(ShareZoneTest, StoredFormKeepsItsMembersAndAnUnreadableValueIsSetAside)
{
    const QUuid id = QUuid::createUuid();
    ShareZoneFile full{id,
                       QStringLiteral("/x/y"),
                       QDateTime::fromSecsSinceEpoch(978307200 + 10, Qt::UTC),
                       QByteArray("bm"),
                       QStringLiteral("y"),
                       QStringLiteral("/src/y")};
    // addedAt is stored in seconds counted from 978307200 after the Unix epoch, so the date above
    // becomes 10. The bookmark bytes are stored as Base64, and QJsonObject writes its members
    // sorted by key, which makes the exact text comparable.
    EXPECT_EQ(
        QJsonDocument(full.toJson()).toJson(QJsonDocument::Compact),
        QStringLiteral(
            R"({"addedAt":10,"bookmarkData":"Ym0=","displayName":"y","id":"%1","path":"/x/y","sourcePath":"/src/y"})")
            .arg(tessarine::platform::uuidText(id))
            .toUtf8());
    EXPECT_EQ(ShareZoneFile::fromJson(full.toJson()), full);

    // The reader's tolerance: a null display name counts as absent, an unknown member is ignored
    // and a fractional time is accepted. Without addedAt, however, the whole entry is refused.
    QJsonObject bare{{QStringLiteral("id"), tessarine::platform::uuidText(id)},
                     {QStringLiteral("path"), QStringLiteral("/p")},
                     {QStringLiteral("addedAt"), 1.5},
                     {QStringLiteral("displayName"), QJsonValue::Null},
                     {QStringLiteral("other"), true}};
    const std::optional<ShareZoneFile> read = ShareZoneFile::fromJson(bare);
    ASSERT_TRUE(read);
    EXPECT_FALSE(read->bookmarkData || read->displayName || read->sourcePath);
    bare.remove(QStringLiteral("addedAt"));
    EXPECT_FALSE(ShareZoneFile::fromJson(bare));

    // Valid JSON, but the id is a number and the other members are missing, so the list cannot be
    // read. Loading gives an empty zone without touching the stored value; the next save first
    // moves that value to the ".unreadable" key instead of overwriting it.
    defaults->setData(ShareZoneManager::key, "[{\"id\":1}]");
    relaunchShareZone();
    EXPECT_TRUE(shareZone().files().isEmpty());
    EXPECT_EQ(defaults->data(ShareZoneManager::key), QByteArray("[{\"id\":1}]")) << "left until the next save";
    shareZone().addFile(QUrl::fromLocalFile(makeFile(QStringLiteral("a.txt"))));
    EXPECT_EQ(defaults->data(ShareZoneManager::key + QStringLiteral(".unreadable")), QByteArray("[{\"id\":1}]"));
}

TEST_F(ShareZoneTest, AccessIsStoppedOnlyAfterAStartThatSucceeded)
{
    // Without an inbox the file is kept by bookmark, and the second drop has to be compared with
    // that entry, so the store asks for access while every start fails. A stop without a
    // successful start would unbalance the count.
    noDataFolder = true;
    counting.startSucceeds = false;
    const QString source = makeFile(QStringLiteral("a.txt"));
    shareZone().addFile(QUrl::fromLocalFile(source));
    shareZone().addFile(QUrl::fromLocalFile(source));
    EXPECT_EQ(shareZone().files().size(), 1);
    EXPECT_GT(counting.failedStarts, 0);
    EXPECT_EQ(counting.stops, 0);
}

TEST(ShareZoneFileUtilities, NamesLoseEveryLeadingUuidPrefix)
{
    const QString u1 = QStringLiteral("0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9");
    const QString u2 = QStringLiteral("0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9");
    // Prefixes are matched in upper and lower case and taken off repeatedly. A name that is
    // nothing but a prefix stays whole, since stripping it would leave an empty name, and a
    // shortened UUID is not a prefix.
    const struct {
        QString name;
        QString expected;
    } cases[] = {
        {u1 + QStringLiteral("-report.pdf"), QStringLiteral("report.pdf")},
        {u1 + QLatin1Char('-') + u2 + QStringLiteral("-report.pdf"), QStringLiteral("report.pdf")},
        {QStringLiteral("report.pdf"), QStringLiteral("report.pdf")},
        {u1 + QLatin1Char('-'), u1 + QLatin1Char('-')},
        {QStringLiteral("0A1B2C3D-4E5F-report.pdf"), QStringLiteral("0A1B2C3D-4E5F-report.pdf")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(strippedDisplayName(QUrl::fromLocalFile(QStringLiteral("/in/") + c.name)), c.expected)
            << c.name.toStdString();
}

TEST(ShareZoneFileUtilities, RemovingByIdKeepsTheOthersInOrder)
{
    struct Row {
        QUuid id;
    };
    const QList<Row> rows{{QUuid::createUuid()}, {QUuid::createUuid()}, {QUuid::createUuid()}, {QUuid::createUuid()}};
    // Row has no equality operator, so lists are compared through their ids, which shows the order
    // as well.
    auto ids = [](const QList<Row>& list) {
        QList<QUuid> out;
        for (const Row& row : list)
            out << row.id;
        return out;
    };
    QList<Row> list = rows;
    // removeEntriesWithIDs moves the kept entries to the front and returns how many there are,
    // much like std::remove_if; the caller has to cut the list. Here two of four go, it returns 2,
    // and the resize leaves the second and fourth rows.
    list.resize(removeEntriesWithIDs(list, {rows[0].id, rows[2].id}));
    EXPECT_EQ(ids(list), (QList<QUuid>{rows[1].id, rows[3].id}));
    list = rows;
    list.resize(removeEntriesWithIDs(list, {}));
    EXPECT_EQ(ids(list), ids(rows));
    list = rows;
    list.resize(removeEntriesWithIDs(list, {rows[0].id, rows[1].id, rows[2].id, rows[3].id}));
    EXPECT_TRUE(list.isEmpty());
}

TEST(ShareZoneFileUtilities, CanonicalPathsResolveWhatExistsAndKeepTheRest)
{
    tessarine::testing::TempHome home;
    QDir().mkpath(home.path() + QStringLiteral("/real"));
    QFile::link(home.path() + QStringLiteral("/real"), home.path() + QStringLiteral("/alias"));
    // The expected path starts from the resolved home, since the temporary folder may itself be
    // reached through a link.
    const QString base = canonicalPath(home.path());
    // "alias" exists and resolves to "real"; from "gone" on nothing exists, so "." and "x/.." are
    // taken out of the text alone and the remaining names are kept.
    EXPECT_EQ(canonicalPath(home.path() + QStringLiteral("/alias/gone/./x/../file.txt")),
              base + QStringLiteral("/real/gone/file.txt"));
    // standardizedPath works on the text only: "b/.." cancels out although none of these folders
    // need exist.
    EXPECT_EQ(standardizedPath(QStringLiteral("/a/./b/../c")), QStringLiteral("/a/c"));
}

TEST_F(ShareZoneTest, SettingsReadThePreferencesAtEveryUse)
{
    ShareZoneSettingsStore& store = shareZoneSettings();
    // Nothing is stored yet, so these are the defaults.
    EXPECT_EQ(store.maxItems(), 3);
    EXPECT_FALSE(store.collapse());
    EXPECT_TRUE(store.hideAfterSharing());

    defaults->setInteger(ShareZoneSettingsStore::maxItemsKey, -4);
    EXPECT_EQ(store.maxItems(), -4) << "as stored; the strip treats it as 0";
    // A string is not taken for a number even when it spells one, so the default 3 comes back,
    // neither 10 nor the earlier -4.
    defaults->setString(ShareZoneSettingsStore::maxItemsKey, QStringLiteral("10"));
    EXPECT_EQ(store.maxItems(), 3);

    // The older keys say "expanded", the opposite of the current one, so a stored "no" or false
    // has to read as collapsed, even before the migration has written anything.
    defaults->setString(QStringLiteral("tessarine_sharezone_expanded"), QStringLiteral("no"));
    defaults->setBool(QStringLiteral("quorin_sharezone_expanded"), false);
    EXPECT_TRUE(store.collapse());
    store.migrateLegacyCollapse();
    EXPECT_EQ(defaults->object(ShareZoneSettingsStore::collapseKey), QVariant(true));
    // The older key now says expanded, but the current key already has a value and the migration
    // must not overwrite it, or it would undo a later choice by the user.
    defaults->setBool(QStringLiteral("quorin_sharezone_expanded"), true);
    store.migrateLegacyCollapse();
    EXPECT_EQ(defaults->object(ShareZoneSettingsStore::collapseKey), QVariant(true)) << "written once";

    defaults->setBool(ShareZoneSettingsStore::hideAfterSharingKey, false);
    EXPECT_FALSE(store.hideAfterSharing());
    defaults->setString(ShareZoneSettingsStore::hideAfterSharingKey, QStringLiteral("YES"));
    EXPECT_TRUE(store.hideAfterSharing());
}
