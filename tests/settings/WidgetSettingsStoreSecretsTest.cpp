// The four credentials live in the secret store: never in the preferences file, moved out of it when
// an earlier version left them there, and kept for the running program only without a secret service.
// They are read without waiting, so they can arrive after the start.

#include "support/SecretsAnsweringLater.h"
#include "StoreFixture.h"

#include "settings/SettingDeclaration.h"

#include "platform/defaults/FilePreferencesStorage.h"
#include "support/TempHome.h"

#include <QFile>
#include <QPointer>

#include <functional>
#include <utility>

namespace tessarine::settings::testing {
namespace {

const std::vector<std::pair<Setting, QString>> kCredentials = {
    {Setting::gitToken, QStringLiteral("ghp_secretGitToken1234")},
    {Setting::slackUserToken, QStringLiteral("xoxp-secret-slack-5678")},
    {Setting::jiraApiToken, QStringLiteral("ATATT-secret-jira-9012")},
    {Setting::googleWorkspaceOAuthClientSecret, QStringLiteral("GOCSPX-secret-google-3456")},
};

class SecretsStoreTest : public StoreTest {
protected:
    SecretsStoreTest()
    {
        m_filePath = m_home.configHome() + QStringLiteral("/vantorel.Tessarine/preferences.json");
        reopenDefaults();
    }

    // A new preferences object over the same file, as at the next start of the program.
    void reopenDefaults()
    {
        if (defaults)
            defaults->flush();
        defaults =
            std::make_unique<platform::UserDefaults>(std::make_unique<platform::FilePreferencesStorage>(m_filePath));
    }

    QByteArray fileBytes()
    {
        EXPECT_TRUE(defaults->flush());
        QFile file(m_filePath);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }

    static void expectNoCredentialIn(const QByteArray& bytes)
    {
        for (const auto& [setting, value] : kCredentials) {
            EXPECT_FALSE(bytes.contains(value.toUtf8())) << settingSpec(setting).key.toStdString();
            // Nor in an encoded form of the file's tagged values.
            EXPECT_FALSE(bytes.contains(value.toUtf8().toBase64())) << settingSpec(setting).key.toStdString();
        }
    }

