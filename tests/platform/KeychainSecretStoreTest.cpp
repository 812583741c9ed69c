// Runs inside a private session bus (dbus-run-session) with a real gnome-keyring secret service.

#include "platform/defaults/FilePreferencesStorage.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/secrets/KeychainSecretStore.h"
#include "support/SecretServiceDaemon.h"
#include "support/TempHome.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusVirtualObject>
#include <QDBusObjectPath>
#include <QDBusMessage>
#include <QTimer>
#include <QElapsedTimer>
#include <QDeadlineTimer>
#include <QLoggingCategory>
#include <QDir>
#include <QEventLoop>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include <signal.h>

using tessarine::platform::FilePreferencesStorage;
using tessarine::platform::KeychainSecretStore;
using tessarine::platform::UserDefaults;
using tessarine::testing::SecretServiceDaemon;
using tessarine::testing::TempHome;
using Status = tessarine::platform::SecretStore::Status;

namespace {

constexpr int kWaitMs = 15000;

bool waitFor(const std::function<bool()>& done)
{
    QDeadlineTimer deadline(kWaitMs);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    return done();
}

class KeychainSecretStoreTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_daemon = new SecretServiceDaemon; }
    static void TearDownTestSuite()
    {
        delete s_daemon;
        s_daemon = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "no session bus: run under dbus-run-session";
        ASSERT_TRUE(
            QDBusConnection::sessionBus().interface()->isServiceRegistered(QStringLiteral("org.freedesktop.secrets")))
            << "gnome-keyring-daemon did not come up";
    }

    static inline SecretServiceDaemon* s_daemon = nullptr;
};

TEST_F(KeychainSecretStoreTest, WritesReadsAndRemovesForReal)
{
    KeychainSecretStore store(QStringLiteral("vantorel.Tessarine.test"));
    EXPECT_TRUE(store.isAvailable());
    const QString key = QStringLiteral("jira.apiToken");

    Status status = Status::Ok;
    EXPECT_FALSE(store.read(key, &status));
    EXPECT_EQ(status, Status::NotFound);

    ASSERT_EQ(store.write(key, QStringLiteral("first token")), Status::Ok);
    EXPECT_EQ(store.read(key, &status), QStringLiteral("first token"));
    EXPECT_EQ(status, Status::Ok);

    const QString unicode = QStringLiteral("zweit\u00e9s T\u00f6ken \U0001F511");
    ASSERT_EQ(store.write(key, unicode), Status::Ok);
    EXPECT_EQ(store.read(key), unicode);

    // A second store of the same service sees the item: it lives in the service, not the object.
    KeychainSecretStore other(QStringLiteral("vantorel.Tessarine.test"));
    EXPECT_EQ(other.read(key), unicode);
    // Another service name is another set of items.
    KeychainSecretStore elsewhere(QStringLiteral("vantorel.Tessarine.elsewhere"));
    EXPECT_FALSE(elsewhere.read(key, &status));
    EXPECT_EQ(status, Status::NotFound);

    // The read that does not wait gets the same answer from the event loop.
    std::optional<std::pair<std::optional<QString>, Status>> later;
    QObject context;
    store.readLater(key, &context, [&](std::optional<QString> value, Status answer) { later.emplace(value, answer); });
    ASSERT_TRUE(waitFor([&] { return later.has_value(); }));
    EXPECT_EQ(later->first, unicode);
    EXPECT_EQ(later->second, Status::Ok);

    EXPECT_EQ(store.remove(key), Status::Ok);
    EXPECT_FALSE(store.read(key, &status));
    EXPECT_EQ(status, Status::NotFound);
    EXPECT_TRUE(store.isAvailable());

    // The write that does not wait stores for real, and so does its removal.
    for (const std::optional<QString>& value :
         {std::optional<QString>(QStringLiteral("written later")), std::optional<QString>()}) {
        std::optional<Status> written;
        store.writeLater(key, value, &context, [&](Status answer) { written = answer; });
        EXPECT_FALSE(written) << "the write waited for its answer";
        ASSERT_TRUE(waitFor([&] { return written.has_value(); }));
        EXPECT_EQ(*written, Status::Ok);
        EXPECT_EQ(store.read(key), value);
    }
    EXPECT_EQ(store.problem(), KeychainSecretStore::Problem::None);
}

