// The clipboard history against real X11 selections owned by a second program.
#include "widgets/desk/ClipboardManager.h"

#include "platform/clipboard/Pasteboard.h"
#include "platform/clock/Clock.h"
#include "platform/x11/RawInputWatch.h"
#include "platform/x11/X11Connection.h"
#include "platform/x11/X11WindowSystem.h"
#include "support/FakeTimerQueue.h"
#include "DeskViewFixture.h"
#include "support/MadePictures.h"
#include "support/MainThreadWatch.h"
#include "support/PlainWindow.h"
#include "support/ProcessState.h"
#include "support/OutsidePrograms.h"
#include "support/TempHome.h"
#include "support/X11Session.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

namespace tessarine::widgets::desk {
namespace {

using tessarine::testing::X11Session;

class ClipboardX11Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!X11Session::current() || QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X server (run under tests/support/run-x11)";
        manager = std::make_unique<ClipboardManager>(board, clock, timers.scheduler());
        settle();
    }

    void TearDown() override
    {
        manager.reset();
        for (auto& owner : owners) {
            owner->closeWriteChannel();
            tessarine::testing::endProgram(*owner);
        }
    }

    // Another program takes the clipboard with these representations; returns once it owns the
    // selection and the change has reached us. (A change notice left over from an earlier owner's exit
    // may come first; the poll then still reads the new owner's contents.)
    bool copyFromOtherProgram(const QStringList& arguments)
    {
        const qint64 before = board.changeCount();
        auto owner = std::make_unique<QProcess>();
        owner->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        owner->start(QStringLiteral(TESSARINE_CLIPBOARD_OWNER), QStringList{QStringLiteral("--own")} + arguments);
        QProcess* process = owner.get();
        owners.push_back(std::move(owner));
        const bool owning = X11Session::waitUntil(
            [process] { return process->canReadLine() || process->state() == QProcess::NotRunning; });
        if (!owning || process->readLine().trimmed() != "owning")
            return false;
        return X11Session::waitUntil([&] { return board.changeCount() != before; });
    }

    QString dumpClipboard()
    {
        QProcess dump;
        dump.start(QStringLiteral(TESSARINE_CLIPBOARD_OWNER), {QStringLiteral("--dump")});
        // The dump reads our own selection, so our event loop must answer while it runs.
        X11Session::waitUntil([&] { return dump.state() == QProcess::NotRunning; });
        return QString::fromUtf8(dump.readAllStandardOutput());
    }

    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        QFile file(home.file(name));
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        return file.fileName();
    }

    void poll() { advanceMs(ClipboardManager::kPollIntervalMs); }

    tessarine::testing::TempHome home;
    platform::SystemPasteboard board;
    platform::FakeClock clock;
    tessarine::testing::FakeTimerQueue timers{clock};
    // Runs the steps due within `ms`, then lets a read of another program's clipboard they started end.
    void advanceMs(qint64 ms)
    {
        timers.advance(std::chrono::milliseconds(ms));
        settle();
    }
    void settle()
    {
        ASSERT_TRUE(X11Session::waitUntil([this] { return !manager->isReading(); }));
    }
    std::unique_ptr<ClipboardManager> manager;
    std::vector<std::unique_ptr<QProcess>> owners;
};