    tessarine::testing::TempHome m_home;
    QString m_filePath;
};

TEST_F(SecretsStoreTest, CredentialsNeverReachThePreferencesFile)
{
    // A plain text setting, written beside the credentials.
    static const DeclaredSetting<QString> plainText{"secretsTestUserName", "secretsTest.userName", QString()};
    auto store = makeStore();
    plainText.set(*store, QStringLiteral("octocat"));
    for (const auto& [setting, value] : kCredentials)
        store->setValue(setting, value);

    const QByteArray bytes = fileBytes();
    ASSERT_TRUE(bytes.contains("octocat")) << "the file under test is the one the store writes";
    expectNoCredentialIn(bytes);
    for (const auto& [setting, value] : kCredentials) {
        EXPECT_EQ(secrets.read(settingSpec(setting).key), value);
        EXPECT_EQ(store->value(setting).toString(), value);
    }

    reopenDefaults();
    auto next = makeStore();
    for (const auto& [setting, value] : kCredentials)
        EXPECT_EQ(next->value(setting).toString(), value);

    // Clearing a credential removes it from the secret store.
    next->setJiraApiToken(QString());
    EXPECT_EQ(secrets.read("jira.apiToken"), std::nullopt);
}

TEST_F(SecretsStoreTest, PlainValuesLeftByAnEarlierVersionMoveToTheSecretStore)
{
    for (const auto& [setting, value] : kCredentials)
        defaults->setString(settingSpec(setting).key, value);
    ASSERT_TRUE(fileBytes().contains(kCredentials.front().second.toUtf8()));

    auto store = makeStore();
    for (const auto& [setting, value] : kCredentials) {
        const QString& key = settingSpec(setting).key;
        EXPECT_EQ(store->value(setting).toString(), value);
        EXPECT_EQ(secrets.read(key), value);
        EXPECT_FALSE(defaults->contains(key));
    }
    expectNoCredentialIn(fileBytes());
}

TEST_F(SecretsStoreTest, WithoutASecretServiceValuesLastForThisRunOnly)
{
    secrets.setAvailable(false);
    auto store = makeStore();
    EXPECT_FALSE(store->isSecretStorageAvailable());

    for (const auto& [setting, value] : kCredentials)
        store->setValue(setting, value);
    for (const auto& [setting, value] : kCredentials)
        EXPECT_EQ(store->value(setting).toString(), value);
    expectNoCredentialIn(fileBytes());

    reopenDefaults();
    auto next = makeStore();
    for (const auto& [setting, value] : kCredentials)
        EXPECT_TRUE(next->value(setting).toString().isEmpty());
}

TEST_F(SecretsStoreTest, APlainValueStaysWhereItIsUntilItCanBeMoved)
{
    defaults->setString("git.token", kCredentials.front().second);
    secrets.setAvailable(false);
    {
        auto store = makeStore();
        EXPECT_EQ(store->gitToken(), kCredentials.front().second);
        EXPECT_TRUE(defaults->contains("git.token")) << "the user's only copy must not be dropped";
    }

    secrets.setAvailable(true);
    auto store = makeStore();
    EXPECT_TRUE(store->isSecretStorageAvailable());
    EXPECT_EQ(secrets.read("git.token"), kCredentials.front().second);
    EXPECT_FALSE(defaults->contains("git.token"));
}

// Focus passing through a credential field assigns the text it shows: the value as loaded, or empty
// when nothing could be read. Neither may write or remove what the user stored.
TEST_F(SecretsStoreTest, AssigningTheLoadedValueAgainLosesNothing)
{
    const QString token = kCredentials.front().second;
    {
        SCOPED_TRACE("no secret service: the plain copy is the user's only one");
        defaults->setString("git.token", token);
        secrets.setAvailable(false);
        {
            auto store = makeStore();
            store->setGitToken(store->gitToken());
        }
        reopenDefaults();
        auto store = makeStore();
        EXPECT_EQ(store->gitToken(), token);
        EXPECT_EQ(defaults->string("git.token"), token);
    }
    {
        SCOPED_TRACE("a keyring that could not be read at start keeps its item");
        defaults->remove("git.token");
        secrets.setAvailable(true);
        ASSERT_EQ(secrets.write("git.token", token), platform::SecretStore::Status::Ok);
        secrets.setReadable(false);
        auto store = makeStore();
        EXPECT_EQ(store->gitToken(), QString());
        store->setGitToken(QString());
        secrets.setReadable(true);
        EXPECT_EQ(secrets.read("git.token"), token);

        // The user's own edits still reach the keyring.
        store->setGitToken(QStringLiteral("typed"));
        EXPECT_EQ(secrets.read("git.token"), QStringLiteral("typed"));
        store->setGitToken(QString());
        EXPECT_EQ(secrets.read("git.token"), std::nullopt);
    }
}

TEST_F(SecretsStoreTest, AnEmptyPlainValueNeverClearsTheStoredCredential)
{
    ASSERT_EQ(secrets.write("jira.apiToken", QStringLiteral("kept")), platform::SecretStore::Status::Ok);
    defaults->setString("jira.apiToken", QString());
    auto store = makeStore();
    EXPECT_EQ(store->jiraApiToken(), QStringLiteral("kept"));
    EXPECT_EQ(secrets.read("jira.apiToken"), QStringLiteral("kept"));
    EXPECT_FALSE(defaults->contains("jira.apiToken"));
}

TEST_F(SecretsStoreTest, AvailabilityFollowsTheSecretService)
{
    auto store = makeStore();
    ASSERT_TRUE(store->isSecretStorageAvailable());
    QSignalSpy availability(store.get(), &WidgetSettingsStore::secretStorageAvailableChanged);

    secrets.setAvailable(false);
    store->setGitToken(QStringLiteral("kept in memory"));
    EXPECT_FALSE(store->isSecretStorageAvailable());
    EXPECT_EQ(store->gitToken(), QStringLiteral("kept in memory"));

    secrets.setAvailable(true);
    store->setGitToken(QStringLiteral("stored"));
    EXPECT_TRUE(store->isSecretStorageAvailable());
    EXPECT_EQ(availability.count(), 2);
}

using AnsweringLater = tessarine::testing::SecretsAnsweringLater;

TEST_F(SecretsStoreTest, CredentialsArrivingAfterTheStartLoseNothingTheUserStored)
{
    for (const char* key : {"git.token", "slack.userToken", "jira.apiToken"})
        ASSERT_EQ(secrets.write(key, QStringLiteral("stored ") + key), platform::SecretStore::Status::Ok);
    defaults->setString("googleWorkspace.oauthClientSecret", QStringLiteral("plain google"));
    defaults->setString("slack.teamId", QStringLiteral("T1"));
    defaults->setString("slack.selectedChannelId", QStringLiteral("C1"));

    AnsweringLater later(secrets);
    WidgetSettingsStore store(*defaults, center, later, [this] { return screen; });
    // Before the answers: nothing read yet, the plain copy an earlier version left is shown as it is.
    EXPECT_EQ(store.gitToken(), QString());
    EXPECT_EQ(store.googleWorkspaceOAuthClientSecret(), QStringLiteral("plain google"));
    QSignalSpy gitArrived(&store, &WidgetSettingsStore::gitTokenChanged);
    QSignalSpy slackArrived(&store, &WidgetSettingsStore::slackUserTokenChanged);
    QSignalSpy arrivals(&store, &WidgetSettingsStore::credentialArrived);

    // Focus passing through the fields meanwhile assigns what they show: nothing is written.
    store.setGitToken(store.gitToken());
    store.setSlackUserToken(QString());
    store.setGoogleWorkspaceOAuthClientSecret(store.googleWorkspaceOAuthClientSecret());
    EXPECT_EQ(later.changes, 0);
    EXPECT_EQ(defaults->string("googleWorkspace.oauthClientSecret"), QStringLiteral("plain google"));
    // What the user types meanwhile is stored and outlives the answer that follows.
    store.setJiraApiToken(QStringLiteral("typed jira"));
    EXPECT_EQ(secrets.read("jira.apiToken"), QStringLiteral("typed jira"));

    later.answerAll();
    EXPECT_EQ(store.gitToken(), QStringLiteral("stored git.token"));
    EXPECT_EQ(gitArrived.count(), 1);
    EXPECT_EQ(store.slackUserToken(), QStringLiteral("stored slack.userToken"));
    EXPECT_EQ(slackArrived.count(), 1);
    // Widgets waiting on a credential hear of each one that arrived, and of no other: the typed Jira
    // token stands, and the Google secret arrived as the value already shown.
    QStringList arrivedKeys;
    for (const QList<QVariant>& arrival : arrivals)
        arrivedKeys.append(arrival.at(0).toString());
    arrivedKeys.sort();
    EXPECT_EQ(arrivedKeys, (QStringList{QStringLiteral("git.token"), QStringLiteral("slack.userToken")}));
    // Arriving is not the user changing the token: the team and conversation chosen with it stay.
    EXPECT_EQ(defaults->string("slack.teamId"), QStringLiteral("T1"));
    EXPECT_EQ(defaults->string("slack.selectedChannelId"), QStringLiteral("C1"));
    EXPECT_EQ(store.jiraApiToken(), QStringLiteral("typed jira"));
    EXPECT_EQ(secrets.read("jira.apiToken"), QStringLiteral("typed jira"));
    // The plain copy moved to the secret store once it answered.
    EXPECT_EQ(secrets.read("googleWorkspace.oauthClientSecret"), QStringLiteral("plain google"));
    EXPECT_FALSE(defaults->contains("googleWorkspace.oauthClientSecret"));
    EXPECT_EQ(secrets.read("git.token"), QStringLiteral("stored git.token"));
    EXPECT_EQ(secrets.read("slack.userToken"), QStringLiteral("stored slack.userToken"));
}

// Reads that outlast their bound, as a keyring's that has just started: the caller hears Unavailable
// when the test lets the bound pass, and the answer only when the keyring answers after all.
class AnsweringAfterTheBound final : public platform::SecretStore {
public:
    explicit AnsweringAfterTheBound(platform::InMemorySecretStore& backing) : m_backing(backing), m_answers(backing) {}