// A keyring that answers only after the read's bound (one that has just started, on a loaded
// machine): the caller hears Unavailable at the bound, then the late answer, and the store asks the
// service again at once instead of pausing.
TEST_F(KeychainSecretStoreTest, AnAnswerAfterTheBoundStillReachesTheCaller)
{
    const QString key = QStringLiteral("slack.userToken");
    KeychainSecretStore writer(QStringLiteral("vantorel.Tessarine.test"));
    ASSERT_EQ(writer.write(key, QStringLiteral("late token")), Status::Ok);

    KeychainSecretStore store(QStringLiteral("vantorel.Tessarine.test"), QDBusConnection::sessionBus(), 1000);
    QList<std::pair<std::optional<QString>, Status>> answers;
    QObject caller;
    const pid_t daemon = static_cast<pid_t>(s_daemon->processId());
    ASSERT_GT(daemon, 0);
    ASSERT_EQ(::kill(daemon, SIGSTOP), 0);
    struct Resume {
        pid_t pid;
        ~Resume() { ::kill(pid, SIGCONT); }
    } resume{daemon};
    int problemChanges = 0;
    store.watchProblem(&caller, [&] { ++problemChanges; });
    store.readLater(key, &caller, [&](std::optional<QString> value, Status status) {
        answers.append({value, status});
    });
    ASSERT_TRUE(waitFor([&] { return !answers.isEmpty(); }));
    EXPECT_EQ(answers.first(), std::make_pair(std::optional<QString>(), Status::Unavailable));
    EXPECT_FALSE(store.isAvailable());
    EXPECT_EQ(store.problem(), KeychainSecretStore::Problem::NoService);

    ::kill(daemon, SIGCONT);
    ASSERT_TRUE(waitFor([&] { return answers.size() == 2; }));
    EXPECT_EQ(answers.at(1), std::make_pair(std::optional<QString>(QStringLiteral("late token")), Status::Ok));
    EXPECT_TRUE(store.isAvailable());
    // The answer shows the service is there: what its silence made the store say is taken back, and
    // whoever shows it hears so.
    EXPECT_EQ(store.problem(), KeychainSecretStore::Problem::None);
    EXPECT_EQ(problemChanges, 2);
    EXPECT_EQ(store.remove(key), Status::Ok) << "the store kept pausing after the service answered";
}

// A write the keyring answers only after the bound passed: reported as no service at the bound, then,
// once the keyring has stored it after all, the store says so to whoever shows its state.
TEST_F(KeychainSecretStoreTest, AWriteAnsweredAfterTheBoundIsSaidToBeStored)
{
    const QString key = QStringLiteral("jira.apiToken");
    KeychainSecretStore store(QStringLiteral("vantorel.Tessarine.test"), QDBusConnection::sessionBus(), 1000);
    QObject caller;
    int problemChanges = 0;
    store.watchProblem(&caller, [&] { ++problemChanges; });
    const pid_t daemon = static_cast<pid_t>(s_daemon->processId());
    ASSERT_GT(daemon, 0);
    ASSERT_EQ(::kill(daemon, SIGSTOP), 0);
    struct Resume {
        pid_t pid;
        ~Resume() { ::kill(pid, SIGCONT); }
    } resume{daemon};
    QList<Status> answers;
    store.writeLater(key, QStringLiteral("stored late"), &caller, [&](Status status) { answers.append(status); });
    ASSERT_TRUE(waitFor([&] { return !answers.isEmpty(); }));
    EXPECT_EQ(answers.first(), Status::Unavailable);
    EXPECT_EQ(store.problem(), KeychainSecretStore::Problem::NoService);

    ::kill(daemon, SIGCONT);
    ASSERT_TRUE(waitFor([&] { return store.problem() == KeychainSecretStore::Problem::None; }))
        << "the late answer is taken back";
    EXPECT_TRUE(store.isAvailable());
    EXPECT_EQ(answers.size(), 1) << "the caller heard once";
    EXPECT_GE(problemChanges, 2);
    Status status = Status::Failed;
    EXPECT_EQ(store.read(key, &status), std::optional<QString>(QStringLiteral("stored late")));
    EXPECT_EQ(store.remove(key), Status::Ok);
}

