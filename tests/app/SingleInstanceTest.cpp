#include "platform/instance/SingleInstance.h"

#include "support/TempHome.h"
#include "support/WaitUntil.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSysInfo>
#include <QThread>
#include <QFile>
#include <QSignalSpy>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <ctime>
#include <functional>

#include <cstring>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <utime.h>

using tessarine::platform::SingleInstance;
using Role = SingleInstance::Role;

namespace {

class SingleInstanceTest : public ::testing::Test {
protected:
    tessarine::testing::TempHome home;
    QString folder() const { return home.runtimeDir() + QStringLiteral("/guard"); }

    // The primary answers from its event loop, so a blocking send in the same process runs on a thread
    // of its own while this one keeps the loop turning.
    static bool send(const SingleInstance& from, const QByteArray& message)
    {
        bool delivered = false;
        std::unique_ptr<QThread> thread(QThread::create([&] { delivered = from.sendMessage(message); }));
        thread->start();
        while (!thread->isFinished())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        thread->wait();
        return delivered;
    }
};

TEST_F(SingleInstanceTest, SecondGuardIsSecondaryUntilTheFirstGoes)
{
    auto first = std::make_unique<SingleInstance>(folder());
    ASSERT_EQ(first->acquire(), Role::Primary);
    SingleInstance second(folder());
    EXPECT_EQ(second.acquire(), Role::Secondary);

    first.reset();
    SingleInstance third(folder());
    EXPECT_EQ(third.acquire(), Role::Primary);
    EXPECT_EQ(QFileInfo(folder()).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::ExeOther), 0);
}

// A lock held by a live process stays held however old its file is.
TEST_F(SingleInstanceTest, OldLockOfALiveProcessStillHolds)
{
    SingleInstance first(folder());
    ASSERT_EQ(first.acquire(), Role::Primary);
    const QByteArray lockPath = QFile::encodeName(folder() + QStringLiteral("/tessarine.lock"));
    const time_t hourAgo = ::time(nullptr) - 3600;
    struct utimbuf times {
        hourAgo, hourAgo
    };
    ASSERT_EQ(::utime(lockPath.constData(), &times), 0);

    SingleInstance second(folder());
    EXPECT_EQ(second.acquire(), Role::Secondary);
}