    bool isAvailable() const override { return m_backing.isAvailable(); }
    std::optional<QString> read(const QString& key, Status* status) override { return m_backing.read(key, status); }
    void readLater(const QString& key, QObject* context, ReadDone done) override
    {
        m_open.append({QPointer<QObject>(context), done});
        m_answers.readLater(key, context, std::move(done));
    }
    Status write(const QString& key, const QString& value) override { return m_backing.write(key, value); }
    Status remove(const QString& key) override { return m_backing.remove(key); }

    void boundPasses()
    {
        for (const auto& [context, done] : std::as_const(m_open))
            if (context)
                done(std::nullopt, Status::Unavailable);
    }
    void keyringAnswers() { m_answers.answerAll(); }

private:
    platform::InMemorySecretStore& m_backing;
    AnsweringLater m_answers;
    QList<std::pair<QPointer<QObject>, ReadDone>> m_open;
};

// A keyring that has just started answers only after the read's bound: the plain copy stays shown
// and in place meanwhile, and moves once the answer comes; a stored credential still arrives.
TEST_F(SecretsStoreTest, APlainValueMovesWhenTheSecretServiceAnswersLate)
{
    ASSERT_EQ(secrets.write("git.token", QStringLiteral("stored git")), platform::SecretStore::Status::Ok);
    defaults->setString("slack.userToken", QStringLiteral("plain slack"));
    AnsweringAfterTheBound later(secrets);
    WidgetSettingsStore store(*defaults, center, later, [this] { return screen; });

    secrets.setAvailable(false);
    later.boundPasses();
    EXPECT_FALSE(store.isSecretStorageAvailable());
    EXPECT_EQ(store.slackUserToken(), QStringLiteral("plain slack"));
    EXPECT_EQ(defaults->string("slack.userToken"), QStringLiteral("plain slack")) << "the only copy was dropped";
    EXPECT_EQ(store.gitToken(), QString());

    secrets.setAvailable(true);
    later.keyringAnswers();
    EXPECT_TRUE(store.isSecretStorageAvailable());
    EXPECT_EQ(store.slackUserToken(), QStringLiteral("plain slack"));
    EXPECT_EQ(secrets.read("slack.userToken"), QStringLiteral("plain slack"));
    EXPECT_FALSE(defaults->contains("slack.userToken"));
    EXPECT_EQ(store.gitToken(), QStringLiteral("stored git"));
    EXPECT_FALSE(fileBytes().contains("plain slack"));
}

// A keyring that answers writes only when the test says so, as a real one answers from the event loop.
class WritesAnsweringLater final : public platform::SecretStore {
public:
    explicit WritesAnsweringLater(platform::InMemorySecretStore& backing) : m_backing(backing) {}