QStringList* s_capturedLog = nullptr;

void captureMessage(QtMsgType, const QMessageLogContext& context, const QString& message)
{
    if (s_capturedLog)
        s_capturedLog->append(QString::fromLatin1(context.category ? context.category : "") + u' ' + message);
}

TEST_F(KeychainSecretStoreTest, ASecretNeverReachesThePreferencesFileNorTheLog)
{
    TempHome home;
    QStringList log;
    s_capturedLog = &log;
    const QtMessageHandler previousHandler = qInstallMessageHandler(captureMessage);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=true"));
    const QString prefsPath = home.configHome() + QStringLiteral("/vantorel.Tessarine/preferences.json");
    const QString secret = QStringLiteral("ghp_doNotWriteMeAnywhere1234");
    {
        UserDefaults defaults(std::make_unique<FilePreferencesStorage>(prefsPath));
        KeychainSecretStore store(QStringLiteral("vantorel.Tessarine.test"));
        defaults.setString(QStringLiteral("git.username"), QStringLiteral("octo"));
        ASSERT_EQ(store.write(QStringLiteral("git.token"), secret), Status::Ok);
        defaults.setBool(QStringLiteral("git.enabled"), true);
        ASSERT_TRUE(defaults.flush());
        QCoreApplication::processEvents();
        EXPECT_EQ(store.read(QStringLiteral("git.token")), secret);
        store.remove(QStringLiteral("git.token"));
        // A failing call logs too; the value must not be in it either.
        KeychainSecretStore slow(QStringLiteral("vantorel.Tessarine.test"), QDBusConnection::sessionBus(), 0);
        slow.write(QStringLiteral("git.token"), secret);
        slow.remove(QStringLiteral("git.token"));
    }
    QLoggingCategory::setFilterRules(QString());
    qInstallMessageHandler(previousHandler);
    s_capturedLog = nullptr;
    for (const QString& line : log)
        EXPECT_FALSE(line.contains(secret)) << line.toStdString();

    QFile prefs(prefsPath);
    ASSERT_TRUE(prefs.open(QIODevice::ReadOnly));
    const QByteArray bytes = prefs.readAll();
    EXPECT_TRUE(bytes.contains("octo"));
    EXPECT_FALSE(bytes.contains(secret.toUtf8()));

    // Nor any other file under HOME (a plain-text fallback would land there).
    QDirIterator it(home.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_FALSE(file.readAll().contains(secret.toUtf8())) << it.filePath().toStdString();
    }
}

// A secret service that takes every call and never answers while the test runs.
class SilentService final : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection&) override
    {
        m_unanswered.append(message);
        return true;
    }
    // The keyring library runs one job at a time for the whole process: a call left waiting here
    // would hold every later test's job behind it until the library's own timeout. A service that
    // goes away ends its callers' waits with an error, as this does.
    void goAway(const QDBusConnection& bus)
    {
        for (const QDBusMessage& message : std::exchange(m_unanswered, {}))
            bus.send(message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.ServiceUnknown"),
                                              QStringLiteral("the service went away")));
    }

private:
    QList<QDBusMessage> m_unanswered;
};

