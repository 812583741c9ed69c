// Offscreen share zone views: the strip item with its popovers and share requests, synthetic drops, the
// widget view's tiles and button, the popover's footer and menu, the tile's picture, the settings page.
#include "ShareZoneFixture.h"

#include "strip/PopoverAnchor.h"
#include "support/WaitUntil.h"
#include "widgets/files/ShareZoneSettingsPage.h"
#include "widgets/files/ShareZoneViews.h"
#include "widgets/files/ShareZoneFileImages.h"
#include "widgets/files/ShareZoneFileIconView.h"
#include "widgets/files/ShareZonePopoverContent.h"
#include "widgets/files/ShareZoneBarFileIcon.h"
#include "widgets/files/ShareZoneMenuBarView.h"
#include "widgets/files/ShareZoneWidgetView.h"

#include <QMutex>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSemaphore>
#include <QSignalSpy>
#include <QThread>

#include <atomic>
#include <tuple>

using namespace tessarine::widgets::files;
using namespace tessarine::widgets::files::testing;
using tessarine::testing::waitUntil;

namespace {

// Drives the share zone's views offscreen: a test puts files in, clicks, drops or changes a
// setting, then reads the zone, the view and the inbox folder. The views of a test work on the
// fixture's one zone, settings and stored defaults, so a change made through one view, or straight
// on the zone, has to show in views that already exist. Checks right after a click cover what must
// happen within it. Share requests, dropped copies, pictures and inbox sweeps finish later and are
// awaited with settle, settleDrops or waitUntil first.
class ShareZoneViewsTest : public ShareZoneTest {
protected:
    // Built anew on each call but from the same fixture objects, so a strip item and a widget view
    // made in one test feed the same zone and read the same stored settings.
    ShareZoneViewServices services() { return {shareZone(), shareZoneSettings(), settings(), *defaults, targets}; }
    // Adds straight to the zone, without a drop, so the entries are listed on return. The newest
    // comes first: adding one, two, three gives three.txt at index 0 and one.txt at index 2. The
    // tests' indexes rest on this order.
    void addFiles(const QStringList& names)
    {
        for (const QString& name : names)
            shareZone().addFile(QUrl::fromLocalFile(makeFile(name)));
    }
    // Twice as wide as high, so a square tile has to crop it, and of one colour, whose red value
    // of 200 the picture test looks for in the painted pixels.
    QString makeImage(const QString& name)
    {
        QImage image(64, 32, QImage::Format_RGB32);
        image.fill(QColor(200, 40, 40));
        const QString path = home.file(name);
        image.save(path);
        return path;
    }
    // Lets a test compare the order of two tile lists by what they show, even when a tile between
    // them was remade and its pointer differs.
    QStringList titles(const QList<ShareZoneFileIconView*>& tiles)
    {
        QStringList out;
        for (ShareZoneFileIconView* tile : tiles)
            out << tile->file().displayTitle();
        return out;
    }

