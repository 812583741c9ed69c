// The clipboard history over an in-process clipboard and a fake timer queue.
#include "widgets/desk/ClipboardManager.h"

#include "platform/clipboard/Pasteboard.h"
#include "platform/clock/Clock.h"
#include "support/FakeTimerQueue.h"
#include "DeskViewFixture.h"
#include "support/TempHome.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QMimeData>
#include <QSignalSpy>
#include <QUrl>

#include <gtest/gtest.h>

namespace tessarine::widgets::desk {
namespace {

namespace pasteboard = platform::pasteboard;

QByteArray pngBytes(QColor color, QSize size = QSize(4, 3))
{
    return testing::pngOf(color, size);
}

class ClipboardManagerTest : public ::testing::Test {
protected:
    platform::MemoryPasteboard board;
    platform::FakeClock clock;
    tessarine::testing::FakeTimerQueue timers{clock};
    void advanceMs(qint64 ms) { timers.advance(std::chrono::milliseconds(ms)); }
    tessarine::testing::TempHome home;

    std::unique_ptr<ClipboardManager> makeManager()
    {
        return std::make_unique<ClipboardManager>(board, clock, timers.scheduler());
    }

    // Another program copies: the clipboard changes and the next poll sees it.
    void copy(std::unique_ptr<QMimeData> data) { board.setContents(std::move(data)); }
    void copyText(const QString& text) { copy(pasteboard::stringContents(text)); }
    void poll() { advanceMs(ClipboardManager::kPollIntervalMs); }

    static QStringList texts(const ClipboardManager& manager)
    {
        QStringList list;
        for (const ClipboardItem& item : manager.items())
            list.append(item.content.value_or(QStringLiteral("<none>")));
        return list;
    }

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
    ASSERT_EQ(manager->items().size(), 2);
    EXPECT_EQ(manager->items()[1].filePath, path);
}

TEST_F(ClipboardManagerTest, CapOfTwentyAppliesBeforeDuplicatesAreRemoved)
{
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
    EXPECT_EQ(manager->items().size(), 19);
    EXPECT_FALSE(texts(*manager).contains(QStringLiteral("2")));
    EXPECT_EQ(texts(*manager).count(QStringLiteral("10")), 1);

    // Again the oldest of a full list: the cap itself drops the older copy.
    manager = fill();
    copyText(QStringLiteral("2"));
    poll();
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
             data->setData(pasteboard::kCopiedFilesType, "copy\n" + QUrl::fromLocalFile(memoPath).toEncoded());
             return data;
         },
         ClipboardItemCategory::file},
    };
    auto manager = makeManager();
    for (const Case& c : cases) {
        const qsizetype before = manager->items().size();
        copy(c.make());
        poll();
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
    advanceMs(1000);
    EXPECT_TRUE(manager->items().isEmpty());
    copyText(QStringLiteral("next"));
    poll();
    EXPECT_EQ(texts(*manager), QStringList{QStringLiteral("next")});
}

TEST_F(ClipboardManagerTest, ImageFileThatCannotBeReadYetIsFilledInByTheRetry)
{
    const QString path = home.file(QStringLiteral("shot.png"));
    auto manager = makeManager();
    copy(pasteboard::fileURLContents(path));
    poll();
    ASSERT_EQ(manager->items().size(), 1);
    const ClipboardItem before = manager->items()[0];
    EXPECT_EQ(before.category(), ClipboardItemCategory::file);
    EXPECT_EQ(before.displayText(), QStringLiteral("shot.png"));

    writeFile(QStringLiteral("shot.png"), pngBytes(Qt::green));
    advanceMs(ClipboardManager::kImageRetryDelayMs);
    ASSERT_EQ(manager->items().size(), 1);
    const ClipboardItem after = manager->items()[0];
    EXPECT_EQ(after.category(), ClipboardItemCategory::image);
    EXPECT_EQ(after.id, before.id);
    EXPECT_EQ(after.date, before.date);
    EXPECT_EQ(after.imageData, pngBytes(Qt::green));
}