TEST_F(ClipboardX11Test, EachKindOfCopyGivesOneEntry)
{
    const QByteArray png = testing::pngOf(Qt::magenta, QSize(9, 4));
    const QString pngPath = writeFile(QStringLiteral("copied.png"), png);
    const QString document = writeFile(QStringLiteral("letter.odt"), "PK");
    const QString uriList = writeFile(QStringLiteral("uris"), QUrl::fromLocalFile(document).toEncoded() + "\r\n");
    const QString copiedFiles =
        writeFile(QStringLiteral("copied"), "copy\n" + QUrl::fromLocalFile(pngPath).toEncoded());

    struct Case {
        const char* what;
        QStringList arguments;
        ClipboardItemCategory category;
        std::function<void(const ClipboardItem&)> check;
    };
    const std::vector<Case> cases = {
        {"text",
         {QStringLiteral("--text"), QStringLiteral("hello from X")},
         ClipboardItemCategory::text,
         [](const ClipboardItem& item) { EXPECT_EQ(item.content, QStringLiteral("hello from X")); }},
        {"PNG",
         {QStringLiteral("--type"), QStringLiteral("image/png"), pngPath},
         ClipboardItemCategory::image,
         [&](const ClipboardItem& item) { EXPECT_EQ(item.imageData, png); }},
        {"file URL",
         {QStringLiteral("--type"), QStringLiteral("text/uri-list"), uriList, QStringLiteral("--text"), document},
         ClipboardItemCategory::file,
         [&](const ClipboardItem& item) {
             EXPECT_EQ(item.filePath, document);
             EXPECT_EQ(item.content, QStringLiteral("letter.odt"));
         }},
        {"copied files",
         {QStringLiteral("--type"), QStringLiteral("x-special/gnome-copied-files"), copiedFiles},
         ClipboardItemCategory::image,
         [&](const ClipboardItem& item) {
             EXPECT_EQ(item.filePath, pngPath);
             EXPECT_EQ(item.imageData, png);
         }},
    };
    for (const Case& c : cases) {
        const qsizetype before = manager->items().size();
        ASSERT_TRUE(copyFromOtherProgram(c.arguments)) << c.what;
        poll();
        advanceMs(ClipboardManager::kSecondLookDelayMs);
        ASSERT_EQ(manager->items().size(), before + 1) << c.what;
        EXPECT_EQ(manager->items()[0].category(), c.category) << c.what;
        c.check(manager->items()[0]);
    }
}

TEST_F(ClipboardX11Test, PasswordManagerCopyIsNotRecorded)
{
    const QString hint = writeFile(QStringLiteral("hint"), "secret");
    ASSERT_TRUE(copyFromOtherProgram({QStringLiteral("--text"), QStringLiteral("hunter2"), QStringLiteral("--type"),
                                      QStringLiteral("x-kde-passwordManagerHint"), hint}));
    poll();
    advanceMs(500);
    EXPECT_TRUE(manager->items().isEmpty());
}

TEST_F(ClipboardX11Test, HistoryCopyInsideTheSecondLookNeverReturnsAndTheNextCopyIsKept)
{
    ASSERT_TRUE(copyFromOtherProgram({QStringLiteral("--text"), QStringLiteral("older")}));
    poll();
    advanceMs(200);
    ASSERT_TRUE(copyFromOtherProgram({QStringLiteral("--text"), QStringLiteral("newer")}));
    poll(); // records "newer"; the second look follows 80 ms later
    ASSERT_EQ(manager->items().size(), 2);

    manager->copyToPasteboard(manager->items()[1]);
    advanceMs(ClipboardManager::kSecondLookDelayMs);
    advanceMs(1000);
    ASSERT_EQ(manager->items().size(), 2);
    EXPECT_EQ(manager->items()[0].content, QStringLiteral("newer"));
    // Other programs now read what was copied back.
    EXPECT_TRUE(dumpClipboard().contains(QStringLiteral("text older")));

    ASSERT_TRUE(copyFromOtherProgram({QStringLiteral("--text"), QStringLiteral("latest")}));
    poll();
    EXPECT_EQ(manager->items()[0].content, QStringLiteral("latest"));
}

TEST_F(ClipboardX11Test, FileAndImageEntriesAreWrittenForOtherPrograms)
{
    const QString document = writeFile(QStringLiteral("plan.txt"), "plan");
    ClipboardItem file;
    file.filePath = document;
    manager->copyToPasteboard(file);
    const QString fileDump = dumpClipboard();
    EXPECT_TRUE(fileDump.contains(QStringLiteral("type x-special/gnome-copied-files"))) << fileDump.toStdString();
    EXPECT_TRUE(fileDump.contains(QStringLiteral("url ") + QUrl::fromLocalFile(document).toString()))
        << fileDump.toStdString();

    ClipboardItem picture;
    picture.imageData = testing::pngOf(Qt::cyan, QSize(5, 6));
    manager->copyToPasteboard(picture);
    const QString imageDump = dumpClipboard();
    EXPECT_TRUE(imageDump.contains(QStringLiteral("image 5x6"))) << imageDump.toStdString();
}