    FakeShareTargets targets;
    // Holds what the views asked to open or reveal; the popover's menu test compares it with the
    // entry's share URL and path.
    OpeningRecorder recorder;
};

TEST_F(ShareZoneViewsTest, EmptyStripItemTogglesItsHint)
{
    ShareZoneMenuBarView item(services(), false);
    // No strip lays the item out here, so it takes the size it asks for. At scale 1 that gives the
    // height of 26 checked below.
    item.resize(item.sizeHint());
    item.show();
    EXPECT_TRUE(item.fileIcons().isEmpty());
    EXPECT_EQ(item.height(), 26);
    settle();
    saveScreenshot(&item, QStringLiteral("sharezone-strip-empty"), 3.0);

    item.leftClick();
    // The flag and the anchor's popover are checked side by side, with no wait between click and
    // check: both have to change within the click itself, on opening as on closing.
    EXPECT_TRUE(item.showPopover());
    ASSERT_TRUE(item.hintAnchor()->popover());
    EXPECT_EQ(item.hintAnchor()->popover()->contentSize(), QSize(240, 300));
    EXPECT_FALSE(item.showSharePicker()) << "nothing to share";
    item.leftClick();
    EXPECT_FALSE(item.showPopover());
    EXPECT_FALSE(item.hintAnchor()->popover());

    // A right click while the hint is open swaps it for the file list.
    item.leftClick();
    item.rightClick();
    EXPECT_FALSE(item.showPopover());
    EXPECT_TRUE(item.showRightClickPopover());
    EXPECT_FALSE(item.hintAnchor()->popover());
    ASSERT_TRUE(item.listAnchor()->popover());
    EXPECT_TRUE(item.listAnchor()->popover()->findChild<QLabel*>(QStringLiteral("emptyText")));
}

TEST_F(ShareZoneViewsTest, StripItemSharesEverythingOrOneFileAtItsOwnIcon)
{
    addFiles({QStringLiteral("one.txt"), QStringLiteral("two.txt"), QStringLiteral("three.txt")});
    // Hiding goes by path here, while setHiddenFromShareIDs takes entry ids. The list reads three,
    // two, one, so index 1 is two.txt, the middle one.
    shareZone().markSharedFilesHidden({shareZone().files()[1].path});
    ShareZoneMenuBarView item(services(), false);
    item.resize(item.sizeHint());
    item.show();
    ASSERT_EQ(item.fileIcons().size(), 2) << "the hidden file stays out of the strip";
    EXPECT_EQ(item.fileIcons()[0]->file().displayName, QStringLiteral("three.txt"));
    EXPECT_EQ(item.fileIcons()[1]->file().displayName, QStringLiteral("one.txt"));
    EXPECT_TRUE(item.fileIcons()[0]->showsFilePicture());

    // Kept to compare pointers later: an icon whose file stays visible must be the same object
    // after the row changes, not a new one that looks alike.
    const QList<ShareZoneBarFileIcon*> two = item.fileIcons();
    // Read just before the click and compared as a difference, so whatever the hiding above did to
    // the counter does not matter.
    const quint64 epoch = shareZone().shareOutcomeEpoch();
    // With files listed a left click shares instead of toggling the hint. Within the click it
    // takes in the hidden file, empties the hidden set, raises the epoch by one and puts the third
    // icon back; no event has to run for that.
    item.leftClick();
    EXPECT_EQ(item.shareItems().size(), 3) << "hidden files included";
    EXPECT_EQ(shareZone().shareOutcomeEpoch(), epoch + 1);
    EXPECT_TRUE(shareZone().hiddenFromShareIDs().isEmpty());
    ASSERT_EQ(item.fileIcons().size(), 3) << "all visible again at once";
    // The file shown again takes its place between the others, which keep their icons.
    EXPECT_EQ(item.fileIcons()[0], two[0]);
    EXPECT_EQ(item.fileIcons()[1]->file().displayName, QStringLiteral("two.txt"));
    EXPECT_EQ(item.fileIcons()[2], two[1]);
    settle();
    saveScreenshot(&item, QStringLiteral("sharezone-strip-three"), 3.0);
    settle();
    // showSharePicker is a request that waits for an anchor. Once events have run, the anchor has
    // taken it and the flag is down again, while the coordinator keeps the paths of the share it
    // was given.
    EXPECT_FALSE(item.showSharePicker()) << "the anchor took the request";
    EXPECT_EQ(item.shareButtonAnchor()->coordinator()->lastShareSessionStandardizedPaths().size(), 3);

    // A file icon shares that file, anchored to itself; the share icon's anchor stays idle.
    ShareZoneBarFileIcon* icon = item.fileIcons()[2];
    icon->click();
    EXPECT_EQ(item.shareItems(), QList<QUrl>{shareZone().shareURL(icon->file())});
    // The id tells which icon's anchor is to take the request. It is set by the click and emptied
    // once that anchor has taken it, so it has to be read before settle.
    EXPECT_EQ(item.sharePickerAnchorStripFileID(), icon->file().id);
    settle();
    EXPECT_FALSE(item.showSharePicker());
    EXPECT_FALSE(item.sharePickerAnchorStripFileID());
    EXPECT_EQ(icon->anchor()->coordinator()->lastShareSessionStandardizedPaths(),
              QSet<QString>{shareZone().shareURL(icon->file()).toLocalFile()});
    // Still the three paths of the earlier share: had the share icon's anchor taken this request
    // too, one path would stand here.
    EXPECT_EQ(item.shareButtonAnchor()->coordinator()->lastShareSessionStandardizedPaths().size(), 3);

    // A share from the file list opens at the share icon.
    item.rightClick();
    auto* content = item.listAnchor()->popover()->findChild<ShareZonePopoverContent*>();
    ASSERT_TRUE(content);
    content->findChild<QPushButton*>(QStringLiteral("shareAllButton"))->click();
    // The single file's share left one item here, so three items show that the popover's request
    // reached the strip item and replaced the old one.
    EXPECT_EQ(item.shareItems().size(), 3);
    EXPECT_FALSE(item.sharePickerAnchorStripFileID());
    EXPECT_FALSE(content->footerAnchor()) << "the strip's popover hands its shares to the strip";

    // The stored values are changed under a living item, which has to follow them without being
    // rebuilt. Collapsing wins over a maximum of 3 and leaves no icons; a maximum of 0 or -2
    // leaves none either; a maximum of 2 shows two of the three files. The row with 2 comes last
    // because the scale check below needs an icon to measure.
    for (const auto& [collapse, maxItems, icons] : std::initializer_list<std::tuple<bool, int, int>>{{true, 3, 0},
                                                                                                     {false, 0, 0},
                                                                                                     {false, -2, 0},
                                                                                                     {false, 2, 2}}) {
        defaults->setBool(ShareZoneSettingsStore::collapseKey, collapse);
        defaults->setInteger(ShareZoneSettingsStore::maxItemsKey, maxItems);
        EXPECT_EQ(item.fileIcons().size(), icons) << collapse << " " << maxItems;
    }

    // The bar's height and the share button double from 26 to 52, while the file icons stay at 20.
    // The last row of the table left two icons, so first() has one to return.
    settings().setTessarineMenuBarScale(2);
    EXPECT_EQ(item.height(), 52);
    EXPECT_EQ(item.shareButton()->width(), 52);
    EXPECT_EQ(item.fileIcons().first()->width(), 20) << "file icons keep 20 points";
}

// The second constructor argument makes the item a preview. Scale 2 is set before it is built, so
// a height of 26 shows that the preview does not take the scale over.
TEST_F(ShareZoneViewsTest, PreviewDrawsAtScaleOneRefusesDropsAndLoadsNothing)
{
    addFiles({QStringLiteral("a.txt")});
    settings().setTessarineMenuBarScale(2);
    settings().setTessarineShowBackground(true);
    settings().setTessarineBackgroundPerWidget(false);
    ShareZoneMenuBarView preview(services(), true);
    preview.resize(preview.sizeHint());
    EXPECT_EQ(preview.height(), 26);
    EXPECT_FALSE(preview.acceptDrops());
    ASSERT_EQ(preview.fileIcons().size(), 1);
    EXPECT_FALSE(preview.fileIcons().first()->showsFilePicture()) << "the \"doc\" symbol";

    // A real drop purges hidden entries before it takes new files in. With one entry hidden, a
    // preview that refused the drop too late would show it by an emptied hidden set.
    shareZone().markSharedFilesHidden({shareZone().files().first().path});
    std::unique_ptr<QMimeData> data(urlData({QUrl::fromLocalFile(makeFile(QStringLiteral("b.txt")))}));
    EXPECT_FALSE(dropOn(&preview, data.get()));
    settle();
    EXPECT_EQ(shareZone().hiddenFromShareIDs().size(), 1) << "nothing purged";

    // The dashed outline shows without per-widget backgrounds, and not with them.
    shareZone().setHiddenFromShareIDs({});
    // Counts the pixels with any opacity along row 1, close to the top edge, where the outline
    // runs.
    auto lit = [&preview] {
        const QImage drawn = preview.grab().toImage();
        int count = 0;
        for (int x = 0; x < drawn.width(); ++x)
            count += qAlpha(drawn.pixel(x, 1)) > 0 ? 1 : 0;
        return count;
    };
    // Dashes leave gaps, so a full row cannot be asked for; more than a quarter of the width has
    // to be drawn. For a width of 60 that would mean at least 16 pixels.
    EXPECT_GT(lit(), preview.width() / 4);
    settings().setTessarineBackgroundPerWidget(true);
    EXPECT_EQ(lit(), 0);
}

TEST_F(ShareZoneViewsTest, DropsTakeEachLocalFileOnceAfterPurgingHiddenOnes)
{
    addFiles({QStringLiteral("old.txt")});
    // A copy, not a reference: the drop removes this entry from the zone's list, and its path is
    // still needed afterwards.
    const ShareZoneFile old = shareZone().files().first();
    shareZone().markSharedFilesHidden({old.path});
    ShareZoneMenuBarView item(services(), false);
    item.resize(item.sizeHint());

    // The space and the '#' matter in URL form: an unescaped '#' starts a fragment and would cut
    // the path off after "report ". The URL and its text form both have to lead back to the full
    // name.
    const QString file = makeFile(QStringLiteral("report #2.txt"));
    QFile::link(file, home.file(QStringLiteral("link.txt")));
    // The same file comes three ways: as its URL, through a symbolic link and, below, as text. The
    // web address names no local file and must add nothing.
    std::unique_ptr<QMimeData> data(
        urlData({QUrl::fromLocalFile(file), QUrl::fromLocalFile(home.file(QStringLiteral("link.txt"))),
                 QUrl(QStringLiteral("https://example.org/page"))}));
    data->setText(QUrl::fromLocalFile(file).toString() + QStringLiteral("\n"));
    const quint64 epoch = shareZone().shareOutcomeEpoch();
    EXPECT_TRUE(dropOn(&item, data.get()));
    // The purge counts as one share outcome. It is over when the drop returns, before the new
    // file's copy is awaited, hence the checks ahead of settleDrops.
    EXPECT_EQ(shareZone().shareOutcomeEpoch(), epoch + 1);
    EXPECT_FALSE(QFileInfo::exists(old.path)) << "the hidden entry's copy went before the new files came";
    settleDrops();
    ASSERT_EQ(shareZone().files().size(), 1) << "the file, its link and its URL as text are one file";
    // The source is recorded with links resolved, which is what makes the file and its link
    // compare equal and become one entry.
    EXPECT_EQ(shareZone().files().first().sourcePath, canonicalPath(file));
    EXPECT_FALSE(item.isTargeted());

    // Plain text naming a path counts; text that names no file is refused at the door.
    ShareZoneWidgetView view(services());
    view.resize(480, 320);
    std::unique_ptr<QMimeData> path(textData(makeFile(QStringLiteral("typed.txt"))));
    EXPECT_TRUE(dropOn(view.dropArea(), path.get()));
    std::unique_ptr<QMimeData> words(textData(QStringLiteral("just words")));
    EXPECT_FALSE(dropOn(view.dropArea(), words.get()));
    settleDrops();
    // One entry came through the strip item and one, typed.txt, through the widget view: both feed
    // the same zone, and the refused words added nothing.
    EXPECT_EQ(shareZone().files().size(), 2);
}

// A drop's copy is made on the program's pool: while a large file copies, the strip goes on (here the
// copy waits until the test lets it go), and the entry appears once the copy is done.
TEST_F(ShareZoneViewsTest, ADropIsCopiedAwayFromTheMainThreadAndListedWhenDone)
{
    // Starts at zero, so the copier blocks in acquire until the test releases it once. The copier
    // uses this and copiedOn by reference, so the copy has to be over before the test returns;
    // settleDrops sees to that.
    QSemaphore release;
    std::atomic<QThread*> copiedOn{nullptr};
    useCopier([&](const QUrl& source, const QString& destination, const std::atomic<bool>& cancelled) {
        copiedOn = QThread::currentThread();
        release.acquire();
        return copyItem(source.toLocalFile(), destination, &cancelled);
    });
    ShareZoneMenuBarView item(services(), false);
    item.resize(item.sizeHint());
    const QString movie = makeFile(QStringLiteral("holiday.mkv"), 0, QByteArray(1 << 20, 'm'));
    std::unique_ptr<QMimeData> data(urlData({QUrl::fromLocalFile(movie)}));
    EXPECT_TRUE(dropOn(&item, data.get()));
    // A thread stored here also means that the copy has begun and is being held, so the checks
    // that follow look at the zone in the middle of a copy.
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return copiedOn.load() != nullptr; }));
    EXPECT_NE(copiedOn.load(), QThread::currentThread());
    EXPECT_TRUE(shareZone().isAdding());
    EXPECT_TRUE(shareZone().files().isEmpty()) << "listed only once its copy exists";
    // Dropped again while it copies: taken in once.
    EXPECT_TRUE(dropOn(&item, data.get()));
    settle();
    // Dropped files are looked at before they are copied. The second drop has to be looked at
    // while the first copy is still held; released earlier, the copy could end first and the case
    // would not arise.
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return !shareZone().isLookingAtDrops(); }));
    release.release();
    settleDrops();
    ASSERT_EQ(shareZone().files().size(), 1);
    EXPECT_EQ(shareZone().files().first().displayName, QStringLiteral("holiday.mkv"));
    EXPECT_EQ(QFileInfo(shareZone().files().first().path).size(), 1 << 20);
    EXPECT_EQ(item.fileIcons().size(), 1);
}