    bool isAvailable() const override { return m_backing.isAvailable(); }
    Problem problem() const override { return m_backing.problem(); }
    std::optional<QString> read(const QString& key, Status* status) override { return m_backing.read(key, status); }
    Status write(const QString& key, const QString& value) override
    {
        ++waitedWrites;
        return m_backing.write(key, value);
    }
    Status remove(const QString& key) override
    {
        ++waitedWrites;
        return m_backing.remove(key);
    }
    void writeLater(const QString& key, const std::optional<QString>& value, QObject* context, WriteDone done) override
    {
        written.append(value.value_or(QStringLiteral("<removed>")));
        m_out.append([this, key, value, context = QPointer<QObject>(context), done] {
            const Status status = value ? m_backing.write(key, *value) : m_backing.remove(key);
            if (context)
                done(status);
        });
    }
    qsizetype writesOut() const { return m_out.size(); }
    void answerWrites()
    {
        for (const auto& answer : std::exchange(m_out, {}))
            answer();
    }

    QStringList written;
    int waitedWrites = 0;

private:
    platform::InMemorySecretStore& m_backing;
    QList<std::function<void()>> m_out;
};

// A credential set again and again (a field committing, an import) never queues one keyring write per
// change: while one write is out, the changes meanwhile go in one write of the last value after it.
// No write is waited on.
TEST_F(SecretsStoreTest, ChangesWhileAWriteIsOutBecomeOneWriteOfTheLastValue)
{
    WritesAnsweringLater keyring(secrets);
    WidgetSettingsStore store(*defaults, center, keyring, [this] { return screen; });
    store.setGitToken(QStringLiteral("g"));
    for (const QString& typed : {QStringLiteral("gh"), QStringLiteral("ghp"), QStringLiteral("ghp_final")})
        store.setGitToken(typed);
    EXPECT_EQ(store.gitToken(), QStringLiteral("ghp_final")) << "the value reads at once";
    EXPECT_EQ(keyring.written, QStringList({QStringLiteral("g")}));

    keyring.answerWrites();
    EXPECT_EQ(keyring.written, QStringList({QStringLiteral("g"), QStringLiteral("ghp_final")}));
    keyring.answerWrites();
    EXPECT_EQ(keyring.writesOut(), 0);
    EXPECT_EQ(secrets.read("git.token"), QStringLiteral("ghp_final"));
    EXPECT_EQ(keyring.waitedWrites, 0) << "a write was waited on";

    // Clearing the field removes the item, the same way.
    store.setGitToken(QString());
    keyring.answerWrites();
    EXPECT_EQ(secrets.read("git.token"), std::nullopt);
    expectNoCredentialIn(fileBytes());
}

// A keyring that runs but has no default collection: the value lasts for this run only, and what the
// page says is the truth about it, not "no secret service".
TEST_F(SecretsStoreTest, AKeyringWithoutADefaultCollectionIsNamedAsSuch)
{
    auto store = makeStore();
    ASSERT_TRUE(store->isSecretStorageAvailable());
    secrets.setProblem(platform::SecretStore::Problem::NoDefaultCollection);
    QSignalSpy availability(store.get(), &WidgetSettingsStore::secretStorageAvailableChanged);
    store->setJiraApiToken(QStringLiteral("ATATT-typed"));
    EXPECT_EQ(store->jiraApiToken(), QStringLiteral("ATATT-typed"));
    EXPECT_FALSE(store->isSecretStorageAvailable());
    EXPECT_EQ(availability.count(), 1);
    EXPECT_EQ(store->secretStorageProblem(), platform::SecretStore::Problem::NoDefaultCollection);
    const QString notice = store->secretStorageNotice(QStringLiteral("the API token"));
    EXPECT_TRUE(notice.contains(QStringLiteral("no default collection"))) << notice.toStdString();
    EXPECT_TRUE(notice.contains(QStringLiteral("will not survive a restart"))) << notice.toStdString();
    EXPECT_TRUE(notice.contains(QStringLiteral("the API token")));
    expectNoCredentialIn(fileBytes());

    // Once the user made a default keyring, the next write stores and the notice goes.
    secrets.setProblem(platform::SecretStore::Problem::None);
    store->setJiraApiToken(QStringLiteral("ATATT-again"));
    EXPECT_TRUE(store->isSecretStorageAvailable());
    EXPECT_EQ(store->secretStorageNotice(QStringLiteral("the API token")), QString());
    EXPECT_EQ(secrets.read("jira.apiToken"), QStringLiteral("ATATT-again"));
}

} // namespace
} // namespace tessarine::settings::testing
