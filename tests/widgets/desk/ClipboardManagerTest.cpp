// The clipboard history over an in-process clipboard and a fake timer queue.
#include "widgets/desk/ClipboardManager.h"

#include "platform/clipboard/Pasteboard.h"
#include "platform/clock/Clock.h"
#include "support/FakeTimerQueue.h"
#include "DeskViewFixture.h"
#include "support/TempHome.h"
#include "support/WaitUntil.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QMimeData>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

namespace tessarine::widgets::desk {
namespace {

namespace pasteboard = platform::pasteboard;

// Drives ClipboardManager with an in-memory pasteboard, a fake clock and a timer queue advanced by
// hand, so polls, second looks and retries happen when a test moves time. A test makes a manager,
// puts something on the board, calls poll() and reads the items, newest first. Pictures and long
// texts go through a real worker that fake time does not drive, so those tests must also wait
// until isReading() is false. What reaches the board by copyToPasteboard is the manager's own
// write and must not come back as a new entry.
QByteArray pngBytes(QColor color, QSize size = QSize(4, 3))
{
    return testing::pngOf(color, size);
}

class ClipboardManagerTest : public ::testing::Test {
protected:
    platform::MemoryPasteboard board;
    platform::FakeClock clock;
    // Built from clock, which therefore has to be declared above it: members are initialised in
    // the order of their declaration.
    tessarine::testing::FakeTimerQueue timers{clock};
    void advanceMs(qint64 ms) { timers.advance(std::chrono::milliseconds(ms)); }
    tessarine::testing::TempHome home;

    std::unique_ptr<ClipboardManager> makeManager()
    {
        auto manager = std::make_unique<ClipboardManager>(board, clock, timers.scheduler());
        current = manager.get();
        return manager;
    }
    // Set by makeManager to the latest manager and not owning it: the test holds the manager, and
    // settle() may be called only while it is alive.
    ClipboardManager* current = nullptr;

    // Another program copies: the clipboard changes and the next poll sees it.
    void copy(std::unique_ptr<QMimeData> data) { board.setContents(std::move(data)); }
    void copyText(const QString& text) { copy(pasteboard::stringContents(text)); }
    void poll() { advanceMs(ClipboardManager::kPollIntervalMs); }
    // Pictures are read and made small on a worker before they are recorded.
    void settle()
    {
        // Waits in real time, since advancing the fake clock does not move the worker along.
        ASSERT_TRUE(tessarine::testing::waitUntil([&] { return !current->isReading(); }));
    }
    void pollAndSettle()
    {
        // The poll starts the reading, so it has to come first; settle() alone would find nothing
        // in progress and return at once.
        poll();
        settle();
    }

    static QStringList texts(const ClipboardManager& manager)
    {
        QStringList list;
        for (const ClipboardItem& item : manager.items())
            list.append(item.content.value_or(QStringLiteral("<none>")));
        return list;
    }