// "Clear all" while a large file copies in, with the program's own copier: the copy stops, its partial
// file goes, and neither the file nor its copy comes back when the copy would have ended. While it
// runs, the strip item and the popover say that a copy runs, and the popover offers Clear all even
// before the zone lists anything.
TEST_F(ShareZoneViewsTest, ClearingDuringALargeCopyGivesItUpAndLeavesNothing)
{
    ShareZoneMenuBarView item(services(), false);
    item.resize(item.sizeHint());
    const QString kept = makeFile(QStringLiteral("notes.txt"));
    std::unique_ptr<QMimeData> first(urlData({QUrl::fromLocalFile(kept)}));
    EXPECT_TRUE(dropOn(&item, first.get()));
    settleDrops();
    // One finished entry in the list and one copy under way: Clear all has to deal with both at
    // once.
    ASSERT_EQ(shareZone().files().size(), 1);

    // A disk image of 3 GB, sparse so the test costs no disk: it still reads and writes as a real one.
    const QString image = makeFile(QStringLiteral("installer.iso"));
    {
        // The block closes the file before it is dropped. 3LL << 30 is 3221225472 bytes, more than
        // a 32-bit int holds, hence the LL.
        QFile file(image);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.resize(3LL << 30));
    }
    std::unique_ptr<QMimeData> data(urlData({QUrl::fromLocalFile(image)}));
    EXPECT_TRUE(dropOn(&item, data.get()));
    // Written under its temporary name until it is whole.
    const auto partial = [&] {
        // Gives -1 when no partial copy is there, 0 when one exists but holds nothing yet, and
        // more once data has been written. Waiting for more than 0 therefore waits for a copy that
        // is truly under way.
        QStringList names = inboxNames();
        names.removeIf([](const QString& name) { return !name.startsWith(ShareZoneManager::partialCopyPrefix); });
        return names.isEmpty() ? qint64(-1) : QFileInfo(inbox() + u'/' + names.first()).size();
    };
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return partial() > 0; })) << "the copy never started";
    // Guards what follows: if the copy had already ended, the checks on the tool tip, the label
    // and Clear all would say nothing about a running copy.
    ASSERT_TRUE(shareZone().isAdding());
    EXPECT_TRUE(item.findChild<QAbstractButton*>(QStringLiteral("shareButton"))
                    ->toolTip()
                    .contains(QStringLiteral("installer.iso")));

    // Made while the copy runs, so it has to read the zone's present state and not wait for a
    // change. It has neither a share nor a dismiss handler, so the click on Clear all must work
    // without one to call.
    ShareZonePopoverContent popover(services(), {}, {});
    const auto* copying = popover.findChild<QLabel*>(QStringLiteral("shareZoneCopying"));
    ASSERT_NE(copying, nullptr);
    EXPECT_EQ(copying->text(), QStringLiteral("Copying \u201cinstaller.iso\u201d\u2026"));
    auto* clear = popover.findChild<QPushButton*>(QStringLiteral("clearAllButton"));
    ASSERT_NE(clear, nullptr);
    clear->click();

    // The zone drops the copy within the click, while the worker may still be writing. That is why
    // these two checks need no wait and the inbox below does.
    EXPECT_FALSE(shareZone().isAdding());
    EXPECT_TRUE(shareZone().files().isEmpty());
    // The copy notices within one chunk; its partial file goes with it.
    EXPECT_TRUE(tessarine::testing::waitUntil([&] { return inboxNames().isEmpty(); }))
        << inboxNames().join(u' ').toStdString();
    // Past the moment its end would have been reported, nothing has come back.
    QTest::qWait(1000);
    settle();
    EXPECT_TRUE(shareZone().files().isEmpty());
    EXPECT_TRUE(inboxNames().isEmpty());
    EXPECT_TRUE(QFileInfo::exists(image) && QFileInfo::exists(kept)) << "the user's own files are left alone";
    EXPECT_TRUE(item.findChild<QAbstractButton*>(QStringLiteral("shareButton"))->toolTip().isEmpty());
    // Looked up again and not through the earlier pointer, whose label may be gone by now.
    EXPECT_EQ(popover.findChild<QLabel*>(QStringLiteral("shareZoneCopying")), nullptr);
}

