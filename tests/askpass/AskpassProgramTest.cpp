// Runs the built tessarine-askpass as git would: a child process with a prompt argument or standard
// input, and only the environment the test gives it.

#include "support/OutsidePrograms.h"
#include "support/WaitUntil.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>
#include <ostream>

#include <sys/resource.h>

namespace {

constexpr const char* kUser = "alice";
constexpr const char* kToken = "fake-s3cret";
const QByteArray kNoCredentialLine2 =
    "tessarine-askpass error: Missing ASKPASS_USERNAME/ASKPASS_PASSWORD or unsupported prompt\n";

using Variable = std::optional<QByteArray>;

struct Invocation {
    std::optional<QStringList> arguments; // nullopt: the program's name alone
    QByteArray input;
    Variable username = QByteArray(kUser);
    Variable password = QByteArray(kToken);
    Variable mode;
};

struct Result {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

QProcessEnvironment environmentFor(const Invocation& invocation)
{
    // Starts empty so ASKPASS_* from the shell running the tests cannot leak in; LC_ALL keeps it non-empty.
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    const auto set = [&](const char* name, const Variable& value) {
        if (value)
            environment.insert(QString::fromLatin1(name), QString::fromUtf8(*value));
    };
    set("ASKPASS_USERNAME", invocation.username);
    set("ASKPASS_PASSWORD", invocation.password);
    set("ASKPASS_MODE", invocation.mode);
    return tessarine::testing::withTestMarks(environment);
}

Result finish(QProcess& process, const QByteArray& input)
{
    if (!process.waitForStarted(tessarine::testing::kEventBoundMs))
        return {};
    if (!input.isEmpty())
        process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(tessarine::testing::kEventBoundMs) || process.exitStatus() != QProcess::NormalExit)
        return {};
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

Result runAskpass(const Invocation& invocation)
{
    QProcess process;
    process.setProcessEnvironment(environmentFor(invocation));
    process.start(QStringLiteral(TESSARINE_ASKPASS_PATH), invocation.arguments.value_or(QStringList{}));
    return finish(process, invocation.input);
}

QByteArray noCredential(const QByteArray& prompt)
{
    return "tessarine-askpass: no credential available (prompt: " + prompt + ")\n" + kNoCredentialLine2;
}

QStringList argument(const char* prompt)
{
    return {QString::fromUtf8(prompt)};
}

struct Case {
    const char* name;
    Invocation invocation;
    int exitCode;
    QByteArray out;
    QByteArray err;
};

Case answers(const char* name, Invocation invocation, const char* value)
{
    return {name, std::move(invocation), 0, QByteArray(value) + '\n', {}};
}

Case fails(const char* name, Invocation invocation, const QByteArray& echoedPrompt)
{
    return {name, std::move(invocation), 1, {}, noCredential(echoedPrompt)};
}

Invocation withArgument(const char* prompt, Variable mode = std::nullopt)
{
    Invocation invocation;
    invocation.arguments = argument(prompt);
    invocation.mode = std::move(mode);
    return invocation;
}

Invocation withInput(QByteArray input, Variable mode = std::nullopt)
{
    Invocation invocation;
    invocation.input = std::move(input);
    invocation.mode = std::move(mode);
    return invocation;
}

Invocation without(Invocation invocation, Variable Invocation::*variable, Variable value = std::nullopt)
{
    invocation.*variable = std::move(value);
    return invocation;
}

const char* const kGitUsernamePrompt = "Username for 'https://git.example.com': ";
const char* const kGitPasswordPrompt = "Password for 'https://alice@git.example.com': ";
const char* const kNeitherPrompt = "Who goes there?";

std::vector<Case> answerTable()
{
    const QByteArray other = "token";
    return {
        // git's own prompts and the other secret wordings, no mode.
        answers("GitUsernamePrompt", withArgument(kGitUsernamePrompt), kUser),
        answers("GitPasswordPrompt", withArgument(kGitPasswordPrompt), kToken),
        answers("TokenPrompt", withArgument("Personal access token for git.example.com:"), kToken),
        answers("PassphrasePrompt", withArgument("Enter passphrase for key '/root/.ssh/id_ed25519': "), kToken),
        answers("UpperCaseSecretPrompt", withArgument("PASSWORD:"), kToken),
        answers("BothWordsPreferSecret", withArgument("Username and password for 'https://h':"), kToken),
        answers("NeitherGivesUsername", withArgument(kNeitherPrompt), kUser),
        // Kelvin sign lower-cases to an ASCII k.
        answers("KelvinSignToken", withArgument("TO\u212AEN:"), kToken),

        // ASKPASS_MODE=username wins over any prompt, in any letter case.
        answers("ModeUsernameUpperOnPasswordPrompt", withArgument(kGitPasswordPrompt, "USERNAME"), kUser),
        answers("ModeUsernameMixedOnTokenPrompt", withArgument("token:", "UsErNaMe"), kUser),
        answers("ModeUsernameOnNeither", withArgument(kNeitherPrompt, "username"), kUser),

        // ASKPASS_MODE=password: a user-name prompt still gets the user name, everything else the secret.
        answers("ModePasswordOnUsernamePrompt", withArgument(kGitUsernamePrompt, "password"), kUser),
        answers("ModePasswordOnNeither", withArgument(kNeitherPrompt, "password"), kToken),
        answers("ModePasswordUpperOnNeither", withArgument(kNeitherPrompt, "PASSWORD"), kToken),
        answers("ModePasswordOnBothWords", withArgument("username/password?", "password"), kToken),

        // Any other mode, including the empty text, answers only prompts it can classify.
        answers("ModeOtherOnPasswordPrompt", withArgument(kGitPasswordPrompt, other), kToken),
        answers("ModeOtherOnUsernamePrompt", withArgument(kGitUsernamePrompt, other), kUser),
        fails("ModeOtherOnNeither", withArgument(kNeitherPrompt, other), kNeitherPrompt),
        answers("ModeEmptyOnPasswordPrompt", withArgument(kGitPasswordPrompt, ""), kToken),
        fails("ModeEmptyOnNeither", withArgument(kNeitherPrompt, ""), kNeitherPrompt),

        // Missing and empty variables: never a fallback to the other one.
        fails("PasswordEmpty", without(withArgument(kGitPasswordPrompt), &Invocation::password, ""),
              "Password for 'https://alice@git.example.com':"),
        fails("PasswordUnset", without(withArgument(kGitPasswordPrompt), &Invocation::password),
              "Password for 'https://alice@git.example.com':"),
        fails("UsernameUnset", without(withArgument(kGitUsernamePrompt), &Invocation::username),
              "Username for 'https://git.example.com':"),
        fails("UsernameEmptyOnNeither", without(withArgument(kNeitherPrompt), &Invocation::username, ""),
              kNeitherPrompt),
        fails("ModeUsernameWithoutUsername",
              without(withArgument(kGitPasswordPrompt, "username"), &Invocation::username),
              "Password for 'https://alice@git.example.com':"),
        fails("BothUnset",
              without(without(withArgument(kGitUsernamePrompt), &Invocation::username), &Invocation::password),
              "Username for 'https://git.example.com':"),
        answers("ValueWrittenUntrimmed",
                without(withArgument(kGitPasswordPrompt), &Invocation::password, " p@ss word\t"), " p@ss word\t"),

        // The argument: trimmed of Unicode white space, echoed with its letter case, never replaced by input.
        fails("ArgumentTrimmedAndEchoedAsGiven",
              without(withArgument("\r\n\t Password for 'https://Git.Example.COM':  \n"), &Invocation::password),
              "Password for 'https://Git.Example.COM':"),
        fails("UnicodeWhiteSpaceTrimmed", withArgument("\u00A0\u2009\u3000Who goes there?\u2028\u0085", other),
              kNeitherPrompt),
        fails("NonAsciiPromptEchoed", without(withArgument("Password für 'https://h':"), &Invocation::password),
              "Password für 'https://h':"),
        fails("BlankArgumentIsEmptyPrompt", withArgument(" \t\n", other), ""),
        answers(
            "BlankArgumentDoesNotReadInput",
            [] {
                Invocation invocation = withArgument("   ");
                invocation.input = "Password for 'https://h':";
                return invocation;
            }(),
            kUser),
        answers(
            "EmptyArgumentReadsInput",
            [] {
                Invocation invocation = withArgument("");
                invocation.input = "Password for 'https://h':\n";
                return invocation;
            }(),
            kToken),
        answers(
            "FurtherArgumentsIgnored",
            [] {
                Invocation invocation;
                invocation.arguments = QStringList{QStringLiteral("Username for 'x':"), QStringLiteral("password")};
                return invocation;
            }(),
            kUser),

        // Standard input, read to its end; anything but valid UTF-8 leaves the prompt empty.
        answers("InputPasswordPrompt", withInput("Password for 'https://h':\n"), kToken),
        answers("InputUsernamePromptCrLf", withInput("Username for 'https://h':\r\n"), kUser),
        fails("InputTrimmedAndEchoed", without(withInput("  Token for 'h':\n\n"), &Invocation::password),
              "Token for 'h':"),
        answers("InputEmptyNoMode", withInput(""), kUser),
        fails("InputEmptyModeOther", withInput("", other), ""),
        answers("InputReadToEnd", withInput(QByteArray(300 * 1024, 'x') + " password"), kToken),
        answers("InputInvalidByte", withInput("Password for 'h':\xFF"), kUser),
        fails("InputInvalidByteModeOther", withInput("Password for 'h':\xFF", other), ""),
        answers("InputOverlongSlash", withInput("\xC0\xAF password"), kUser),
        answers("InputSurrogate", withInput("\xED\xA0\x80 password"), kUser),
        answers("InputTruncatedSequence", withInput("password \xE2\x82"), kUser),
    };
}

// Keeps test output readable: the name says which row failed, the expectations say how.
void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

class AskpassAnswerTable : public ::testing::TestWithParam<Case> {};

TEST_P(AskpassAnswerTable, WritesExactOutputAndStatus)
{
    const Case& c = GetParam();
    const Result result = runAskpass(c.invocation);
    EXPECT_EQ(result.exitCode, c.exitCode);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, c.err);
}

INSTANTIATE_TEST_SUITE_P(Cases, AskpassAnswerTable, ::testing::ValuesIn(answerTable()),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// A failed read of standard input only leaves the prompt empty; the answer then follows the mode.
TEST(AskpassProgram, UnreadableInputCountsAsEmptyPrompt)
{
    QTemporaryDir directory;
    ASSERT_TRUE(directory.isValid());
    for (const auto& [mode, exitCode, out, err] : {
             std::tuple{Variable{}, 0, QByteArray(kUser) + '\n', QByteArray{}},
             std::tuple{Variable{"other"}, 1, QByteArray{}, noCredential("")},
         }) {
        Invocation invocation;
        invocation.mode = mode;
        QProcess process;
        process.setProcessEnvironment(environmentFor(invocation));
        // Reading a directory fails with EISDIR.
        process.setStandardInputFile(directory.path());
        process.start(QStringLiteral(TESSARINE_ASKPASS_PATH), {});
        const Result result = finish(process, {});
        EXPECT_EQ(result.exitCode, exitCode);
        EXPECT_EQ(result.out, out);
        EXPECT_EQ(result.err, err);
    }
}

// git reads an empty answer as a real one, so an answer that could not be written must not exit 0.
TEST(AskpassProgram, AnswerThatCannotBeWrittenFails)
{
    Invocation invocation = withArgument(kGitPasswordPrompt);
    QProcess process;
    process.setProcessEnvironment(environmentFor(invocation));
    process.setStandardOutputFile(QStringLiteral("/dev/full"));
    process.start(QStringLiteral(TESSARINE_ASKPASS_PATH), *invocation.arguments);
    const Result result = finish(process, {});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, "tessarine-askpass error: Could not write the answer to standard output\n");
    EXPECT_FALSE(result.err.contains(kToken));
}

// A file on standard input is read in whole 64 KB blocks, so each row can put the bytes it is about
// right across the first block boundary (or the end of the echoed head, which lies at the same place).
constexpr qsizetype kBlock = 64 * 1024;

QByteArray straddling(const QByteArray& text, qsizetype bytesBeforeBoundary, char filler = 'x')
{
    return QByteArray(kBlock - bytesBeforeBoundary, filler) + text;
}

Result runWithInputFile(const Invocation& invocation, const QString& path)
{
    QProcess process;
    process.setProcessEnvironment(environmentFor(invocation));
    process.setStandardInputFile(path);
    process.start(QStringLiteral(TESSARINE_ASKPASS_PATH), {});
    return finish(process, {});
}

// Long inputs are classified and checked as a whole, but only their head is kept and echoed.
TEST(AskpassProgram, LongInputIsJudgedWholeAcrossReadBoundaries)
{
    const QByteArray kelvin = "\xE2\x84\xAA";
    const QByteArray eAcute = "\xC3\xA9";
    struct Row {
        const char* name;
        QByteArray input;
        Variable password;
        int exitCode;
        QByteArray out;
        QByteArray err;
    };
    const QByteArray token = QByteArray(kToken) + '\n';
    const QByteArray user = QByteArray(kUser) + '\n';
    const std::vector<Row> rows{
        {"word split by the boundary", straddling(" password", 4), kToken, 0, token, {}},
        {"Kelvin sign split by the boundary", straddling(" TO" + kelvin + "EN", 4), kToken, 0, token, {}},
        {"character split by the boundary stays valid", straddling(eAcute + " password", 1), kToken, 0, token, {}},
        {"stray byte far past the head", QByteArray(200 * 1024, 'x') + "\xFF password", kToken, 0, user, {}},
        {"truncated sequence at the end", QByteArray(100 * 1024, 'x') + " password \xE2\x82", kToken, 0, user, {}},
        // The echo stops at the head and drops the character the cut splits.
        {"echo keeps the head only",
         straddling(eAcute + " Password:", 1, 'a'),
         std::nullopt,
         1,
         {},
         noCredential(QByteArray(kBlock - 1, 'a'))},
    };
    QTemporaryDir directory;
    ASSERT_TRUE(directory.isValid());
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QString path = directory.filePath(QStringLiteral("input"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(row.input), row.input.size());
        file.close();
        Invocation invocation;
        invocation.password = row.password;
        const Result result = runWithInputFile(invocation, path);
        EXPECT_EQ(result.exitCode, row.exitCode);
        EXPECT_EQ(result.out, row.out);
        EXPECT_EQ(result.err, row.err);
    }
}

// 100 MB on standard input (a sparse file of NUL bytes, valid UTF-8, with the word at its very end) is
// answered from the whole input without holding it: the child's peak memory stays far below its size.
TEST(AskpassProgram, HugeInputIsAnsweredInSmallMemory)
{
    QTemporaryDir directory;
    ASSERT_TRUE(directory.isValid());
    const QString path = directory.filePath(QStringLiteral("huge"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    constexpr qint64 kSize = 100LL * 1024 * 1024;
    ASSERT_TRUE(file.resize(kSize));
    ASSERT_TRUE(file.seek(kSize));
    ASSERT_EQ(file.write(" password"), 9);
    file.close();

    const Result result = runWithInputFile(Invocation{}, path);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out, QByteArray(kToken) + '\n');

    // The largest resident size of any child this test program has waited for, in KB.
    rusage usage{};
    ASSERT_EQ(getrusage(RUSAGE_CHILDREN, &usage), 0);
    EXPECT_LT(usage.ru_maxrss, 32 * 1024);
}

} // namespace