    // The QFile closes when the function returns, so the bytes are on disk before a test copies
    // the path.
    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = home.file(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        return path;
    }
};

TEST_F(ClipboardManagerTest, TextOnTheClipboardAtLaunchIsTheFirstEntryBeforeAnyPoll)
{
    // Copied before the manager exists, so the manager has to read the board while starting and
    // not wait for a change.
    copyText(QStringLiteral("hello"));
    auto manager = makeManager();
    EXPECT_EQ(texts(*manager), QStringList{QStringLiteral("hello")});
    // The extra poll after start and the timer find no new change.
    poll();
    poll();
    EXPECT_EQ(manager->items().size(), 1);
}

TEST_F(ClipboardManagerTest, NoClipboardMeansAnEmptyHistory)
{
    auto manager = makeManager();
    poll();
    EXPECT_TRUE(manager->items().isEmpty());
}

TEST_F(ClipboardManagerTest, SameTextTwiceLeavesOneEntryAtTheFront)
{
    auto manager = makeManager();
    for (const char* text : {"a", "b", "a"}) {
        copyText(QString::fromLatin1(text));
        poll();
    }
    // The third copy puts a new a in front of b and a, and the older a is then taken out.
    EXPECT_EQ(texts(*manager), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
}

TEST_F(ClipboardManagerTest, TextEqualToAFileNameKeepsTheFileEntry)
{
    const QString path = writeFile(QStringLiteral("notes.txt"), "x");
    auto manager = makeManager();
    copy(pasteboard::fileURLContents(path));
    poll();
    copyText(QStringLiteral("notes.txt"));
    poll();
    // A file entry's content is its file name, so both entries hold the text notes.txt; comparing
    // content alone would have thrown the file entry away.
    ASSERT_EQ(manager->items().size(), 2);
    EXPECT_EQ(manager->items()[1].filePath, path);
}

TEST_F(ClipboardManagerTest, CapOfTwentyAppliesBeforeDuplicatesAreRemoved)
{
    // Twenty-one copies into twenty places: 1 falls out, and 21 down to 2 remain.
    auto fill = [this] {
        auto manager = makeManager();
        for (int i = 1; i <= 21; ++i) {
            copyText(QString::number(i));
            poll();
        }
        return manager;
    };
    auto manager = fill();
    ASSERT_EQ(manager->items().size(), 20);
    EXPECT_EQ(texts(*manager).first(), QStringLiteral("21"));
    EXPECT_EQ(texts(*manager).last(), QStringLiteral("2"));

    // Again one from the middle: the cap drops the oldest, the removal the older copy.
    copyText(QStringLiteral("10"));
    poll();
    // With 10 in front there are 21 entries, so the cap drops 2 at the end; only then is the older
    // 10 removed, which leaves 19. The other order would have kept 2 and left 20.
    EXPECT_EQ(manager->items().size(), 19);
    EXPECT_FALSE(texts(*manager).contains(QStringLiteral("2")));
    EXPECT_EQ(texts(*manager).count(QStringLiteral("10")), 1);

    // Again the oldest of a full list: the cap itself drops the older copy.
    manager = fill();
    copyText(QStringLiteral("2"));
    poll();
    // Here the entry the cap drops is the older 2 itself, so no duplicate is left to remove and
    // the list stays at 20.
    EXPECT_EQ(manager->items().size(), 20);
    EXPECT_EQ(texts(*manager).first(), QStringLiteral("2"));
    EXPECT_EQ(texts(*manager).count(QStringLiteral("2")), 1);
}

TEST_F(ClipboardManagerTest, OneChangeGivesOneEntryOfTheFirstKindThatApplies)
{
    const QString textPath = writeFile(QStringLiteral("report.pdf"), "%PDF");
    const QString memoPath = writeFile(QStringLiteral("memo.odt"), "PK");
    struct Case {
        const char* what;
        // A function and not the data itself, because the board takes ownership of what it is
        // given.
        std::function<std::unique_ptr<QMimeData>()> make;
        ClipboardItemCategory category;
    };
    const QByteArray png = pngBytes(Qt::red);
    const std::vector<Case> cases = {
        {"PNG and a string",
         [&] {
             auto data = std::make_unique<QMimeData>();
             data->setData(pasteboard::kPngType, png);
             data->setText(QStringLiteral("caption"));
             return data;
         },
         ClipboardItemCategory::image},
        {"a file that is no image, and a string",
         [&] {
             auto data = pasteboard::fileURLContents(textPath);
             data->setText(QStringLiteral("report"));
             return data;
         },
         ClipboardItemCategory::file},
        {"an image object",
         [] {
             QImage image(5, 5, QImage::Format_RGB32);
             image.fill(Qt::blue);
             return pasteboard::imageContents(image);
         },
         ClipboardItemCategory::image},
        {"only the copied-files list",
         [&] {
             auto data = std::make_unique<QMimeData>();
             // The list is plain text, the word copy on one line and the encoded URL on the next.
             // No URL list is set beside it, so the path can come only from here.
             data->setData(pasteboard::kCopiedFilesType, "copy\n" + QUrl::fromLocalFile(memoPath).toEncoded());
             return data;
         },
         ClipboardItemCategory::file},
    };
    auto manager = makeManager();
    for (const Case& c : cases) {
        const qsizetype before = manager->items().size();
        copy(c.make());
        // The picture rows are recorded only after the worker is done; for the other rows the wait
        // simply ends at once.
        pollAndSettle();
        // Exactly one more entry, although the first two rows offer two formats each.
        ASSERT_EQ(manager->items().size(), before + 1) << c.what;
        EXPECT_EQ(manager->items()[0].category(), c.category) << c.what;
    }
}

TEST_F(ClipboardManagerTest, OnlyTheFirstURLCounts)
{
    const QString first = writeFile(QStringLiteral("a.txt"), "a");
    const QString second = writeFile(QStringLiteral("b.txt"), "b");
    auto manager = makeManager();
    auto data = std::make_unique<QMimeData>();
    data->setUrls({QUrl::fromLocalFile(first), QUrl::fromLocalFile(second)});
    copy(std::move(data));
    // No settle() is needed: an entry for a file that is no picture is recorded within the poll.
    poll();
    ASSERT_EQ(manager->items().size(), 1);
    EXPECT_EQ(manager->items()[0].filePath, first);
    EXPECT_EQ(manager->items()[0].content, QStringLiteral("a.txt"));

    // A web address first means no file URL; the text is what is left.
    data = std::make_unique<QMimeData>();
    data->setUrls({QUrl(QStringLiteral("https://example.org/")), QUrl::fromLocalFile(first)});
    data->setText(QStringLiteral("https://example.org/"));
    copy(std::move(data));
    poll();
    EXPECT_EQ(manager->items()[0].category(), ClipboardItemCategory::link);
}

TEST_F(ClipboardManagerTest, PasswordManagerCopiesAreNotRecorded)
{
    auto manager = makeManager();
    auto data = pasteboard::stringContents(QStringLiteral("hunter2"));
    data->setData(pasteboard::kPasswordManagerHintType, "secret");
    copy(std::move(data));
    poll();
    // Another second gives any later look its chance to record the password after all.
    advanceMs(1000);
    EXPECT_TRUE(manager->items().isEmpty());
    copyText(QStringLiteral("next"));
    poll();
    // The next ordinary copy must get in, which shows that skipping the password left nothing
    // switched off.
    EXPECT_EQ(texts(*manager), QStringList{QStringLiteral("next")});
}

TEST_F(ClipboardManagerTest, ImageFileThatCannotBeReadYetIsFilledInByTheRetry)
{
    const QString path = home.file(QStringLiteral("shot.png"));
    auto manager = makeManager();
    // Nothing exists at this path yet; the .png name alone makes the manager plan another try.
    copy(pasteboard::fileURLContents(path));
    pollAndSettle();
    ASSERT_EQ(manager->items().size(), 1);
    // A copy of the entry, since the retry changes the one in the list and the two are compared
    // below.
    const ClipboardItem before = manager->items()[0];
    EXPECT_EQ(before.category(), ClipboardItemCategory::file);
    EXPECT_EQ(before.displayText(), QStringLiteral("shot.png"));

    writeFile(QStringLiteral("shot.png"), pngBytes(Qt::green));
    advanceMs(ClipboardManager::kImageRetryDelayMs);
    // The delay only starts the second read; the worker still has to finish it.
    settle();
    ASSERT_EQ(manager->items().size(), 1);
    const ClipboardItem after = manager->items()[0];
    EXPECT_EQ(after.category(), ClipboardItemCategory::image);
    // The same id and date show that the entry was filled in where it stood, not recorded a second
    // time.
    EXPECT_EQ(after.id, before.id);
    EXPECT_EQ(after.date, before.date);
    EXPECT_EQ(after.imageData, pngBytes(Qt::green));
    EXPECT_EQ(after.thumbnail().pixelColor(0, 0), QColor(Qt::green));
}

// Twelve pictures of 3 MB (a noisy screenshot each): the history's pictures together stay within their
// bound. The oldest picture entries leave it; an image file copied earlier stays as its file, without
// the picture's bytes; the newest pictures stay whole, in order.
TEST_F(ClipboardManagerTest, TheHistorysPicturesTogetherStayWithinTheirBound)
{
    QImage noise(1000, 1000, QImage::Format_RGB32);
    // A fixed seed gives the same picture on every run. Random pixels hardly compress, so a
    // million of them at three bytes each make a PNG of about 3 MB.
    QRandomGenerator random(7);
    for (int y = 0; y < noise.height(); ++y) {
        auto* line = reinterpret_cast<quint32*>(noise.scanLine(y));
        for (int x = 0; x < noise.width(); ++x)
            line[x] = 0xff000000u | (random.generate() & 0xffffffu);
    }
    const QString shot = home.file(QStringLiteral("grain.png"));
    ASSERT_TRUE(noise.save(shot, "PNG"));
    auto manager = makeManager();
    copy(pasteboard::fileURLContents(shot));
    pollAndSettle();
    ASSERT_EQ(manager->items().size(), 1);
    // Makes sure the file entry really carries a large picture at first; otherwise its missing
    // bytes at the end would prove nothing.
    ASSERT_GT(manager->items()[0].imageData.value_or(QByteArray()).size(), 2 << 20);

    constexpr qsizetype kPicture = 3 << 20;
    for (int i = 0; i < 11; ++i) {
        auto data = std::make_unique<QMimeData>();
        // Each picture is one letter repeated, from a to k, so its first byte tells which one it
        // is. The bytes need not decode, as a picture within the bound is kept as it came.
        data->setData(pasteboard::kPngType, QByteArray(kPicture, char('a' + i)));
        copy(std::move(data));
        pollAndSettle();
    }
    qsizetype kept = 0;
    QList<char> pictures;
    for (const ClipboardItem& item : manager->items()) {
        kept += item.imageData ? item.imageData->size() : 0;
        // Entries with a file path are left out, so the file copied first can't be mistaken for
        // one of the letters.
        if (item.imageData && !item.filePath)
            pictures << item.imageData->at(0);
    }
    EXPECT_LE(kept, ClipboardManager::kMaxHistoryImageBytes);
    // Ten pictures of 3 MiB remain, 30 MiB in all. The eleventh, a, has left the list, and the
    // file entry, older still, has given up its bytes.
    EXPECT_EQ(pictures, (QList<char>{'k', 'j', 'i', 'h', 'g', 'f', 'e', 'd', 'c', 'b'})) << "the newest, in order";
    ASSERT_FALSE(manager->items().isEmpty());
    const ClipboardItem& file = manager->items().last();
    EXPECT_EQ(file.filePath, shot) << "the file stays listed";
    EXPECT_FALSE(file.imageData) << "without the picture's bytes";
    EXPECT_EQ(file.category(), ClipboardItemCategory::file);

    // A picture at the bound for one entry is kept whole, however little room is left.
    auto large = std::make_unique<QMimeData>();
    large->setData(pasteboard::kPngType, QByteArray(ClipboardManager::kMaxImageBytes, 'z'));
    copy(std::move(large));
    pollAndSettle();
    ASSERT_TRUE(manager->items()[0].imageData);
    EXPECT_EQ(manager->items()[0].imageData->size(), ClipboardManager::kMaxImageBytes);
}

TEST_F(ClipboardManagerTest, RetryChangesNothingWhenTheEntryIsGone)
{
    const QString path = home.file(QStringLiteral("late.png"));
    auto manager = makeManager();
    copy(pasteboard::fileURLContents(path));
    pollAndSettle();
    // Twenty texts fill the list to its cap and push out the file entry, which the assertion below
    // confirms before the retry is tried.
    for (int i = 0; i < 20; ++i) {
        copyText(QString::number(i));
        poll();
    }
    ASSERT_FALSE(std::any_of(manager->items().begin(), manager->items().end(),
                             [&](const ClipboardItem& item) { return item.filePath == path; }));
    writeFile(QStringLiteral("late.png"), pngBytes(Qt::green));
    // Watched only from here, so the signals of the twenty copies are not counted.
    QSignalSpy changes(manager.get(), &ClipboardManager::itemsChanged);
    // Called directly, so the test does not hang on when the retry timer fires. The file is
    // readable by now; only the missing entry can keep the list unchanged.
    manager->retryImageLoad(path, QStringLiteral("png"));
    settle();
    EXPECT_EQ(changes.count(), 0);
}

TEST_F(ClipboardManagerTest, CopyingBackAddsNothingAndTheNextRealCopyIsKept)
{
    auto manager = makeManager();
    for (const char* text : {"one", "two", "three"}) {
        copyText(QString::fromLatin1(text));
        poll();
    }
    const QStringList order = texts(*manager);
    // The list reads three, two, one, so index 2 is the oldest entry. Copying it back must not
    // move it to the front.
    manager->copyToPasteboard(manager->items()[2]);
    EXPECT_EQ(board.contents()->text(), QStringLiteral("one"));
    // Three copies by the test and one by the manager.
    EXPECT_EQ(board.writeCount(), 4); // one write, no separate clearing
    poll();
    advanceMs(500);
    EXPECT_EQ(texts(*manager), order);
    copyText(QStringLiteral("four"));
    poll();
    EXPECT_EQ(texts(*manager).first(), QStringLiteral("four"));
}

TEST_F(ClipboardManagerTest, CopyBackLandingInTheSecondLookIsNotRecordedAndDoesNotSwallowTheNextCopy)
{
    auto manager = makeManager();
    copyText(QStringLiteral("old"));
    poll();
    // Lets the second look that belongs to old run out, so that below only the one that belongs to
    // new is pending.
    advanceMs(ClipboardManager::kSecondLookDelayMs);
    copyText(QStringLiteral("new"));
    poll();
    ASSERT_EQ(texts(*manager).first(), QStringLiteral("new")); // recorded by a check, second look 80 ms later
    // Index 1 is old. The write lands between the poll that recorded new and its second look, so
    // that look meets the manager's own contents.
    manager->copyToPasteboard(manager->items()[1]);
    advanceMs(ClipboardManager::kSecondLookDelayMs);
    EXPECT_EQ(texts(*manager), (QStringList{QStringLiteral("new"), QStringLiteral("old")}));
    // The look has to clear the flag as it skips the write; left set, it would make the manager
    // pass over the copy that follows.
    EXPECT_FALSE(manager->ignoreNextChange());

    copyText(QStringLiteral("after"));
    poll();
    EXPECT_EQ(texts(*manager).first(), QStringLiteral("after"));

    // Another program's copy right after a copy-back, before either was looked at, is still kept.
    manager->copyToPasteboard(manager->items()[1]);
    // Replaces the manager's own write before any look has seen it. The next look finds foreign
    // text while the flag is still set, so it can't go by the flag alone.
    copyText(QStringLiteral("racing"));
    poll();
    EXPECT_EQ(texts(*manager).first(), QStringLiteral("racing"));
    EXPECT_FALSE(manager->ignoreNextChange());
}

TEST_F(ClipboardManagerTest, SecondLookCatchesACopyRightAfterARecordedOne)
{
    auto manager = makeManager();
    copyText(QStringLiteral("first"));
    poll();
    copyText(QStringLiteral("second"));
    // Moves time by the second look's delay only, where other tests call poll().
    advanceMs(ClipboardManager::kSecondLookDelayMs);
    EXPECT_EQ(texts(*manager), (QStringList{QStringLiteral("second"), QStringLiteral("first")}));
}

TEST_F(ClipboardManagerTest, TwoCopiesWithinOnePollAreOneChange)
{
    auto manager = makeManager();
    copyText(QStringLiteral("quick"));
    copyText(QStringLiteral("quicker"));
    poll();
    // The board holds one set of contents at a time, so quick is already gone when the poll looks.
    EXPECT_EQ(texts(*manager), QStringList{QStringLiteral("quicker")});
}

TEST_F(ClipboardManagerTest, EntriesAreWrittenBackInTheirOwnForm)
{
    const QString path = writeFile(QStringLiteral("pic.png"), pngBytes(Qt::red));
    auto manager = makeManager();

    ClipboardItem file;
    file.filePath = path;
    // With both a path and image data the path wins on writing, so a file manager can paste the
    // file; in category() it is the image data that wins.
    file.imageData = pngBytes(Qt::red);
    manager->copyToPasteboard(file);
    EXPECT_EQ(board.contents()->urls(), QList<QUrl>{QUrl::fromLocalFile(path)});
    EXPECT_TRUE(pasteboard::fileURLData(*board.contents()).has_value());
    EXPECT_FALSE(board.contents()->hasImage());

    // A picture goes back as the bytes it came as, under their own type: pasting encodes nothing.
    ClipboardItem image;
    image.imageData = pngBytes(Qt::red, QSize(6, 2));
    manager->copyToPasteboard(image);
    EXPECT_EQ(board.contents()->formats(), QStringList{pasteboard::kPngType});
    EXPECT_EQ(board.contents()->data(pasteboard::kPngType), *image.imageData);
    // Encoded as JPEG to show that the type on the board is found from the bytes themselves: the
    // item has no field that names it.
    QImage photo(6, 2, QImage::Format_RGB32);
    photo.fill(Qt::red);
    QByteArray jpeg;
    QBuffer jpegBuffer(&jpeg);
    jpegBuffer.open(QIODevice::WriteOnly);
    photo.save(&jpegBuffer, "JPEG");
    image.imageData = jpeg;
    manager->copyToPasteboard(image);
    EXPECT_EQ(board.contents()->formats(), QStringList{QStringLiteral("image/jpeg")});
    EXPECT_EQ(board.contents()->data(QStringLiteral("image/jpeg")), jpeg);

    ClipboardItem text;
    // Only the preview is trimmed; the spaces must survive on the way back to the clipboard.
    text.content = QStringLiteral("  spaced  ");
    manager->copyToPasteboard(text);
    EXPECT_EQ(board.contents()->text(), QStringLiteral("  spaced  "));

    ClipboardItem broken;
    broken.imageData = QByteArray("not an image");
    manager->copyToPasteboard(broken);
    // Bytes of no known picture type leave the board without formats, not with the text written
    // just before.
    EXPECT_TRUE(board.contents()->formats().isEmpty());
}

TEST_F(ClipboardManagerTest, NothingIsScheduledWhileNobodyCopies)
{
    auto manager = makeManager();
    copyText(QStringLiteral("once"));
    poll();
    advanceMs(ClipboardManager::kSecondLookDelayMs);
    // Once the second look is over no timer is left, so an idle manager wakes nothing and waits
    // for the board to report a change.
    EXPECT_EQ(timers.pendingCount(), 0);
    advanceMs(60'000);
    EXPECT_EQ(texts(*manager), QStringList{QStringLiteral("once")});
}

// A program that keeps the clipboard (Tk) changes its contents without a change of owner; only the
// user's copy gesture tells the history to look again.
TEST_F(ClipboardManagerTest, CopyInsideAProgramThatKeepsTheClipboardIsRecordedOnce)
{
    auto manager = makeManager();
    copyText(QStringLiteral("first"));
    poll();
    // Stands for a copy gesture in such a program: the contents change and the manager hears of
    // the gesture, but the owner stays the same.
    board.replaceContentsKeepingOwner(pasteboard::stringContents(QStringLiteral("second")));
    advanceMs(ClipboardManager::kGestureFirstLookMs);
    EXPECT_EQ(texts(*manager), (QStringList{QStringLiteral("second"), QStringLiteral("first")}));

    // The later look and any gesture that copied nothing leave the history alone (no new entry, no
    // entry moved or re-dated).
    const QUuid newest = manager->items()[0].id;
    // Set up after second was recorded, so it counts only what the looks below do to the list.
    QSignalSpy changes(manager.get(), &ClipboardManager::itemsChanged);
    advanceMs(ClipboardManager::kGestureLastLookMs);
    // The same text again, as after a gesture that copied nothing; recording it would give the
    // entry a new id or emit a change.
    board.replaceContentsKeepingOwner(pasteboard::stringContents(QStringLiteral("second")));
    advanceMs(ClipboardManager::kGestureLastLookMs);
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(manager->items()[0].id, newest);

    // An entry written back from the history is not taken for a new copy by the next gesture.
    manager->copyToPasteboard(manager->items()[1]);
    poll();
    // The board's text is first while the newest entry is second, so comparing with the newest
    // entry would record it again. The manager has to recognise the text it wrote itself.
    board.replaceContentsKeepingOwner(pasteboard::stringContents(QStringLiteral("first")));
    advanceMs(ClipboardManager::kGestureLastLookMs);
    EXPECT_EQ(texts(*manager), (QStringList{QStringLiteral("second"), QStringLiteral("first")}));
}

TEST_F(ClipboardManagerTest, SlowProgramIsCaughtByTheLaterLook)
{
    auto manager = makeManager();
    copyText(QStringLiteral("before"));
    poll();
    // The gesture is noticed, but the text is still the old one, so the first look finds nothing
    // new.
    board.replaceContentsKeepingOwner(pasteboard::stringContents(QStringLiteral("before")));
    advanceMs(ClipboardManager::kGestureFirstLookMs);
    // The program fills the clipboard only now, after the first look; no notice comes with it.
    const_cast<QMimeData*>(board.contents())->setText(QStringLiteral("late"));
    // Only the rest of the wait, which makes the time since the gesture exactly
    // kGestureLastLookMs.
    advanceMs(ClipboardManager::kGestureLastLookMs - ClipboardManager::kGestureFirstLookMs);
    EXPECT_EQ(texts(*manager).first(), QStringLiteral("late"));
}

TEST_F(ClipboardManagerTest, EntriesAreBoundedInSize)
{
    auto manager = makeManager();
    // A huge text keeps its start, its preview and category are those of that start.
    const QString huge = QStringLiteral("Line of text 12 Main Street,\n").repeated(150'000);
    // Each line has 29 characters, so 150,000 of them make 4,350,000; the check keeps the test
    // meaningful if the bound is ever raised.
    ASSERT_GT(huge.size(), ClipboardManager::kMaxTextLength);
    copyText(huge);
    poll();
    // A long text's values are worked out on a worker before the entry is recorded.
    ASSERT_TRUE(manager->isReading());
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return !manager->isReading(); }));
    ASSERT_EQ(manager->items().size(), 1);
    const ClipboardItem& text = manager->items()[0];
    EXPECT_EQ(text.content->size(), ClipboardManager::kMaxTextLength);
    EXPECT_TRUE(huge.startsWith(*text.content));
    EXPECT_EQ(text.category(), ClipboardItemCategory::address);
    EXPECT_TRUE(text.displayText().startsWith(QStringLiteral("Line of text 12 Main Street,")));
    EXPECT_TRUE(text.displayText().endsWith(QChar(0x2026)));
    // Gestures do not read a huge copy again.
    board.replaceContentsKeepingOwner(pasteboard::stringContents(QStringLiteral("small")));
    // Long enough for both looks of the gesture, and still small is not recorded, because the last
    // copy was a huge one.
    advanceMs(ClipboardManager::kGestureLastLookMs);
    EXPECT_EQ(manager->items().size(), 1);

    // A cut at the bound never splits a character made of two code units.
    QString pairs =
        QString(ClipboardManager::kMaxTextLength - 1, u'a') + QString::fromUtf8("\xF0\x9F\x98\x80").repeated(4);
    copyText(pairs);
    poll();
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return !manager->isReading(); }));
    // The first emoji takes two code units and begins on the last place within the bound. Cutting
    // exactly there would keep half of it, so the text ends one unit earlier.
    EXPECT_EQ(manager->items()[0].content->size(), ClipboardManager::kMaxTextLength - 1);

    // A picture over the byte bound (noise does not compress) is kept smaller but whole.
    QImage noise(3000, 1000, QImage::Format_RGB32);
    quint32 seed = 7;
    for (int y = 0; y < noise.height(); ++y) {
        auto* line = reinterpret_cast<quint32*>(noise.scanLine(y));
        for (int x = 0; x < noise.width(); ++x) {
            // A simple random generator that relies on quint32 wrapping around, which is well
            // defined for unsigned numbers.
            seed = seed * 1664525u + 1013904223u;
            line[x] = seed;
        }
    }
    auto image = std::make_unique<QMimeData>();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    noise.save(&buffer, "PNG");
    // Without a PNG over the bound the picture would be kept as it is, and the checks below would
    // not test the shrinking.
    ASSERT_GT(png.size(), ClipboardManager::kMaxImageBytes);
    image->setData(pasteboard::kPngType, png);
    copy(std::move(image));
    pollAndSettle();
    const ClipboardItem& picture = manager->items()[0];
    ASSERT_TRUE(picture.imageData.has_value());
    EXPECT_LE(picture.imageData->size(), ClipboardManager::kMaxImageBytes);
    const QImage kept = QImage::fromData(*picture.imageData);
    // Two bounds hold together: the encoded size in bytes and the longer side in pixels.
    EXPECT_LE(std::max(kept.width(), kept.height()), ClipboardManager::kMaxImageSide);
    // 3000 by 1000 is a ratio of 3; the tolerance allows for rounding to whole pixels, while a
    // cropped or squeezed picture would miss it.
    EXPECT_NEAR(double(kept.width()) / kept.height(), 3.0, 0.05);
}

} // namespace
} // namespace tessarine::widgets::desk