// A drop of 300 files keeps the last 20 dropped, the last one first, and copies no others. Copies end
// in any order (here the earlier a file was dropped, the longer its copy takes), the list keeps the
// drop's. What the drop pushes off the list leaves the inbox too.
TEST_F(ShareZoneViewsTest, ADropOfManyFilesKeepsTheLastOnesInTheOrderDropped)
{
    // Copies may run on several pool threads at once, and each of them appends to the list of
    // copied names.
    QMutex mutex;
    QStringList copiedSources;
    useCopier([&](const QUrl& source, const QString& destination, const std::atomic<bool>& cancelled) {
        const int index = QFileInfo(source.toLocalFile()).baseName().toInt();
        // Turns the number in the name into a delay that shrinks with it: 280 waits 20 / 4 = 5 ms,
        // 290 waits 2 ms and 299 none. Late files thus tend to finish first, and a list kept in
        // order of completion would come out wrong. max keeps a larger number from giving a
        // negative wait.
        QThread::msleep(std::max(0, 300 - index) / 4);
        {
            QMutexLocker lock(&mutex);
            copiedSources.append(QFileInfo(source.toLocalFile()).fileName());
        }
        return copyItem(source.toLocalFile(), destination, &cancelled);
    });
    addFiles({QStringLiteral("earlier.txt")});
    const QString earlier = shareZone().files().first().path;
    // Whatever adding the earlier file recorded must not count among the drop's copies.
    copiedSources.clear();
    ShareZoneMenuBarView item(services(), false);
    item.resize(item.sizeHint());

    QList<QUrl> urls;
    for (int i = 0; i < 300; ++i)
        urls.append(QUrl::fromLocalFile(makeFile(QStringLiteral("drop/%1.txt").arg(i, 3, 10, QLatin1Char('0')))));
    // Dropped again late in the drop: it takes its later place.
    urls.append(urls[290]);
    std::unique_ptr<QMimeData> data(urlData(urls));
    EXPECT_TRUE(dropOn(&item, data.get()));
    settleDrops();

    QStringList names;
    for (const ShareZoneFile& file : shareZone().files())
        names.append(file.displayName.value_or(QString()));
    // The repeated 290 is the last one dropped, so it leads. Then come 299 down to 280 without
    // 290, which makes 19 names and 20 in all.
    QStringList expected{QStringLiteral("290.txt")};
    for (int i = 299; expected.size() < ShareZoneManager::maxFiles; --i) {
        if (i != 290)
            expected.append(QStringLiteral("%1.txt").arg(i, 3, 10, QLatin1Char('0')));
    }
    EXPECT_EQ(names, expected);
    // Held for reading the list and let go before the wait, so that no copier thread could be kept
    // waiting on it.
    QMutexLocker lock(&mutex);
    EXPECT_EQ(copiedSources.size(), ShareZoneManager::maxFiles) << "only what can stay listed is copied";
    lock.unlock();
    EXPECT_TRUE(tessarine::testing::waitUntil([&] { return !QFileInfo::exists(earlier); }))
        << "the copy pushed off the list stays in the inbox";
    EXPECT_EQ(inboxNames().size(), ShareZoneManager::maxFiles);
    EXPECT_TRUE(counting.balanced());
}