// Pictures as real programs offer them, through xclip: a camera photo offered as image/jpeg only, a
// PNG of one colour at 19000 x 19000 (1 MB of file, 1.4 GB of pixels) and a 1920 x 20000 page
// screenshot. The main thread keeps answering while each is recorded and its thumbnail asked for (as
// the strip asks when it fits its item); the entry keeps the bytes as offered, and its thumbnail is
// the picture at thumbnail size.
TEST_F(ClipboardX11Test, PicturesFromRealProgramsAreRecordedWithoutHoldingTheMainThread)
{
    const QString photo = tessarine::testing::cameraPhoto();
    ASSERT_FALSE(photo.isEmpty()) << "ImageMagick made no photo";
    const QString canvas = tessarine::testing::hugeOneColourPng(19000, 19000);
    ASSERT_FALSE(canvas.isEmpty());
    const QString screenshot = tessarine::testing::pageScreenshot();
    ASSERT_FALSE(screenshot.isEmpty());

    struct Case {
        const char* what;
        QString file;
        const char* type;
        QSize thumbnail;
        QColor colour;
    };
    const Case cases[] = {
        {"camera photo as image/jpeg", photo, "image/jpeg", QSize(256, 170), QColor(0xc8, 0x32, 0x32)},
        {"19000 x 19000 PNG of one colour", canvas, "image/png", QSize(256, 256), QColor(42, 127, 98)},
        {"1920 x 20000 page screenshot", screenshot, "image/png", QSize(24, 256), QColor(250, 250, 250)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile file(c.file);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray offered = file.readAll();
        const qint64 before = board.changeCount();
        auto xclip = std::make_unique<QProcess>();
        xclip->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // -quiet keeps xclip in the foreground, serving the selection until it is ended here.
        xclip->start(QStringLiteral("xclip"),
                     {QStringLiteral("-quiet"), QStringLiteral("-selection"), QStringLiteral("clipboard"),
                      QStringLiteral("-t"), QString::fromLatin1(c.type), QStringLiteral("-i"), c.file});
        owners.push_back(std::move(xclip));
        ASSERT_TRUE(X11Session::waitUntil([&] { return board.changeCount() != before; }));

        tessarine::testing::MainThreadWatch watch;
        poll();
        advanceMs(ClipboardManager::kSecondLookDelayMs);
        ASSERT_FALSE(manager->items().isEmpty());
        const ClipboardItem& entry = manager->items()[0];
        const QImage thumbnail = entry.thumbnail();
        X11Session::waitUntil([] { return false; }, 100);
        EXPECT_LT(watch.longestGapMs(), 3000) << "the main thread stopped answering";

        EXPECT_EQ(entry.category(), ClipboardItemCategory::image);
        ASSERT_TRUE(entry.imageData);
        EXPECT_TRUE(*entry.imageData == offered) << "the picture is kept as it was offered";
        EXPECT_EQ(thumbnail.size(), c.thumbnail);
        if (c.colour.isValid() && !thumbnail.isNull()) {
            const QColor shown = thumbnail.pixelColor(thumbnail.width() - 1, 2);
            // The photo's grain, averaged down, leaves a little.
            EXPECT_NEAR(shown.red(), c.colour.red(), 24);
            EXPECT_NEAR(shown.green(), c.colour.green(), 24);
            EXPECT_NEAR(shown.blue(), c.colour.blue(), 24);
        }
    }

    // Pasted back, the photo is the same JPEG, encoded by nobody.
    const ClipboardItem photoEntry = manager->items()[2];
    manager->copyToPasteboard(photoEntry);
    QProcess paste;
    paste.start(QStringLiteral("xclip"),
                {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-t"),
                 QStringLiteral("image/jpeg")});
    ASSERT_TRUE(X11Session::waitUntil([&] { return paste.state() == QProcess::NotRunning; }));
    EXPECT_TRUE(paste.readAllStandardOutput() == *photoEntry.imageData);
    QGuiApplication::clipboard()->clear();
}

// A huge copy reaches the history as its first characters, cut between whole ones, and the history
// goes on recording copies after it.
TEST_F(ClipboardX11Test, HugeCopiedTextBecomesItsFirstCharacters)
{
    // Every emoji is a surrogate pair; after the leading letter, the bound falls inside one.
    QString text = QStringLiteral("a");
    const QString emoji = QStringLiteral("😀");
    text.reserve(24 << 20);
    while (text.size() < (24 << 20))
        text += emoji;
    const QString file = writeFile(QStringLiteral("huge.txt"), text.toUtf8());
    // What an earlier test of this program left on the clipboard may already be an entry.
    const qsizetype before = manager->items().size();
    ASSERT_TRUE(copyFromOtherProgram({QStringLiteral("--type"), QStringLiteral("text/plain"), file}));
    poll();
    ASSERT_EQ(manager->items().size(), before + 1);
    const QString kept = manager->items()[0].content.value_or(QString());
    ASSERT_EQ(kept.size(), ClipboardManager::kMaxTextLength - 1);
    EXPECT_TRUE(kept == text.left(ClipboardManager::kMaxTextLength - 1));

    advanceMs(ClipboardManager::kSecondLookDelayMs);
    ASSERT_TRUE(copyFromOtherProgram({QStringLiteral("--text"), QStringLiteral("after the huge one")}));
    poll();
    ASSERT_EQ(manager->items().size(), before + 2);
    EXPECT_EQ(manager->items()[0].content, QStringLiteral("after the huge one"));
}

// Starts a Tk program and waits until it says it owns the clipboard.
bool startTk(QProcess& tk, const char* script, const QStringList& arguments = {})
{
    tk.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    tk.start(QStringLiteral("wish"), QStringList{QString::fromUtf8(script)} + arguments);
    return X11Session::waitUntil([&] { return tk.canReadLine() || tk.state() == QProcess::NotRunning; })
           && tk.readLine().trimmed() == "owning";
}

void stopTk(QProcess& tk)
{
    tk.closeWriteChannel();
    tessarine::testing::endProgram(tk);
}

bool activate(X11Session& session, const QString& title)
{
    return session.xdotool({QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--name"), title,
                            QStringLiteral("windowactivate"), QStringLiteral("--sync")});
}

// A chord as a person makes it: the modifier stays down while the key is pressed, and the key is
// pressed once the watch hears keys (xdotool's own chords are faster than any hand).
bool chord(X11Session& session, const platform::SystemPasteboard& board, const QString& modifier, const QString& key)
{
    const auto* watch = board.findChild<platform::RawInputWatch*>();
    if (!watch || !session.xdotool({QStringLiteral("keydown"), modifier}))
        return false;
    const bool heard = X11Session::waitUntil([&] { return watch->hearsKeys(); });
    const bool pressed = key.isEmpty() || session.xdotool({QStringLiteral("key"), key});
    const bool released = session.xdotool({QStringLiteral("keyup"), modifier});
    // With Control, the watch has read the chord's end once it no longer hears keys.
    return heard && pressed && released
           && (modifier != QLatin1String("ctrl") || X11Session::waitUntil([&] { return !watch->hearsKeys(); }));
}

// gitk and git gui keep the clipboard and change what it holds on each copy. A copy made there with
// the keyboard reaches the history within 2 s, with the program's timers, not a fake clock.
TEST(ClipboardKeptByItsOwnerTest, CopyInsideTkProgramAppearsWithinTwoSeconds)
{
    X11Session* session = X11Session::current();
    if (!session || QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X server (run under tests/support/run-x11)";
    platform::SystemPasteboard board;
    ASSERT_TRUE(board.watchCopyGestures());
    platform::FakeClock clock;
    ClipboardManager manager(board, clock, platform::scheduleOnTimer);

    QProcess tk;
    tk.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    tk.start(QStringLiteral("wish"), {QStringLiteral(TESSARINE_KEEPS_CLIPBOARD_SCRIPT)});
    ASSERT_TRUE(X11Session::waitUntil([&] { return tk.canReadLine() || tk.state() == QProcess::NotRunning; }));
    ASSERT_EQ(tk.readLine().trimmed(), "owning");
    const auto newest = [&manager] {
        return manager.items().isEmpty() ? QString() : manager.items()[0].content.value_or(QString());
    };
    ASSERT_TRUE(X11Session::waitUntil([&] { return newest() == QStringLiteral("kept copy 1"); }))
        << newest().toStdString();

    ASSERT_TRUE(session->xdotool({QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--name"),
                                  QStringLiteral("keeps-clipboard"), QStringLiteral("windowactivate"),
                                  QStringLiteral("--sync")}));
    for (int copy = 2; copy <= 3; ++copy) {
        // Real key events through XTest, as a keyboard makes them.
        ASSERT_TRUE(chord(*session, board, QStringLiteral("ctrl"), QStringLiteral("c")));
        const QString expected = QStringLiteral("kept copy %1").arg(copy);
        QElapsedTimer elapsed;
        elapsed.start();
        EXPECT_TRUE(X11Session::waitUntil([&] { return newest() == expected; }))
            << "after " << elapsed.elapsed() << " ms the newest entry is " << newest().toStdString();
    }
    const auto kept = std::count_if(manager.items().begin(), manager.items().end(), [](const ClipboardItem& item) {
        return item.content.value_or(QString()).startsWith(QStringLiteral("kept copy"));
    });
    EXPECT_EQ(kept, 3);

    tk.closeWriteChannel();
    tessarine::testing::endProgram(tk);
}

// Emoji copied in a Tk program arrive as CESU-8 (each surrogate half in three bytes): the history shows
// the emoji, and pasting the entry back gives it as UTF-8 to every other program.
TEST(ClipboardKeptByItsOwnerTest, EmojiCopiedInATkProgramAreEmojiInTheHistoryAndWhenPastedBack)
{
    X11Session* session = X11Session::current();
    if (!session || QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X server (run under tests/support/run-x11)";
    platform::SystemPasteboard board;
    platform::FakeClock clock;
    ClipboardManager manager(board, clock, platform::scheduleOnTimer);

    const QString copied = QStringLiteral("grinning \U0001F600 and a flag \U0001F1EB\U0001F1F7 done");
    QProcess tk;
    tk.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    tk.start(QStringLiteral("wish"), {QStringLiteral(TESSARINE_COPIES_TEXT_SCRIPT), copied});
    ASSERT_TRUE(X11Session::waitUntil([&] { return tk.canReadLine() || tk.state() == QProcess::NotRunning; }));
    ASSERT_EQ(tk.readLine().trimmed(), "owning");
    const auto newest = [&manager] {
        return manager.items().isEmpty() ? QString() : manager.items()[0].content.value_or(QString());
    };
    ASSERT_TRUE(X11Session::waitUntil([&] { return !newest().isEmpty(); }));
    EXPECT_EQ(newest(), copied);
    EXPECT_FALSE(newest().contains(QChar::ReplacementCharacter));

    manager.copyToPasteboard(manager.items().first());
    tk.closeWriteChannel();
    QProcess paste;
    paste.start(QStringLiteral("xclip"),
                {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-t"),
                 QStringLiteral("UTF8_STRING")});
    ASSERT_TRUE(X11Session::waitUntil([&] { return paste.state() == QProcess::NotRunning; }));
    EXPECT_EQ(paste.readAllStandardOutput(), copied.toUtf8());
    tessarine::testing::endProgram(tk);
}

// Chords with Control that copy nothing (a word jump, Select All, Save, Control alone) read nothing
// from a program that keeps a large text on the clipboard; a copy chord still looks.
TEST(ClipboardKeptByItsOwnerTest, ControlChordsThatCopyNothingReadNothingFromTheOwner)
{
    X11Session* session = X11Session::current();
    if (!session || QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X server (run under tests/support/run-x11)";
    platform::SystemPasteboard board;
    ASSERT_TRUE(board.watchCopyGestures());
    platform::FakeClock clock;
    ClipboardManager manager(board, clock, platform::scheduleOnTimer);

    QProcess tk;
    ASSERT_TRUE(startTk(tk, TESSARINE_COUNTS_READS_SCRIPT));
    int served = 0;
    const auto readsServed = [&] {
        while (tk.canReadLine()) {
            const QByteArray line = tk.readLine().trimmed();
            if (line.startsWith("served "))
                served = line.mid(7).toInt();
        }
        return served;
    };
    // The new owner is read once.
    ASSERT_TRUE(X11Session::waitUntil([&] { return !manager.items().isEmpty() && readsServed() > 0; }));
    ASSERT_TRUE(activate(*session, QStringLiteral("counts-reads")));
    QTest::qWait(ClipboardManager::kGestureLastLookMs + 500);
    const int before = readsServed();

    for (const char* key : {"Left", "a", "s", "", "shift+Right"})
        ASSERT_TRUE(chord(*session, board, QStringLiteral("ctrl"), QString::fromLatin1(key))) << key;
    // Past the last look a gesture would bring.
    QTest::qWait(ClipboardManager::kGestureLastLookMs + 500);
    EXPECT_EQ(readsServed(), before) << "chords that copy nothing read the clipboard";

    // The watch is awake: a copy chord, though this program binds none, looks again, once: the text
    // (99 KB) is too long to read at both looks.
    ASSERT_TRUE(chord(*session, board, QStringLiteral("ctrl"), QStringLiteral("c")));
    EXPECT_TRUE(X11Session::waitUntil([&] { return readsServed() > before; }));
    QTest::qWait(ClipboardManager::kGestureLastLookMs + 500);
    // Tk asks its handler for the start of a text twice when it sends it in pieces: one read, two serves.
    EXPECT_LE(readsServed(), before + 2) << "a copy chord read a long text more than once";
    stopTk(tk);
}

// Runs the event loop for `ms` without waking it on a timer of its own: only what the program hears
// wakes it, so its wake-ups can be counted.
void runEventLoopFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Plain clicks in a terminal, two a second, while another program keeps 900 KB of text on the
// clipboard: a click there can copy nothing without the clipboard changing hands, so nothing is read
// from the owner, and the program wakes only to hear the clicks, on the threads that read the X
// server: the main thread is not woken at all. The same for Control-C there (the terminal interrupts
// its program), weighed on the watch's reading thread alone. The window system follows the active
// window meanwhile, with a listener that reads the stacking order at each restack, as the strip does
// while a window of the program in front covers a screen: the window manager raising the clicked
// window, already on top, is no restack. Qt's own connection
// is told of the keyboard's modifiers only, as in the program. Clicks in the owner's own window read
// nothing either.
TEST(ClipboardKeptByItsOwnerTest, ClicksAndChordsInAnotherProgramReadNothingFromAnOwnerKeepingALargeText)
{
    X11Session* session = X11Session::current();
    if (!session || QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X server (run under tests/support/run-x11)";
    ASSERT_TRUE(platform::X11Connection::forApplication()->limitKeyboardStateNotices());
    platform::SystemPasteboard board;
    ASSERT_TRUE(board.watchCopyGestures());
    const auto* watch = board.findChild<platform::RawInputWatch*>();
    ASSERT_NE(watch, nullptr);
    platform::FakeClock clock;
    ClipboardManager manager(board, clock, platform::scheduleOnTimer);
    platform::X11WindowSystem windows(session->display());
    ASSERT_TRUE(windows.isAvailable());
    int restacks = 0;
    QObject::connect(&windows, &platform::X11WindowSystem::stackingOrderChanged, &windows, [&] {
        ++restacks;
        windows.stackingOrder();
    });

    QProcess tk;
    // 27,300 times 33 bytes: 900 KB.
    ASSERT_TRUE(startTk(tk, TESSARINE_COUNTS_READS_SCRIPT, {QStringLiteral("27300")}));
    int served = 0;
    const auto readsServed = [&] {
        while (tk.canReadLine()) {
            const QByteArray line = tk.readLine().trimmed();
            if (line.startsWith("served "))
                served = line.mid(7).toInt();
        }
        return served;
    };
    ASSERT_TRUE(X11Session::waitUntil([&] { return !manager.items().isEmpty() && readsServed() > 0; }));
    EXPECT_EQ(manager.items()[0].content.value_or(QString()).size(), 27300 * 33);

    tessarine::testing::PlainWindow terminal(*session, QRect(600, 350, 400, 300), QStringLiteral("terminal"));
    ASSERT_TRUE(terminal.activate());
    ASSERT_TRUE(session->xdotool({QStringLiteral("mousemove"), QStringLiteral("800"), QStringLiteral("500")}));
    QTest::qWait(ClipboardManager::kGestureLastLookMs + 500);
    // Real input, two a second, with the event loop running meanwhile and past the last look a
    // gesture could bring.
    const auto xdotoolRepeating = [&](const QStringList& arguments) {
        QProcess xdotool;
        xdotool.setProcessEnvironment(session->environment());
        xdotool.start(QStringLiteral("xdotool"), arguments);
        QEventLoop loop;
        QObject::connect(&xdotool, &QProcess::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        loop.exec();
        runEventLoopFor(ClipboardManager::kGestureLastLookMs + 500);
        return xdotool.state() == QProcess::NotRunning && xdotool.exitCode() == 0;
    };
    const auto clicks = [&](int count) {
        return xdotoolRepeating({QStringLiteral("click"), QStringLiteral("--repeat"), QString::number(count),
                                 QStringLiteral("--delay"), QStringLiteral("500"), QStringLiteral("1")});
    };

    int before = readsServed();
    const int restacksBefore = restacks;
    // Only the threads' own wake-ups are counted: a loaded machine adds switches of its own.
    const qint64 wakesBefore = tessarine::testing::threadWakeUps(true);
    const platform::RawInputWatch::Counts heardBefore = watch->counts();
    ASSERT_TRUE(clicks(10));
    const qint64 woken = tessarine::testing::threadWakeUps(true) - wakesBefore;
    const platform::RawInputWatch::Counts heard = watch->counts();
    EXPECT_EQ(readsServed() - before, 0) << "plain clicks in another program read the clipboard";
    EXPECT_EQ(heard.clicks - heardBefore.clicks, 10);
    // A press each, and its release only when it came before the press was weighed.
    EXPECT_GE(heard.inputEvents - heardBefore.inputEvents, 10);
    EXPECT_LE(heard.inputEvents - heardBefore.inputEvents, 20) << "a click came to the watch twice";
    EXPECT_LE(heard.questions - heardBefore.questions, 10) << "a click was asked about more than once";
    EXPECT_EQ(heard.mainThreadBatches, heardBefore.mainThreadBatches) << "plain clicks woke the main thread";
    EXPECT_EQ(restacks, restacksBefore) << "clicks in the window on top were told as restacks";
    // Each click wakes the program a few times (the press and one question to the X server on the
    // watch's reading thread, the release seldom; the window manager's rewrite of the stacking list and one question about
    // it on the window system's; Qt's threads no more, as Qt no longer hears that rewrite); reading
    // the text twice a click, as it was, woke it thousands of times, and reading every window again at
    // each rewrite some twenty times a click.
    EXPECT_LT(woken, 150) << "ten clicks woke the program's threads " << woken << " times";

    // Control and C pressed together, as a shortcut program or xdotool does, ten times, two a second.
    const qint64 chordWakesBefore = tessarine::testing::threadWakeUps(true);
    const platform::RawInputWatch::Counts chordsBefore = watch->counts();
    ASSERT_TRUE(xdotoolRepeating({QStringLiteral("key"), QStringLiteral("--repeat"), QStringLiteral("10"),
                                  QStringLiteral("--repeat-delay"), QStringLiteral("500"), QStringLiteral("ctrl+c")}));
    const qint64 chordWakes = tessarine::testing::threadWakeUps(true) - chordWakesBefore;
    const platform::RawInputWatch::Counts chorded = watch->counts();
    EXPECT_EQ(readsServed() - before, 0) << "Control-C in another program read the clipboard";
    EXPECT_EQ(chorded.mainThreadBatches, chordsBefore.mainThreadBatches)
        << "Control-C in another program woke the main thread";
    EXPECT_LE(chorded.questions - chordsBefore.questions, 10) << "a chord was asked about more than once";
    // Each chord wakes the watch's reading thread three or four times (Control down, the one question
    // asked with the keys already down, Control up, and C when it comes after the question); Qt's
    // threads, told of the modifier as in any Qt program, twice more each where Qt does not read held
    // modifiers from its events. Weighed on the main thread, as it was, a chord woke the program some
    // twenty times.
    EXPECT_LT(chordWakes, 160) << "ten chords woke the program's threads " << chordWakes << " times";

    // Clicked in its own window, the active one, as a hand clicks (the button let go once the watch has
    // weighed the press): the owner serves nothing; the first click is heard as its press alone, with
    // one question, and those after it where the pointer still is not at all; a release there picks
    // no menu's item unless the pointer moved first.
    ASSERT_TRUE(activate(*session, QStringLiteral("counts-reads")));
    ASSERT_TRUE(session->xdotool({QStringLiteral("mousemove"), QStringLiteral("320"), QStringLiteral("240")}));
    const platform::RawInputWatch::Counts ownBefore = watch->counts();
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(session->xdotool({QStringLiteral("mousedown"), QStringLiteral("1")}));
        if (i == 0) {
            ASSERT_TRUE(X11Session::waitUntil([&] {
                const platform::RawInputWatch::Counts now = watch->counts();
                return now.clicks == ownBefore.clicks + 1 && now.inputEvents > ownBefore.inputEvents
                       && !watch->hearsClicks();
            }));
        }
        ASSERT_TRUE(session->xdotool({QStringLiteral("mouseup"), QStringLiteral("1")}));
    }
    runEventLoopFor(ClipboardManager::kGestureLastLookMs + 500);
    const platform::RawInputWatch::Counts own = watch->counts();
    EXPECT_EQ(readsServed() - before, 0) << "clicks in the owner's text read the clipboard";
    EXPECT_EQ(own.clicks - ownBefore.clicks, 1);
    EXPECT_EQ(own.questions - ownBefore.questions, 1);
    EXPECT_EQ(own.inputEvents - ownBefore.inputEvents, 1) << "a click where the last one landed was heard";
    EXPECT_EQ(own.mainThreadBatches, ownBefore.mainThreadBatches) << "clicks in the owner's text woke the main thread";

    stopTk(tk);
}

// A copy clicked in the context menu of a program that keeps the clipboard reaches the history.
TEST(ClipboardKeptByItsOwnerTest, CopyClickedInTheOwnersMenuAppears)
{
    X11Session* session = X11Session::current();
    if (!session || QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X server (run under tests/support/run-x11)";
    platform::SystemPasteboard board;
    ASSERT_TRUE(board.watchCopyGestures());
    platform::FakeClock clock;
    ClipboardManager manager(board, clock, platform::scheduleOnTimer);
    const auto newest = [&manager] {
        return manager.items().isEmpty() ? QString() : manager.items()[0].content.value_or(QString());
    };

    QProcess tk;
    ASSERT_TRUE(startTk(tk, TESSARINE_MENU_COPY_SCRIPT));
    ASSERT_TRUE(X11Session::waitUntil([&] { return newest() == QStringLiteral("menu copy 1"); }))
        << newest().toStdString();
    ASSERT_TRUE(activate(*session, QStringLiteral("menu-copy")));
    for (int copy = 2; copy <= 3; ++copy) {
        tk.write("post 700 420\n");
        QByteArray posted;
        ASSERT_TRUE(X11Session::waitUntil([&] {
            while (tk.canReadLine() && !posted.startsWith("posted"))
                posted = tk.readLine().trimmed();
            return posted.startsWith("posted");
        }));
        const QList<QByteArray> place = posted.split(' ');
        ASSERT_EQ(place.size(), 3);
        // Pressed as a hand presses, the button held until the watch has looked where it went down
        // (xdotool's own clicks are over before a menu that closes on the release can be seen).
        const auto* watch = board.findChild<platform::RawInputWatch*>();
        ASSERT_NE(watch, nullptr);
        const int asked = watch->counts().questions;
        ASSERT_TRUE(
            session->xdotool({QStringLiteral("mousemove"), QString::fromLatin1(place[1]), QString::fromLatin1(place[2]),
                              QStringLiteral("mousedown"), QStringLiteral("1")}));
        ASSERT_TRUE(X11Session::waitUntil([&] { return watch->counts().questions > asked; }));
        ASSERT_TRUE(session->xdotool({QStringLiteral("mouseup"), QStringLiteral("1")}));
        const QString expected = QStringLiteral("menu copy %1").arg(copy);
        EXPECT_TRUE(X11Session::waitUntil([&] { return newest() == expected; }))
            << "the newest entry is " << newest().toStdString();
    }
    stopTk(tk);
}

// A copy picked from a Tk program's own menu with the keyboard alone (Alt+E, an arrow, Return) reaches
// the history as a copy made with a chord does, without waiting for a click.
TEST(ClipboardKeptByItsOwnerTest, CopyPickedFromTheMenuWithTheKeyboardAppears)
{
    X11Session* session = X11Session::current();
    if (!session || QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X server (run under tests/support/run-x11)";
    platform::SystemPasteboard board;
    ASSERT_TRUE(board.watchCopyGestures());
    platform::FakeClock clock;
    ClipboardManager manager(board, clock, platform::scheduleOnTimer);
    const auto newest = [&manager] {
        return manager.items().isEmpty() ? QString() : manager.items()[0].content.value_or(QString());
    };

    QProcess tk;
    ASSERT_TRUE(startTk(tk, TESSARINE_MENU_COPY_SCRIPT));
    ASSERT_TRUE(X11Session::waitUntil([&] { return newest() == QStringLiteral("menu copy 1"); }))
        << newest().toStdString();
    ASSERT_TRUE(activate(*session, QStringLiteral("menu-copy")));
    for (int copy = 2; copy <= 3; ++copy) {
        ASSERT_TRUE(chord(*session, board, QStringLiteral("alt"), QStringLiteral("e")));
        ASSERT_TRUE(session->xdotool({QStringLiteral("key"), QStringLiteral("Down")}));
        ASSERT_TRUE(session->xdotool({QStringLiteral("key"), QStringLiteral("Return")}));
        const QString expected = QStringLiteral("menu copy %1").arg(copy);
        EXPECT_TRUE(X11Session::waitUntil([&] { return newest() == expected; }))
            << "the newest entry is " << newest().toStdString();
    }
    stopTk(tk);
}

} // namespace
} // namespace tessarine::widgets::desk