TEST_F(ClipboardManagerTest, RetryChangesNothingWhenTheEntryIsGone)
{
    const QString path = home.file(QStringLiteral("late.png"));
    auto manager = makeManager();
    copy(pasteboard::fileURLContents(path));
    poll();
    for (int i = 0; i < 20; ++i) {
        copyText(QString::number(i));
        poll();
    }
    ASSERT_FALSE(std::any_of(manager->items().begin(), manager->items().end(),
                             [&](const ClipboardItem& item) { return item.filePath == path; }));
    writeFile(QStringLiteral("late.png"), pngBytes(Qt::green));
    QSignalSpy changes(manager.get(), &ClipboardManager::itemsChanged);
    manager->retryImageLoad(path, QStringLiteral("png"));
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
    manager->copyToPasteboard(manager->items()[2]);
    EXPECT_EQ(board.contents()->text(), QStringLiteral("one"));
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
    advanceMs(ClipboardManager::kSecondLookDelayMs);
    copyText(QStringLiteral("new"));
    advanceMs(ClipboardManager::kPollIntervalMs - ClipboardManager::kSecondLookDelayMs);
    ASSERT_EQ(texts(*manager).first(), QStringLiteral("new")); // recorded by a poll, second look 80 ms later
    manager->copyToPasteboard(manager->items()[1]);
    advanceMs(ClipboardManager::kSecondLookDelayMs);
    EXPECT_EQ(texts(*manager), (QStringList{QStringLiteral("new"), QStringLiteral("old")}));
    EXPECT_FALSE(manager->ignoreNextChange());

    copyText(QStringLiteral("after"));
    poll();
    EXPECT_EQ(texts(*manager).first(), QStringLiteral("after"));
}

TEST_F(ClipboardManagerTest, SecondLookCatchesACopyRightAfterARecordedOne)
{
    auto manager = makeManager();
    copyText(QStringLiteral("first"));
    poll();
    copyText(QStringLiteral("second"));
    advanceMs(ClipboardManager::kSecondLookDelayMs);
    EXPECT_EQ(texts(*manager), (QStringList{QStringLiteral("second"), QStringLiteral("first")}));
}

TEST_F(ClipboardManagerTest, TwoCopiesWithinOnePollAreOneChange)
{
    auto manager = makeManager();
    copyText(QStringLiteral("quick"));
    copyText(QStringLiteral("quicker"));
    poll();
    EXPECT_EQ(texts(*manager), QStringList{QStringLiteral("quicker")});
}

TEST_F(ClipboardManagerTest, EntriesAreWrittenBackInTheirOwnForm)
{
    const QString path = writeFile(QStringLiteral("pic.png"), pngBytes(Qt::red));
    auto manager = makeManager();

    ClipboardItem file;
    file.filePath = path;
    file.imageData = pngBytes(Qt::red);
    manager->copyToPasteboard(file);
    EXPECT_EQ(board.contents()->urls(), QList<QUrl>{QUrl::fromLocalFile(path)});
    EXPECT_TRUE(pasteboard::fileURLData(*board.contents()).has_value());
    EXPECT_FALSE(board.contents()->hasImage());

    ClipboardItem image;
    image.imageData = pngBytes(Qt::red, QSize(6, 2));
    manager->copyToPasteboard(image);
    ASSERT_TRUE(board.contents()->hasImage());
    EXPECT_EQ(qvariant_cast<QImage>(board.contents()->imageData()).size(), QSize(6, 2));

    ClipboardItem text;
    text.content = QStringLiteral("  spaced  ");
    manager->copyToPasteboard(text);
    EXPECT_EQ(board.contents()->text(), QStringLiteral("  spaced  "));

    ClipboardItem broken;
    broken.imageData = QByteArray("not an image");
    manager->copyToPasteboard(broken);
    EXPECT_TRUE(board.contents()->formats().isEmpty());
}

} // namespace
} // namespace tessarine::widgets::desk