// What the program left in the inbox when it ended during a copy (no entry names it) goes at the next
// start; what an entry names stays, and nothing goes while the stored list cannot be read.
TEST_F(ShareZoneViewsTest, AtStartTheInboxLosesOnlyCopiesThatNeverEnded)
{
    addFiles({QStringLiteral("kept.txt")});
    const QString kept = shareZone().files().first().path;
    const auto inInbox = [&](const QString& name) { return inbox() + u'/' + name; };
    const auto uuid = [] { return tessarine::platform::uuidText(QUuid::createUuid()); };
    // Copies cut off by the program's end, a file and a folder holding a link out of the inbox.
    const QString partial = inInbox(ShareZoneManager::partialCopyPrefix + uuid());
    // makeFile wants a path relative to the home folder, so the home path and its slash are cut
    // off. With a home of /tmp/h, 6 characters long, mid(7) turns /tmp/h/inbox/x into inbox/x.
    makeFile(partial.mid(home.path().size() + 1), 0, QByteArray(4096, 'p'));
    const QString partialFolder = inInbox(ShareZoneManager::partialCopyPrefix + uuid());
    makeFile(partialFolder.mid(home.path().size() + 1) + QStringLiteral("/a.jpg"));
    const QString precious = makeFile(QStringLiteral("precious.txt"), 0, "keep me");
    // A removal that followed this link would reach a file of the user's outside the inbox, so the
    // removal has to take the link itself.
    QFile::link(precious, partialFolder + QStringLiteral("/link"));
    // A finished copy that no list names.
    const QString finished = inInbox(uuid() + QStringLiteral("-movie.mkv"));
    makeFile(finished.mid(home.path().size() + 1), 0, QByteArray(4096, 'm'));

    relaunchShareZone();
    ASSERT_EQ(shareZone().files().size(), 1);
    // The two that remain are the listed copy and the finished one without an entry; the partial
    // file and the partial folder are gone. The sweep ends some time after the start, hence the
    // wait.
    EXPECT_TRUE(tessarine::testing::waitUntil([&] { return inboxNames().size() == 2; }))
        << inboxNames().join(u' ').toStdString();
    EXPECT_TRUE(QFileInfo::exists(kept));
    EXPECT_TRUE(QFileInfo::exists(finished)) << "a finished copy is never swept";
    EXPECT_TRUE(QFileInfo::exists(precious)) << "a link in a removed folder is removed, not followed";

    // An unreadable list: the copies that never ended go all the same, the rest stays.
    makeFile(partial.mid(home.path().size() + 1), 0, QByteArray(4096, 'p'));
    // Bytes that do not decode as a list. From here on kept.txt is named by no entry either, so
    // the name prefix is what still tells a broken-off copy from a finished one.
    defaults->setData(ShareZoneManager::key, "not a list");
    relaunchShareZone();
    EXPECT_TRUE(shareZone().files().isEmpty());
    EXPECT_TRUE(tessarine::testing::waitUntil([&] { return !QFileInfo::exists(partial); }));
    EXPECT_TRUE(QFileInfo::exists(kept) && QFileInfo::exists(finished));
}

// Preferences kept aside at start begin afresh, without the zone's list: when the zone is put back on
// the strip, its copies are still the user's, listed or not.
TEST_F(ShareZoneViewsTest, ALostListLeavesEveryFinishedCopyInTheInbox)
{
    QStringList dropped;
    // Twenty fills the list to its limit without pushing any entry off, so each file has its copy
    // in the inbox when the list is lost.
    for (int i = 0; i < 20; ++i)
        dropped.append(QStringLiteral("report %1.pdf").arg(i));
    addFiles(dropped);
    ASSERT_EQ(inboxNames().size(), 20);
    const QStringList before = inboxNames();

    // Here the list is absent, not unreadable as in the test before: the zone starts as if it had
    // never held anything.
    defaults->remove(ShareZoneManager::key);
    relaunchShareZone();
    EXPECT_TRUE(shareZone().files().isEmpty());
    // The start-up sweep has listed the inbox and removed what it would.
    ASSERT_TRUE(tessarine::platform::workerPool().waitForDone(30000));
    settle();
    ASSERT_TRUE(tessarine::platform::workerPool().waitForDone(30000));
    settle();
    // Compares the names and not just their number, so a copy that was replaced or renamed would
    // show too.
    EXPECT_EQ(inboxNames(), before);
}