TEST_F(SingleInstanceTest, LockOfADeadProcessIsTakenOver)
{
    QDir().mkpath(folder());
    QFile::setPermissions(folder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // QLockFile's own format: pid, application name, host name. No process runs with this pid.
    QFile lock(folder() + QStringLiteral("/tessarine.lock"));
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
    lock.write("2147483000\ntessarine\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    lock.close();
    // And a socket file left behind by it.
    QFile stale(folder() + QStringLiteral("/tessarine.socket"));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();

    SingleInstance guard(folder());
    ASSERT_EQ(guard.acquire(), Role::Primary);
    QSignalSpy received(&guard, &SingleInstance::messageReceived);
    SingleInstance second(folder());
    ASSERT_EQ(second.acquire(), Role::Secondary);
    EXPECT_TRUE(send(second, "toggle-palette"));
    EXPECT_EQ(received.count(), 1);
}

TEST_F(SingleInstanceTest, MessagesReachThePrimary)
{
    SingleInstance primary(folder());
    ASSERT_EQ(primary.acquire(), Role::Primary);
    QSignalSpy received(&primary, &SingleInstance::messageReceived);

    SingleInstance secondary(folder());
    ASSERT_EQ(secondary.acquire(), Role::Secondary);
    EXPECT_TRUE(send(secondary, "toggle-palette"));
    ASSERT_EQ(received.count(), 1);
    EXPECT_EQ(received.at(0).at(0).toByteArray(), QByteArray("toggle-palette"));

    // Refused before anything is sent: a line break would split one request into two.
    EXPECT_FALSE(send(secondary, "toggle-palette\nquit"));
    EXPECT_FALSE(send(secondary, QByteArray(SingleInstance::kMaxMessageBytes + 1, 'x')));
    EXPECT_EQ(received.count(), 1);
}

// Whoever reaches the socket, the primary reads no more than one message's worth from it: a line that
// runs past the limit, or never ends, costs the connection, and the next caller is heard as usual.
TEST_F(SingleInstanceTest, OverlongOrUnfinishedLinesAreDropped)
{
    SingleInstance primary(folder());
    ASSERT_EQ(primary.acquire(), Role::Primary);
    QSignalSpy received(&primary, &SingleInstance::messageReceived);

    const auto connectRaw = [&] {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray path = QFile::encodeName(primary.socketPath());
        std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
        EXPECT_EQ(::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        return fd;
    };
    // True once the primary has closed its end.
    const auto closedByPrimary = [](int fd) {
        char byte = 0;
        return ::recv(fd, &byte, 1, MSG_DONTWAIT) == 0;
    };

    const int flood = connectRaw();
    const QByteArray tooLong(SingleInstance::kMaxMessageBytes + 512, 'x');
    qsizetype sent = 0;
    EXPECT_TRUE(tessarine::testing::waitUntil([&] {
        if (sent < tooLong.size()) {
            const ssize_t wrote =
                ::send(flood, tooLong.constData() + sent, size_t(tooLong.size() - sent), MSG_DONTWAIT | MSG_NOSIGNAL);
            sent += std::max<ssize_t>(wrote, 0);
        }
        return closedByPrimary(flood);
    }));
    ::close(flood);

    const int silent = connectRaw();
    ASSERT_EQ(::send(silent, "toggle", 6, MSG_NOSIGNAL), 6);
    QElapsedTimer waited;
    waited.start();
    EXPECT_TRUE(tessarine::testing::waitUntil([&] { return closedByPrimary(silent); }));
    EXPECT_GE(waited.elapsed(), 1500);
    ::close(silent);
    EXPECT_EQ(received.count(), 0);

    SingleInstance secondary(folder());
    ASSERT_EQ(secondary.acquire(), Role::Secondary);
    EXPECT_TRUE(send(secondary, "open-settings"));
    ASSERT_EQ(received.count(), 1);
    EXPECT_EQ(received.at(0).at(0).toByteArray(), QByteArray("open-settings"));
}

TEST_F(SingleInstanceTest, RuntimeFolderIsPrivateToTheUser)
{
    const QString expected = home.runtimeDir() + QStringLiteral("/vantorel.Tessarine");
    EXPECT_EQ(SingleInstance::runtimeFolder(), expected);
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(expected).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

// A folder others can enter or a link placed where the folder belongs must not hold the lock and the
// socket: another user could answer for the program there.
TEST_F(SingleInstanceTest, UnsafeRuntimeFoldersAreRefused)
{
    const QString target = home.runtimeDir() + QStringLiteral("/vantorel.Tessarine");
    const QString elsewhere = home.file(QStringLiteral("elsewhere/x"));
    QDir().mkpath(QFileInfo(elsewhere).path());

    struct Case {
        const char* name;
        std::function<void()> prepare;
    } cases[] = {
        {"open to others",
         [&] {
             QDir().mkpath(target);
             ::chmod(QFile::encodeName(target).constData(), 0777);
         }},
        {"symbolic link", [&] { QFile::link(QFileInfo(elsewhere).path(), target); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(target);
        QDir(target).removeRecursively();
        c.prepare();
        const QString folder = SingleInstance::runtimeFolder();
        EXPECT_NE(folder, target);
        EXPECT_FALSE(folder.startsWith(home.runtimeDir()));
    }
}

// A start without XDG_RUNTIME_DIR (`sudo -u`, an ssh login) takes the folder the login manager keeps
// for the user's sessions, where a desktop session's variable points, so it meets the desktop's
// program; without that folder, a private one under the temporary folder.
TEST_F(SingleInstanceTest, AStartWithoutARuntimeVariableMeetsTheDesktopsGuard)
{
    const QString root = home.file(QStringLiteral("run-user"));
    const QString sessions = root + u'/' + QString::number(::getuid());
    QDir().mkpath(sessions);
    ::chmod(QFile::encodeName(sessions).constData(), 0700);
    const QString tmp = home.file(QStringLiteral("tmp"));
    QDir().mkpath(tmp);
    tessarine::testing::EnvGuard temporary("TMPDIR", tmp.toUtf8());

    QString desktops;
    {
        tessarine::testing::EnvGuard session("XDG_RUNTIME_DIR", sessions.toUtf8());
        desktops = SingleInstance::runtimeFolder(root);
    }
    EXPECT_EQ(desktops, sessions + QStringLiteral("/vantorel.Tessarine"));
    tessarine::testing::EnvGuard unset("XDG_RUNTIME_DIR");
    EXPECT_EQ(SingleInstance::runtimeFolder(root), desktops);
    EXPECT_EQ(SingleInstance::runtimeFolder(home.file(QStringLiteral("no-sessions"))),
              tmp + QStringLiteral("/tessarine-") + QString::number(::getuid()));
}

// Two sessions whose guards do not meet (a runtime folder each) still share the user's settings: the
// later start does not run beside the earlier one, and runs once the earlier one has gone.
TEST_F(SingleInstanceTest, TwoSessionsOnOneSettingsFolderNeverBothRun)
{
    const QString settingsLock = home.configHome() + QStringLiteral("/vantorel.Tessarine/running.lock");
    const QString desktop = home.runtimeDir() + QStringLiteral("/desktop");
    const QString remote = home.runtimeDir() + QStringLiteral("/remote");
    auto first = std::make_unique<SingleInstance>(desktop);
    first->setSettingsLock(settingsLock);
    ASSERT_EQ(first->acquire(), Role::Primary);

    SingleInstance second(remote);
    second.setSettingsLock(settingsLock);
    EXPECT_EQ(second.acquire(), Role::Elsewhere);
    // It let go of its own folder's lock: that folder holds no program.
    EXPECT_EQ(std::make_unique<SingleInstance>(remote)->acquire(), Role::Primary);

    first.reset();
    SingleInstance later(remote);
    later.setSettingsLock(settingsLock);
    EXPECT_EQ(later.acquire(), Role::Primary);
}

TEST_F(SingleInstanceTest, NoUsableFolderRunsUnguarded)
{
    const QString shared = home.file(QStringLiteral("shared"));
    QDir().mkpath(shared);
    ::chmod(QFile::encodeName(shared).constData(), 0777);
    SingleInstance guard(shared);
    EXPECT_EQ(guard.acquire(), Role::Unguarded);
}

// Two starts at the same instant: the second may find the lock taken before the first listens, or
// before its event loop runs. It keeps trying while the first lives, and says it failed (rather than
// claiming success) only when the first never answers or is gone.
TEST_F(SingleInstanceTest, ASecondStartWaitsForAFirstThatIsStillStarting)
{
    QDir().mkpath(folder());
    QFile::setPermissions(folder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QLockFile firstsLock(folder() + QStringLiteral("/tessarine.lock"));
    firstsLock.setStaleLockTime(0);
    ASSERT_TRUE(firstsLock.tryLock(0));

    SingleInstance second(folder());
    ASSERT_EQ(second.acquire(), Role::Secondary);

    // The first starts listening a moment later, and answers only after a further pause.
    QLocalServer late;
    QByteArray heard;
    QObject::connect(&late, &QLocalServer::newConnection, [&] {
        QLocalSocket* socket = late.nextPendingConnection();
        QObject::connect(socket, &QLocalSocket::readyRead, socket, [&heard, socket] {
            heard += socket->readAll();
            if (heard.endsWith('\n'))
                QTimer::singleShot(300, socket, [socket] {
                    socket->write("ok\n");
                    socket->flush();
                });
        });
    });
    QTimer::singleShot(400, &late, [&] { ASSERT_TRUE(late.listen(second.socketPath())); });
    EXPECT_TRUE(send(second, "open-settings"));
    EXPECT_EQ(heard, QByteArray("open-settings\n"));
    late.close();

    // Nobody ever listens: false once the time is up.
    QElapsedTimer elapsed;
    elapsed.start();
    EXPECT_FALSE(second.sendMessage("open-settings", 600));
    EXPECT_GE(elapsed.elapsed(), 500);

    // The first is gone: false at once, without waiting out the time.
    firstsLock.unlock();
    elapsed.restart();
    EXPECT_FALSE(second.sendMessage("open-settings", 5000));
    EXPECT_LT(elapsed.elapsed(), 2000);
}

} // namespace