// The test owns the secret service's name on its bus and never answers.
class KeychainSecretStoreBound : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(bus.isConnected());
        if (!bus.registerService(QStringLiteral("org.freedesktop.secrets")))
            GTEST_SKIP() << "another secret service owns the name on this bus";
        m_registered = true;
        ASSERT_TRUE(bus.registerVirtualObject(QStringLiteral("/"), &m_silent, QDBusConnection::SubPath));
    }
    void TearDown() override
    {
        if (!m_registered)
            return;
        m_silent.goAway(bus);
        bus.unregisterObject(QStringLiteral("/"), QDBusConnection::UnregisterTree);
        bus.unregisterService(QStringLiteral("org.freedesktop.secrets"));
    }

    QDBusConnection bus = QDBusConnection::sessionBus();

private:
    SilentService m_silent;
    bool m_registered = false;
};

TEST_F(KeychainSecretStoreBound, AServiceThatNeverAnswersCostsOnlyTheTimeout)
{
    // The first call waits out its timeout; the calls after it answer at once instead of waiting again.
    constexpr int kTimeoutMs = 1000;
    KeychainSecretStore store(QStringLiteral("vantorel.Tessarine.test"), bus, kTimeoutMs);
    QElapsedTimer elapsed;
    elapsed.start();
    Status status = Status::Ok;
    EXPECT_FALSE(store.read(QStringLiteral("slack.userToken"), &status));
    EXPECT_EQ(status, Status::Unavailable);
    EXPECT_FALSE(store.read(QStringLiteral("jira.apiToken"), &status));
    EXPECT_EQ(status, Status::Unavailable);
    EXPECT_EQ(store.write(QStringLiteral("slack.userToken"), QStringLiteral("x")), Status::Unavailable);
    EXPECT_EQ(store.remove(QStringLiteral("slack.userToken")), Status::Unavailable);
    EXPECT_LT(elapsed.elapsed(), 2 * kTimeoutMs);
    EXPECT_FALSE(store.isAvailable());
}

// Reads that do not wait: the caller goes on at once, every read is answered Unavailable once the
// bound passes, none is answered for a caller that is gone, and the back-off holds for the calls after.
TEST_F(KeychainSecretStoreBound, ReadsThatDoNotWaitAreAnsweredWhenTheBoundPasses)
{
    KeychainSecretStore store(QStringLiteral("vantorel.Tessarine.test"), bus, 1000);
    QObject caller;
    QList<Status> answers;
    for (const char* key : {"git.token", "slack.userToken", "jira.apiToken"})
        store.readLater(QString::fromLatin1(key), &caller, [&](std::optional<QString> value, Status status) {
            EXPECT_FALSE(value);
            answers.append(status);
        });
    auto gone = std::make_unique<QObject>();
    bool heardByTheGone = false;
    store.readLater(QStringLiteral("googleWorkspace.oauthClientSecret"), gone.get(),
                    [&](std::optional<QString>, Status) { heardByTheGone = true; });
    EXPECT_TRUE(answers.isEmpty()) << "a read waited for its answer";
    gone.reset();

    ASSERT_TRUE(waitFor([&] { return answers.size() == 3; }));
    EXPECT_EQ(answers, QList<Status>(3, Status::Unavailable));
    EXPECT_FALSE(store.isAvailable());
    // The back-off answers the next reads at once, either way.
    bool answeredAtOnce = false;
    store.readLater(QStringLiteral("git.token"), &caller,
                    [&](std::optional<QString>, Status status) { answeredAtOnce = status == Status::Unavailable; });
    EXPECT_TRUE(answeredAtOnce);
    Status status = Status::Ok;
    EXPECT_FALSE(store.read(QStringLiteral("git.token"), &status));
    EXPECT_EQ(status, Status::Unavailable);
    QCoreApplication::processEvents();
    EXPECT_FALSE(heardByTheGone);
}