TEST_F(ShareZoneViewsTest, WidgetViewCountsVisibleFilesAndMarksHiddenOnes)
{
    ShareZoneWidgetView view(services());
    view.resize(480, 320);
    view.show();
    EXPECT_TRUE(view.findChild<QLabel*>(QStringLiteral("dropText")));
    EXPECT_EQ(view.findChild<QLabel*>(QStringLiteral("dropText"))->text(), QStringLiteral("Drop files to share"));
    // isVisible is false for any child of a window that was never shown, so this check has a
    // meaning only because the view was shown above.
    EXPECT_FALSE(view.shareButton()->isVisible());
    EXPECT_EQ(
        view.findChild<QLabel*>(QStringLiteral("introText"))->text(),
        QStringLiteral("Drop files here, then share them by e-mail, copy them or open them in another application."));
    settle();
    saveScreenshot(&view, QStringLiteral("sharezone-widget-empty"), 1.0);

    addFiles({QStringLiteral("a.txt")});
    EXPECT_EQ(view.shareButton()->text(), QStringLiteral("Share 1 file"));
    addFiles({QStringLiteral("b.txt"), QStringLiteral("c.txt")});
    // c.txt, the newest, is at index 0. It keeps its tile, now with a mark, but leaves the count
    // on the button: three files less one gives "Share 2 files".
    shareZone().markSharedFilesHidden({shareZone().files()[0].path});
    ASSERT_EQ(view.tiles().size(), 3);
    int marked = 0;
    for (ShareZoneFileIconView* tile : view.tiles())
        marked += tile->showsHiddenMark() ? 1 : 0;
    EXPECT_EQ(marked, 1);
    EXPECT_EQ(view.shareButton()->text(), QStringLiteral("Share 2 files"));
    settle();
    saveScreenshot(&view, QStringLiteral("sharezone-widget"), 1.0);

    // Unlike the strip item, the widget view shares the visible files alone. The two are chosen
    // before the hidden one is brought back, so the coordinator gets two paths although no file is
    // hidden any more by then.
    view.share();
    EXPECT_TRUE(shareZone().hiddenFromShareIDs().isEmpty());
    for (ShareZoneFileIconView* tile : view.tiles())
        EXPECT_FALSE(tile->showsHiddenMark());
    settle();
    EXPECT_EQ(view.shareAnchor()->coordinator()->lastShareSessionStandardizedPaths().size(), 2)
        << "the two that were visible";

    QSet<QString> all;
    for (const ShareZoneFile& file : shareZone().files())
        all << file.path;
    // With every file hidden there is no visible one to count, and the button offers all three
    // instead, with a hint that explains it.
    shareZone().markSharedFilesHidden(all);
    EXPECT_TRUE(view.findChild<QLabel*>(QStringLiteral("allHiddenHint")));
    EXPECT_EQ(view.shareButton()->text(), QStringLiteral("Share 3 files"));

    // Copied out first: the click removes the entry, and its tile may go with it.
    const QString removed = view.tiles().first()->file().path;
    view.tiles().first()->removeBadge()->click();
    EXPECT_EQ(shareZone().files().size(), 2);
    EXPECT_FALSE(QFileInfo::exists(removed));

    view.rightClick();
    EXPECT_TRUE(view.showRightClickPopover());
    ASSERT_TRUE(view.popoverAnchor()->popover());
    auto* content = view.popoverAnchor()->popover()->findChild<ShareZonePopoverContent*>();
    ASSERT_TRUE(content);
    EXPECT_TRUE(content->footerAnchor()) << "without a share handler the popover opens its own menu";
}

// Hiding a file from the strip remakes its tile alone, now with the mark: the others stay as they were.
TEST_F(ShareZoneViewsTest, APopoverChangeRemakesOnlyTheTilesItChanges)
{
    addFiles({QStringLiteral("a.txt"), QStringLiteral("b.txt"), QStringLiteral("c.txt")});
    ShareZonePopoverContent content(services(), {}, [] {});
    content.resize(240, 300);
    // The popover's tiles need not all be there on construction. Comparing tiles before the last
    // one exists would take a late arrival for a remade one.
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return content.tilesComplete(); }));
    const QList<ShareZoneFileIconView*> before = content.tiles();
    ASSERT_EQ(before.size(), 3);
    const QStringList titlesBefore = titles(before);
    // Turns null when the old tile is deleted. A plain pointer could by chance equal the new
    // tile's address if the memory were used again, and the comparison below would then fail
    // wrongly.
    const QPointer<ShareZoneFileIconView> hiddenBefore = before[1];
    EXPECT_FALSE(hiddenBefore->showsHiddenMark());

    // b.txt, in the middle, so that an untouched tile stands on either side. The new tile is
    // expected at once, without a wait.
    shareZone().setHiddenFromShareIDs({shareZone().files()[1].id});
    const QList<ShareZoneFileIconView*> after = content.tiles();
    ASSERT_EQ(after.size(), 3);
    EXPECT_EQ(after[0], before[0]);
    EXPECT_EQ(after[2], before[2]);
    EXPECT_NE(after[1], hiddenBefore.data());
    EXPECT_TRUE(after[1]->showsHiddenMark());
    EXPECT_EQ(titles(after), titlesBefore);
}

