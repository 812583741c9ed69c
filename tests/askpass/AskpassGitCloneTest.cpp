// Real git clones over HTTP from a loopback server that demands basic authentication, with
// tessarine-askpass as git's askpass program and the credentials only in git's environment.

#include "askpass/BasicAuthFileServer.h"
#include "support/OutsidePrograms.h"
#include "support/TempHome.h"
#include "support/WaitUntil.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSignalSpy>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <optional>

namespace {

using tessarine::testing::BasicAuthFileServer;
using tessarine::testing::TempHome;

// The server demands this pair and askpass hands it out. The token is also searched for in every
// file under the test's home, so it must not be written there by the test itself.
const QByteArray kCloneUser = "alice";
const QByteArray kCloneToken = "fake-e2e-token";
const QByteArray kReadme = "served over loopback HTTP\n";

// An exit code of -1 stands for a run that timed out or crashed, so it never passes for success.
struct GitResult {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

class AskpassGitClone : public ::testing::Test {
protected:
    // Builds a bare repository with one commit and puts the server in front of its folder. A skip
    // or a failed assertion here keeps the test body from running.
    void SetUp() override
    {
        m_gitProgram = QStandardPaths::findExecutable(QStringLiteral("git"));
        if (m_gitProgram.isEmpty())
            GTEST_SKIP() << "git is not installed";

        const QString served = m_home.path() + QStringLiteral("/served");
        const QString work = m_home.path() + QStringLiteral("/work");
        QDir().mkpath(served);
        // Naming the branch makes the bare repository's HEAD point at the branch pushed below,
        // whatever git's default is, so that a clone checks the file out.
        ASSERT_EQ(git({"init", "-q", "--bare", "-b", "main", served + "/remote.git"}).exitCode, 0);
        ASSERT_EQ(git({"init", "-q", "-b", "main", work}).exitCode, 0);
        QFile readme(work + QStringLiteral("/README.txt"));
        ASSERT_TRUE(readme.open(QIODevice::WriteOnly));
        readme.write(kReadme);
        readme.close();
        ASSERT_EQ(git({"-C", work, "add", "README.txt"}).exitCode, 0);
        // The identity is given on the command line because git sees no configuration that could
        // supply one, and a commit needs it.
        ASSERT_EQ(git({"-C", work, "-c", "user.name=Test", "-c", "user.email=test@example.invalid", "commit", "-q",
                       "-m", "initial"})
                      .exitCode,
                  0);
        // Pushed through the file system, so the setup needs neither the server nor credentials.
        ASSERT_EQ(git({"-C", work, "push", "-q", served + "/remote.git", "main"}).exitCode, 0);
        // The dumb protocol needs the refs and packs listed as plain files.
        ASSERT_EQ(git({"-C", served + "/remote.git", "update-server-info"}).exitCode, 0);

        // Created only now because it takes the served folder, which depends on the temporary
        // home.
        m_server.emplace(served, kCloneUser, kCloneToken);
        ASSERT_TRUE(m_server->listen());
    }

    // git sees only this environment: no system or user config, no proxies, no terminal to fall back on.
    QProcessEnvironment baseEnvironment() const
    {
        // Starts out empty, so nothing of the tester's environment is inherited; PATH is passed on
        // explicitly.
        QProcessEnvironment environment;
        environment.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH"));
        environment.insert(QStringLiteral("HOME"), m_home.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.configHome());
        environment.insert(QStringLiteral("GIT_CONFIG_NOSYSTEM"), QStringLiteral("1"));
        environment.insert(QStringLiteral("GIT_TERMINAL_PROMPT"), QStringLiteral("0"));
        // Keeps git's messages untranslated, since the tests match their English wording.
        environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
        return tessarine::testing::withTestMarks(environment);
    }

    // Runs git to its end and collects its output. Without an environment of its own, a call gets
    // the base one, which holds no credentials.
    GitResult git(const QStringList& arguments, std::optional<QProcessEnvironment> environment = std::nullopt)
    {
        QProcess process;
        process.setProcessEnvironment(environment.value_or(baseEnvironment()));
        process.setStandardInputFile(QProcess::nullDevice());
        // Attached before the start, so that a git that ends quickly cannot finish unnoticed.
        QSignalSpy finished(&process, &QProcess::finished);
        process.start(m_gitProgram, arguments);
        // The server answers on this thread, so wait by running the event loop.
        if (!finished.wait(tessarine::testing::kEventBoundMs)) {
            // Reached on a timeout, and also when git could not be started, as finished is then
            // not emitted. The default result carries the exit code -1.
            tessarine::testing::endProgram(process);
            return {};
        }
        // The exit code means nothing after a crash, so -1 takes its place.
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, process.readAllStandardOutput(),
                process.readAllStandardError()};
    }

