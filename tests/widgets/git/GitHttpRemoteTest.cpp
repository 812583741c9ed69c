// Push and pull against an HTTP remote on 127.0.0.1 that demands basic authentication, served by
// `git http-backend`, with the token kept in the real secret service (gnome-keyring on a private bus)
// and handed to git by the installed tessarine-askpass.

#include "widgets/git/GitManagerFixture.h"

#include "platform/secrets/KeychainSecretStore.h"
#include "support/GitHttpServer.h"
#include "support/LogCapture.h"
#include "support/SecretServiceDaemon.h"
#include "support/WaitUntil.h"
#include "widgets/git/GitSettings.h"

#include <QUuid>
#include <QDBusConnection>
#include <QDirIterator>

using namespace tessarine::widgets::git;
using tessarine::testing::EnvGuard;
using tessarine::testing::GitHttpServer;
using tessarine::testing::GitRepo;
using tessarine::testing::LogCapture;

namespace {

const QByteArray kUser = "alice";
// A fresh token each run: the served remote and the keyring only need to agree with each other.
const QByteArray kToken = QUuid::createUuid().toByteArray(QUuid::Id128);

class GitHttpRemote : public GitManagerTest {
protected:
    static void SetUpTestSuite() { s_secrets = new tessarine::testing::SecretServiceDaemon; }
    static void TearDownTestSuite()
    {
        delete s_secrets;
        s_secrets = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "run under dbus-run-session";
        ASSERT_TRUE(s_secrets->isRunning()) << "gnome-keyring-daemon did not come up";

        m_served = home.path() + QStringLiteral("/served");
        QDir().mkpath(m_served);
        ASSERT_TRUE(GitRepo::run(m_served, {QStringLiteral("init"), QStringLiteral("--quiet"), QStringLiteral("--bare"),
                                            QStringLiteral("--initial-branch=main"), QStringLiteral("remote.git")})
                        .ok());
        m_server = std::make_unique<GitHttpServer>(m_served, kUser, kToken);
        ASSERT_TRUE(m_server->listen());

        // Set-up and the other side reach the remote as a plain folder; only the code under test goes
        // over HTTP, where the credentials can come from askpass alone.
        seed.writeFile(QStringLiteral("README"), "seed\n");
        seed.commitAll(QStringLiteral("seed"));
        ASSERT_TRUE(pushAsOther(seed));
        m_work = home.path() + QStringLiteral("/work");
        ASSERT_TRUE(
            GitRepo::run(home.path(), {QStringLiteral("clone"), QStringLiteral("--quiet"), remoteFolder(), m_work})
                .ok());
        ASSERT_TRUE(GitRepo::run(m_work, {QStringLiteral("remote"), QStringLiteral("set-url"), QStringLiteral("origin"),
                                          m_server->urlOf(QStringLiteral("remote.git"))})
                        .ok());
        GitRepo::run(m_work, {QStringLiteral("config"), QStringLiteral("user.name"), QStringLiteral("Work")});
        GitRepo::run(m_work,
                     {QStringLiteral("config"), QStringLiteral("user.email"), QStringLiteral("work@example.test")});
        select(m_work);
    }

    QString remoteFolder() const { return m_served + QStringLiteral("/remote.git"); }

    bool pushAsOther(const GitRepo& repo)
    {
        return repo
            .git({QStringLiteral("push"), QStringLiteral("--quiet"), remoteFolder(), QStringLiteral("HEAD:main")})
            .ok();
    }

    // The settings store the program would build: credentials read back from the secret service.
    void storeCredentials(const QString& token)
    {
        {
            tessarine::platform::KeychainSecretStore keychain(QStringLiteral("vantorel.Tessarine.git-test"));
            tessarine::settings::WidgetSettingsStore writer(*defaults, center, keychain);
            gitSettings::username.set(writer, QString::fromLatin1(kUser));
            writer.setGitToken(token);
            ASSERT_TRUE(tessarine::testing::waitUntil([&] { return !writer.hasSecretWritesOut(); }));
        }
        m_keychain =
            std::make_unique<tessarine::platform::KeychainSecretStore>(QStringLiteral("vantorel.Tessarine.git-test"));
        store = std::make_unique<tessarine::settings::WidgetSettingsStore>(*defaults, center, *m_keychain);
        // The token arrives from the keyring after the store is built.
        ASSERT_TRUE(tessarine::testing::waitUntil([&] { return store->gitToken() == token; }));
        ASSERT_FALSE(defaults->contains(QStringLiteral("git.token")));
    }

