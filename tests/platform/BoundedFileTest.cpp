/*
 * Checks two helpers that keep slow or hostile input away from the main thread's work. The file
 * functions take a path and a byte limit and give contents, a size or an open file, or else an
 * error that says why not. They must turn away FIFOs, devices and folders without waiting on them.
 * The WorkerPool tests follow a job from a pool thread back to the thread that asked, and check
 * that its result is dropped if the context object has gone.
 */
#include "platform/files/BoundedFile.h"
#include "platform/work/WorkerPool.h"
#include "support/WaitUntil.h"

#include <QCoreApplication>
#include <QFile>
#include <QObject>
#include <QTemporaryDir>
#include <QTest>
#include <QSemaphore>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using tessarine::platform::checkRegularFile;
using tessarine::platform::FileReadError;
using tessarine::platform::readRegularFile;

namespace {

// Uses EXPECT because ASSERT needs a function that returns void. The file is closed on return, so
// the caller finds the bytes on disk.
QString write(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

} // namespace

TEST(BoundedFile, ReadsARegularFileWithinItsLimit)
{
    QTemporaryDir dir;
    const QString path = write(dir, QStringLiteral("a.json"), "{\"x\":1}");
    // The body is 7 bytes long and the limit is inclusive: 7 passes and 6 is too large.
    EXPECT_EQ(readRegularFile(path, 7).value(), QByteArray("{\"x\":1}"));
    EXPECT_EQ(checkRegularFile(path, 7).value(), 7);
    EXPECT_EQ(readRegularFile(path, 6).error(), FileReadError::TooLarge);
    EXPECT_EQ(checkRegularFile(path, 6).error(), FileReadError::TooLarge);
    // An empty file is a valid result, not an error, even with a limit of 0.
    EXPECT_EQ(readRegularFile(write(dir, QStringLiteral("empty"), {}), 0).value(), QByteArray());
    // Opened for a reader that reads as it goes: the size it had, the file at its start.
    QFile opened;
    EXPECT_EQ(tessarine::platform::openRegularFile(path, 7, opened).value(), 7);
    EXPECT_EQ(opened.readAll(), QByteArray("{\"x\":1}"));
    QFile tooLarge;
    EXPECT_EQ(tessarine::platform::openRegularFile(path, 6, tooLarge).error(), FileReadError::TooLarge);
    // After an error the caller's QFile is left closed, so there is nothing to clean up.
    EXPECT_FALSE(tooLarge.isOpen());
}

TEST(BoundedFile, RefusesWhatIsNotARegularFileWithoutBlocking)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("preview.png"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString zeroLink = dir.filePath(QStringLiteral("preferences.json"));
    // /dev/zero reports size 0 but never ends, so a size check alone would let it through. The
    // link shows that the type is judged at the target.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zeroLink));

    // A FIFO with no writer would block a plain open for good; the test would hang, not fail.
    for (const QString& path : {fifo, zeroLink, dir.path()}) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_EQ(readRegularFile(path, 1 << 20).error(), FileReadError::NotRegularFile);
        EXPECT_EQ(checkRegularFile(path, 1 << 20).error(), FileReadError::NotRegularFile);
        QFile opened;
        EXPECT_EQ(tessarine::platform::openRegularFile(path, 1 << 20, opened).error(), FileReadError::NotRegularFile);
        EXPECT_FALSE(opened.isOpen());
    }
    EXPECT_EQ(readRegularFile(dir.filePath(QStringLiteral("absent")), 10).error(), FileReadError::Missing);
    // A missing parent folder counts as Missing too, just like a missing file.
    EXPECT_EQ(readRegularFile(dir.filePath(QStringLiteral("absent/below")), 10).error(), FileReadError::Missing);
}

// Another program's FIFO is left alone: its writer, waiting in its open for a reader, keeps waiting.
TEST(BoundedFile, RefusesAFifoWithoutOpeningIt)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("icon.svg"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Atomic because the writer thread sets it while the test thread reads it.
    std::atomic<bool> writerLetGo = false;
    std::thread writer([&] {
        // Without O_NONBLOCK this open waits until some reader opens the FIFO, so its return
        // reveals that somebody did.
        const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_CLOEXEC);
        writerLetGo = true;
        if (fd >= 0)
            ::close(fd);
    });

    // Read again and again while the writer comes to wait in its open.
    tessarine::testing::waitUntil(
        [&] {
            EXPECT_EQ(readRegularFile(fifo, 1 << 20).error(), FileReadError::NotRegularFile);
            QFile opened;
            EXPECT_EQ(tessarine::platform::openRegularFile(fifo, 1 << 20, opened).error(),
                      FileReadError::NotRegularFile);
            // Expected to stay false, so the wait runs to its limit of 300 and its result is not
            // checked; the flag is tested afterwards.
            return writerLetGo.load();
        },
        300);
    EXPECT_FALSE(writerLetGo) << "a refused FIFO was opened, which let its writer go";

    // Let the writer go for the end of the test.
    const int reader = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    // The read end stays open until the writer is through. Closed sooner, it could leave a late
    // writer waiting for good, and join() with it.
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return writerLetGo.load(); }));
    ::close(reader);
    writer.join();
}

TEST(WorkerPool, RunsOffTheMainThreadAndDeliversOnIt)
{
    auto context = std::make_unique<QObject>();
    Qt::HANDLE workThread = nullptr;
    Qt::HANDLE doneThread = nullptr;
    int delivered = 0;
    tessarine::platform::runInBackground(
        context.get(),
        [&workThread] {
            workThread = QThread::currentThreadId();
            return 41;
        },
        [&](int value) {
            doneThread = QThread::currentThreadId();
            delivered = value + 1;
        });
    // The result arrives through this thread's event loop, so the test has to keep the loop
    // turning while it waits.
    EXPECT_TRUE(tessarine::testing::waitUntil([&] { return delivered != 0; }));
    // 41 from the job plus 1 added on delivery: the value passed through both steps.
    EXPECT_EQ(delivered, 42);
    EXPECT_NE(workThread, QThread::currentThreadId());
    EXPECT_EQ(doneThread, QThread::currentThreadId());
    EXPECT_NE(&tessarine::platform::workerPool(), QThreadPool::globalInstance());
}

TEST(WorkerPool, DeliversNothingOnceTheContextIsGone)
{
    auto context = std::make_unique<QObject>();
    bool delivered = false;
    // Holds the job on its pool thread until the context is destroyed. Without it the job might
    // finish first and the test would prove nothing.
    QSemaphore release;
    tessarine::platform::runInBackground(
        context.get(), [&] { release.acquire(); }, [&] { delivered = true; });
    context.reset();
    release.release();
    // Once the pool is idle the delivery has been posted; one turn of the loop would run it.
    ASSERT_TRUE(tessarine::platform::workerPool().waitForDone(5000));
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_FALSE(delivered);
}