TEST_F(ShareZoneViewsTest, PopoverListsEveryFileWithItsMenuAndFooter)
{
    bool dismissed = false;
    QList<QUrl> handed;
    // Made while the zone is empty, so it shows a text in place of tiles and has no button to
    // share with.
    ShareZonePopoverContent empty(services(), {}, [&] { dismissed = true; });
    EXPECT_TRUE(empty.findChild<QLabel*>(QStringLiteral("emptyText")));
    EXPECT_FALSE(empty.findChild<QPushButton*>(QStringLiteral("shareAllButton")));

    addFiles({QStringLiteral("a.txt"), QStringLiteral("b.txt")});
    const QString outside = makeFile(QStringLiteral("kept.txt"));
    shareZone().markSharedFilesHidden({shareZone().files()[0].path});
    ShareZonePopoverContent content(
        services(), [&](const QList<QUrl>& urls) { handed = urls; }, [&] { dismissed = true; });
    content.resize(240, 300);
    ASSERT_EQ(content.tiles().size(), 2);
    // b.txt is hidden and listed all the same: the popover shows each file of the zone, while the
    // strip leaves hidden ones out.
    EXPECT_EQ(titles(content.tiles()), (QStringList{QStringLiteral("b.txt"), QStringLiteral("a.txt")}));
    settle();
    saveScreenshot(&content, QStringLiteral("sharezone-popover"));

    // Made without a parent widget, so the test owns the menu and deletes it. It belongs to a.txt,
    // the older file, at index 1.
    std::unique_ptr<QMenu> menu(content.makeContextMenu(shareZone().files()[1], nullptr));
    QStringList entries;
    for (QAction* action : menu->actions())
        entries << action->text();
    // The separator counts as an action with an empty text. The indexes used below are therefore 0
    // for Share, 1 for Open and 2 for Reveal, with Remove at 4.
    EXPECT_EQ(entries, (QStringList{QStringLiteral("Share"), QStringLiteral("Open"), QStringLiteral("Reveal in Files"),
                                    QString(), QStringLiteral("Remove")}));
    menu->actions()[1]->trigger();
    menu->actions()[2]->trigger();
    // Opening passes on the share URL, revealing the plain path, both of the file the menu was
    // made for.
    EXPECT_EQ(recorder.opened, QList<QUrl>{shareZone().shareURL(shareZone().files()[1])});
    EXPECT_EQ(recorder.revealed, QStringList{shareZone().files()[1].path});
    menu->actions()[0]->trigger();
    EXPECT_EQ(handed, QList<QUrl>{shareZone().shareURL(shareZone().files()[1])});

    // Hidden again, so that the next click is sure to meet a hidden file whatever the single share
    // did to the set.
    shareZone().markSharedFilesHidden({shareZone().files()[0].path});
    const quint64 epoch = shareZone().shareOutcomeEpoch();
    content.findChild<QPushButton*>(QStringLiteral("shareAllButton"))->click();
    EXPECT_EQ(handed.size(), 2) << "hidden files included";
    EXPECT_EQ(shareZone().shareOutcomeEpoch(), epoch + 1);
    EXPECT_TRUE(shareZone().hiddenFromShareIDs().isEmpty());

    // Clear all deletes inbox copies, leaves a file kept in place, and closes the popover.
    noDataFolder = true;
    // While noDataFolder is set the zone lists the file where it lies instead of copying it. The
    // new entry takes index 0, so index 1 below is b.txt, which does have a copy in the inbox.
    shareZone().addFile(QUrl::fromLocalFile(outside));
    noDataFolder = false;
    const QString copy = shareZone().files()[1].path;
    content.findChild<QPushButton*>(QStringLiteral("clearAllButton"))->click();
    EXPECT_TRUE(dismissed);
    EXPECT_TRUE(shareZone().files().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(copy));
    EXPECT_TRUE(QFileInfo::exists(outside));
}

TEST_F(ShareZoneViewsTest, TheShareMenuListsTheTargetsAtItsAnchor)
{
    addFiles({QStringLiteral("a.txt")});
    targets.offered = {{QStringLiteral("email"), QStringLiteral("E-mail"), QStringLiteral("mail-message-new")},
                       {QStringLiteral("copy"), QStringLiteral("Copy"), QStringLiteral("edit-copy")},
                       {QStringLiteral("open-with:viewer"), QStringLiteral("Open with Text Viewer"),
                        QStringLiteral("text-x-generic")}};
    // Without a share handler the popover has an anchor of its own in the footer, and the menu
    // opens there.
    ShareZonePopoverContent content(services(), {}, {});
    content.resize(240, 300);
    content.show();
    // Connected before the click, since a signal sent earlier than the spy exists would be missed.
    QSignalSpy shown(content.footerAnchor()->coordinator(), &ShareZoneSharePickerCoordinator::pickerShown);
    content.findChild<QPushButton*>(QStringLiteral("shareAllButton"))->click();
    ASSERT_TRUE(shown.wait(tessarine::testing::kEventBoundMs));
    // The signal carries the menu as its first argument. Its entries must follow the order in
    // which the targets were offered.
    auto* menu = shown.first().first().value<QMenu*>();
    QStringList entries;
    for (QAction* action : menu->actions())
        entries << action->text();
    EXPECT_EQ(entries,
              (QStringList{QStringLiteral("E-mail"), QStringLiteral("Copy"), QStringLiteral("Open with Text Viewer")}));
    menu->adjustSize();
    settle();
    saveScreenshot(menu, QStringLiteral("sharezone-share-menu"));
    menu->close();
}