    // Files under the temporary HOME that hold the token, plainly or base64-encoded.
    QStringList filesHoldingTheToken() const
    {
        QStringList found;
        QDirIterator it(home.path(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const QByteArray bytes = file.readAll();
            if (bytes.contains(kToken) || bytes.contains(kToken.toBase64())
                || bytes.contains((kUser + ':' + kToken).toBase64()))
                found.append(file.fileName());
        }
        return found;
    }

    static inline tessarine::testing::SecretServiceDaemon* s_secrets = nullptr;
    EnvGuard m_noProxy{"http_proxy"};
    EnvGuard m_noProxyUpper{"HTTP_PROXY"};
    EnvGuard m_noAllProxy{"all_proxy"};
    EnvGuard m_noAllProxyUpper{"ALL_PROXY"};
    QString m_served;
    QString m_work;
    GitRepo seed;
    std::unique_ptr<GitHttpServer> m_server;
    std::unique_ptr<tessarine::platform::KeychainSecretStore> m_keychain;
};

TEST_F(GitHttpRemote, PullAndPushSucceedThroughTheInstalledAskpass)
{
    storeCredentials(QString::fromLatin1(kToken));
    // Someone else pushes; locally one more commit.
    GitRepo other;
    ASSERT_TRUE(
        other.git({QStringLiteral("pull"), QStringLiteral("--quiet"), remoteFolder(), QStringLiteral("main")}).ok());
    other.writeFile(QStringLiteral("theirs.txt"), "theirs\n");
    other.commitAll(QStringLiteral("theirs"));
    ASSERT_TRUE(pushAsOther(other));

    const QString trace = home.path() + QStringLiteral("/git-trace.txt");
    EnvGuard tracing("GIT_TRACE", trace.toUtf8());
    LogCapture log("tessarine.git");
    GitManager& git = makeManager();
    const int before = m_server->acceptedCount();
    ASSERT_TRUE(runAndWait([&](auto d) { git.pull(d); }));
    EXPECT_TRUE(log.contains(QStringLiteral("pull: success"))) << log.lines().join(u'\n').toStdString();
    EXPECT_TRUE(QFile::exists(m_work + QStringLiteral("/theirs.txt")));

    QFile mine(m_work + QStringLiteral("/mine.txt"));
    ASSERT_TRUE(mine.open(QIODevice::WriteOnly));
    mine.write("mine\n");
    mine.close();
    ASSERT_TRUE(runAndWait([&](auto d) { git.stageAll(d); }));
    ASSERT_TRUE(runAndWait([&](auto d) { git.commit(QStringLiteral("mine"), d); }));
    ASSERT_TRUE(runAndWait([&](auto d) { git.push(d); }));
    EXPECT_TRUE(log.contains(QStringLiteral("push: success"))) << log.lines().join(u'\n').toStdString();
    EXPECT_GT(m_server->acceptedCount(), before);
    const auto remoteLog =
        GitRepo::run(m_served + QStringLiteral("/remote.git"), {QStringLiteral("log"), QStringLiteral("-1"),
                                                                QStringLiteral("--format=%s"), QStringLiteral("main")});
    EXPECT_EQ(remoteLog.standardOutput.trimmed(), "mine");

    // git asked tessarine-askpass, with the prompt as its only argument.
    QFile traceFile(trace);
    ASSERT_TRUE(traceFile.open(QIODevice::ReadOnly));
    EXPECT_TRUE(traceFile.readAll().contains("tessarine-askpass"));
    // The token is in no log line, no argument list (the trace lists every command git ran) and no file.
    for (const QString& line : log.lines())
        EXPECT_FALSE(line.contains(QString::fromLatin1(kToken))) << line.toStdString();
    EXPECT_EQ(filesHoldingTheToken(), QStringList());
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(GitHttpRemote, AWrongTokenFailsAndOpensTheRepositoryFolder)
{
    storeCredentials(QStringLiteral("wrong-token-for-tests"));
    LogCapture log("tessarine.git");
    GitManager& git = makeManager();
    ASSERT_TRUE(runAndWait([&](auto d) { git.push(d); }));
    EXPECT_TRUE(log.contains(QStringLiteral("push: credential prompt needed, opening in Fork")))
        << log.lines().join(u'\n').toStdString();
    EXPECT_EQ(opened, QList<QUrl>{QUrl::fromLocalFile(m_work)});

    opened.clear();
    ASSERT_TRUE(runAndWait([&](auto d) { git.pull(d); }));
    EXPECT_EQ(opened, QList<QUrl>{QUrl::fromLocalFile(m_work)});
    // The wrong token was offered, and never the right one.
    bool offered = false;
    for (const QByteArray& authorization : m_server->authorizations())
        offered = offered || authorization == "Basic " + (kUser + ":wrong-token-for-tests").toBase64();
    EXPECT_TRUE(offered);
    EXPECT_EQ(m_server->acceptedCount(), 0);
    for (const QString& line : log.lines())
        EXPECT_FALSE(line.contains(QStringLiteral("wrong-token-for-tests"))) << line.toStdString();
}

} // namespace