// A stand-in Secret Service, as a keyring daemon looks when the user has no default keyring: it
// opens sessions, finds nothing, answers "/" for the "default" alias and refuses to create a
// collection (a real daemon would wait for a password prompt nobody sees).
class NoDefaultCollectionService final : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        const QString member = message.member();
        methods.append(member);
        QDBusMessage reply;
        if (member == QLatin1String("GetAll")) {
            QVariantMap properties;
            properties.insert(QStringLiteral("Collections"), QVariant::fromValue(QList<QDBusObjectPath>{}));
            reply = message.createReply(QVariant(properties));
        } else if (member == QLatin1String("Get")) {
            reply =
                message.createReply(QVariant::fromValue(QDBusVariant(QVariant::fromValue(QList<QDBusObjectPath>{}))));
        } else if (member == QLatin1String("OpenSession")) {
            if (message.arguments().value(0).toString() != QLatin1String("plain"))
                reply = message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.NotSupported"),
                                                 QStringLiteral("only plain sessions"));
            else
                reply = message.createReply(
                    {QVariant::fromValue(QDBusVariant(QString())),
                     QVariant::fromValue(QDBusObjectPath(QStringLiteral("/org/freedesktop/secrets/session/s1")))});
        } else if (member == QLatin1String("ReadAlias")) {
            reply = message.createReply(QVariant::fromValue(QDBusObjectPath(QStringLiteral("/"))));
        } else if (member == QLatin1String("SearchItems")) {
            reply = message.createReply(
                {QVariant::fromValue(QList<QDBusObjectPath>{}), QVariant::fromValue(QList<QDBusObjectPath>{})});
        } else if (member == QLatin1String("CreateCollection")) {
            reply = message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"),
                                             QStringLiteral("no prompt can be shown"));
        } else {
            reply = message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"), member);
        }
        connection.send(reply);
        return true;
    }
    QStringList methods;
};

class KeychainWithoutDefaultCollection : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(bus.isConnected());
        if (!bus.registerService(QStringLiteral("org.freedesktop.secrets")))
            GTEST_SKIP() << "another secret service owns the name on this bus";
        m_registered = true;
        ASSERT_TRUE(bus.registerVirtualObject(QStringLiteral("/"), &service, QDBusConnection::SubPath));
    }
    void TearDown() override
    {
        if (!m_registered)
            return;
        bus.unregisterObject(QStringLiteral("/"), QDBusConnection::UnregisterTree);
        bus.unregisterService(QStringLiteral("org.freedesktop.secrets"));
    }

    QDBusConnection bus = QDBusConnection::sessionBus();
    NoDefaultCollectionService service;

private:
    bool m_registered = false;
};

// The token cannot be kept past this run, and the reason given is the real one: a service runs,
// but it has no default collection. The write is never waited on in a nested event loop.
TEST_F(KeychainWithoutDefaultCollection, AWriteSaysThereIsNoDefaultCollection)
{
    KeychainSecretStore store(QStringLiteral("vantorel.Tessarine.test"), bus, 3000);
    bool otherEventsRan = false;
    QTimer::singleShot(0, [&] { otherEventsRan = true; });
    std::optional<Status> written;
    QObject context;
    store.writeLater(QStringLiteral("git.token"), QStringLiteral("ghp_typed"), &context,
                     [&](Status status) { written = status; });
    EXPECT_FALSE(otherEventsRan) << "the write ran the event loop before returning";
    EXPECT_FALSE(written) << "the write waited for its answer";

    ASSERT_TRUE(waitFor([&] { return written.has_value(); }));
    EXPECT_NE(*written, Status::Ok);
    EXPECT_EQ(store.problem(), KeychainSecretStore::Problem::NoDefaultCollection);
    EXPECT_TRUE(service.methods.contains(QStringLiteral("ReadAlias"))) << service.methods.join(' ').toStdString();
    const QString notice = tessarine::platform::secretStoreProblemText(store.problem(), QStringLiteral("the token"));
    EXPECT_TRUE(notice.contains(QStringLiteral("no default collection"))) << notice.toStdString();
    EXPECT_TRUE(notice.contains(QStringLiteral("will not survive a restart"))) << notice.toStdString();
    EXPECT_FALSE(notice.contains(QStringLiteral("No secret service is running")));
}

} // namespace