    // No value leaves ASKPASS_PASSWORD unset, while an empty value sets it to an empty text; the
    // failure test tries both.
    GitResult cloneWith(const std::optional<QByteArray>& password)
    {
        QProcessEnvironment environment = baseEnvironment();
        environment.insert(QStringLiteral("GIT_ASKPASS"), QStringLiteral(TESSARINE_ASKPASS_PATH));
        environment.insert(QStringLiteral("ASKPASS_USERNAME"), QString::fromUtf8(kCloneUser));
        if (password)
            environment.insert(QStringLiteral("ASKPASS_PASSWORD"), QString::fromUtf8(*password));
        // Records every command git starts, askpass included, with its arguments.
        environment.insert(QStringLiteral("GIT_TRACE"), tracePath());
        return git({"clone", "-q", remoteUrl(), clonePath()}, environment);
    }

    QString remoteUrl() const { return m_server->baseUrl() + QStringLiteral("/remote.git"); }
    QString clonePath() const { return m_home.path() + QStringLiteral("/clone"); }
    // Lies under the home folder, so the search for the token covers the trace too.
    QString tracePath() const { return m_home.path() + QStringLiteral("/git-trace.log"); }

    QByteArray trace() const
    {
        QFile file(tracePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray{};
    }

    // Declared before the server and so destroyed after it: the served folder exists as long as
    // the server does.
    TempHome m_home;
    QString m_gitProgram;
    std::optional<BasicAuthFileServer> m_server;
};

TEST_F(AskpassGitClone, ClonesWithCredentialsFromTheEnvironmentOnly)
{
    const GitResult result = cloneWith(kCloneToken);
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();

    QFile readme(clonePath() + QStringLiteral("/README.txt"));
    ASSERT_TRUE(readme.open(QIODevice::ReadOnly));
    EXPECT_EQ(readme.readAll(), kReadme);
    // Basic authentication sends the user and token joined by a colon in base64, so this is the
    // exact header the server must have received.
    EXPECT_TRUE(m_server->authorizations().contains("Basic " + (kCloneUser + ':' + kCloneToken).toBase64()));
    EXPECT_GT(m_server->servedFileCount(), 0);

    // git ran the program with the prompt as its only argument; the trace shows every such argument list.
    const QByteArray log = trace();
    EXPECT_TRUE(log.contains(TESSARINE_ASKPASS_PATH)) << log.toStdString();
    EXPECT_TRUE(log.contains("Username for ")) << log.toStdString();
    EXPECT_TRUE(log.contains("Password for ")) << log.toStdString();

    // Neither the trace nor the clone's config nor anything else under HOME holds the token.
    QDirIterator files(m_home.path(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    // Counted so that a walk that finds no files cannot pass as a search without hits.
    int scanned = 0;
    while (files.hasNext()) {
        QFile file(files.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
        const QByteArray content = file.readAll();
        EXPECT_FALSE(content.contains(kCloneToken)) << file.fileName().toStdString();
        // The encoded pair does not contain the plain token, so it needs a search of its own.
        EXPECT_FALSE(content.contains((kCloneUser + ':' + kCloneToken).toBase64())) << file.fileName().toStdString();
        ++scanned;
    }
    EXPECT_GT(scanned, 0);
}

TEST_F(AskpassGitClone, FailsCleanlyWithoutTheRightToken)
{
    struct Row {
        const char* name;
        std::optional<QByteArray> password;
        QByteArray errorText;
    };
    const QByteArray passwordPrompt =
        "Password for 'http://" + kCloneUser + '@' + m_server->baseUrl().mid(7).toUtf8() + "':";
    // The wrong token gets as far as the server's refusal, so git reports the error; in the other
    // two rows askpass itself has nothing to answer with and says so.
    const Row rows[] = {
        {"wrong token", QByteArray("not-the-token"), "Authentication failed"},
        {"no token", std::nullopt,
         "tessarine-askpass: no credential available (prompt: " + passwordPrompt
             + ")\ntessarine-askpass error: Missing ASKPASS_USERNAME/ASKPASS_PASSWORD or unsupported prompt\n"},
        {"empty token", QByteArray(""), "tessarine-askpass: no credential available (prompt: " + passwordPrompt + ")"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The rows share one server whose list keeps growing, so only growth beyond this count
        // shows that this row's clone reached it.
        const qsizetype requestsBefore = m_server->authorizations().size();
        const GitResult result = cloneWith(row.password);
        EXPECT_NE(result.exitCode, 0);
        EXPECT_TRUE(result.err.contains(row.errorText)) << result.err.toStdString();
        // Git removes the folder of a failed clone, which also leaves the path free for the next
        // row.
        EXPECT_FALSE(QFileInfo::exists(clonePath()));
        // The count runs over all rows so far, and none of them may have been given a file.
        EXPECT_EQ(m_server->servedFileCount(), 0);
        EXPECT_GT(m_server->authorizations().size(), requestsBefore);
    }
}

} // namespace