TEST_F(ShareZoneViewsTest, TilesChooseTheirPicture)
{
    shareZone().addFile(QUrl::fromLocalFile(makeImage(QStringLiteral("red.png"))));
    shareZone().addFile(QUrl::fromLocalFile(makeFile(QStringLiteral("notes.txt"))));
    const ShareZoneFile image = shareZone().files()[1];
    const ShareZoneFile text = shareZone().files()[0];
    // Built by hand and never added to the zone: its path names a file that does not exist and its
    // display name is empty, which are the two cases checked on its tile.
    const ShareZoneFile gone{
        QUuid::createUuid(), home.file(QStringLiteral("gone.txt")), clock.now(), {}, QString(), {}};
    QFile::remove(gone.path);

    ShareZoneFileIconView imageTile(services(), image, {}, false);
    // The tile also repaints for every picture the shared cache finishes, its own or not.
    ASSERT_TRUE(waitUntil([&] { return imageTile.images()->previewImage.has_value(); }));
    QImage canvas(48, 48, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    EXPECT_TRUE(imageTile.images()->paint(painter, canvas.rect()));
    painter.end();
    // Covering 48 by 48 takes the 64 by 32 picture at 1.5 times its size, 96 by 48, of which half
    // the width is cut away. The canvas began transparent, so an unpainted pixel would read 0 and
    // not 200.
    EXPECT_EQ(QColor(canvas.pixel(2, 24)).red(), 200) << "the picture fills the square, cropped";

    ShareZoneFileIconView textTile(services(), text, {}, true);
    EXPECT_FALSE(textTile.images()->isImage);
    EXPECT_FALSE(textTile.images()->workspaceIcon.isNull());
    EXPECT_TRUE(textTile.showsHiddenMark());

    ShareZoneFileIconView goneTile(services(), gone, {}, false);
    QImage blank(48, 48, QImage::Format_ARGB32_Premultiplied);
    QPainter blankPainter(&blank);
    // paint reports whether the file had a picture to draw; false leaves it to the tile to show
    // its symbol.
    EXPECT_FALSE(goneTile.images()->paint(blankPainter, blank.rect())) << "a file that is gone shows \"doc\"";
    blankPainter.end();
    EXPECT_EQ(goneTile.file().displayTitle(), QStringLiteral("gone.txt")) << "an empty name falls back to the path";
    EXPECT_FALSE(goneTile.showsHiddenMark());

    // Set after the other tiles were made, so this check needs a new tile, whose remove badge has
    // to follow the scale.
    settings().setTessarineMenuBarScale(2);
    ShareZoneFileIconView scaled(services(), text, {}, false);
    EXPECT_EQ(scaled.removeBadge()->width(), 34);
}

TEST_F(ShareZoneViewsTest, SettingsPageMigratesCollapseAndTurningHidingOffShowsHiddenFiles)
{
    {
        // In a block of its own, so that this page is gone before the stored values change. With
        // nothing stored it shows three items, not collapsed, hiding on.
        ShareZoneSettingsPage fresh(services());
        fresh.show();
        EXPECT_EQ(fresh.findChild<QComboBox*>(QStringLiteral("maxItemsPicker"))->currentText(), QStringLiteral("3"));
        EXPECT_FALSE(fresh.findChild<QCheckBox*>(QStringLiteral("collapseToggle"))->isChecked());
        EXPECT_TRUE(fresh.findChild<QCheckBox*>(QStringLiteral("hideAfterSharingToggle"))->isChecked());
        for (const QString& key : {ShareZoneSettingsStore::maxItemsKey, ShareZoneSettingsStore::collapseKey,
                                   ShareZoneSettingsStore::hideAfterSharingKey})
            EXPECT_FALSE(defaults->contains(key)) << "showing the page writes nothing";
        const QString footer = fresh.findChild<QLabel*>(QStringLiteral("sharingFooter"))->text();
        EXPECT_TRUE(footer.contains(QStringLiteral("If a share is never reported")));
        EXPECT_FALSE(footer.contains(QStringLiteral("macOS")));
        EXPECT_TRUE(footer.contains(QStringLiteral("Right\u2011click")));
        // Linux has no system share sheet: the page names the share menu the strip opens.
        for (const QLabel* label : fresh.findChildren<QLabel*>()) {
            EXPECT_FALSE(label->text().contains(QStringLiteral("share sheet"))) << label->text().toStdString();
            EXPECT_FALSE(label->text().contains(QStringLiteral("macOS"))) << label->text().toStdString();
        }
        settle();
        saveScreenshot(&fresh, QStringLiteral("sharezone-settings"), 1.0);
    }

    // The older key says "expanded", the present one "collapse", so the value has to be turned
    // round: a stored false becomes a ticked box, and true under the new key once the page has
    // been shown.
    defaults->setBool(QStringLiteral("tessarine_sharezone_expanded"), false);
    addFiles({QStringLiteral("a.txt")});
    shareZone().markSharedFilesHidden({shareZone().files()[0].path});
    ShareZoneSettingsPage page(services());
    EXPECT_TRUE(page.findChild<QCheckBox*>(QStringLiteral("collapseToggle"))->isChecked());
    page.show();
    EXPECT_EQ(defaults->object(ShareZoneSettingsStore::collapseKey), QVariant(true));

    choose(page.findChild<QComboBox*>(QStringLiteral("maxItemsPicker")), QStringLiteral("20"));
    EXPECT_EQ(defaults->integer(ShareZoneSettingsStore::maxItemsKey), 20);

    const quint64 epoch = shareZone().shareOutcomeEpoch();
    auto* hide = page.findChild<QCheckBox*>(QStringLiteral("hideAfterSharingToggle"));
    hide->setChecked(false);
    // Compared as a stored object, because a key that was never written could also read as false
    // when asked for a plain bool.
    EXPECT_EQ(defaults->object(ShareZoneSettingsStore::hideAfterSharingKey), QVariant(false));
    // Turning hiding off brings a.txt back and counts as one share outcome, like a purge or a
    // share of everything.
    EXPECT_EQ(shareZone().shareOutcomeEpoch(), epoch + 1);
    EXPECT_TRUE(shareZone().hiddenFromShareIDs().isEmpty());
    hide->setChecked(true);
    EXPECT_EQ(shareZone().shareOutcomeEpoch(), epoch + 1) << "turning it on changes nothing else";
}

} // namespace
