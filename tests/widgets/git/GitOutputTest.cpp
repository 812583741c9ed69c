#include "widgets/git/GitOutput.h"
#include "support/QtPrinters.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

using namespace tessarine::widgets::git;

namespace {

// Entries as `status --porcelain -z` prints them: each ended by a NUL.
QByteArray nul(std::initializer_list<const char*> fields)
{
    QByteArray bytes;
    for (const char* field : fields) {
        bytes.append(field);
        bytes.append('\0');
    }
    return bytes;
}

TEST(GitOutput, CountsReadAsWholeNonNegativeNumbers)
{
    const std::vector<std::pair<std::optional<QString>, qint64>> cases{
        {QStringLiteral("3"), 3},   {QStringLiteral("  3 \n"), 3},
        {QStringLiteral("+4"), 4},  {QStringLiteral("-2"), 0},
        {QStringLiteral("abc"), 0}, {QStringLiteral("3abc"), 0},
        {QStringLiteral(""), 0},    {QStringLiteral("-"), 0},
        {std::nullopt, 0},          {QStringLiteral("99999999999999999999"), 0}};
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(parseCount(text), expected) << (text ? text->toStdString() : "<none>");
    EXPECT_EQ(parseCurrentBranch(QStringLiteral("  main\n")), QStringLiteral("main"));
    EXPECT_EQ(parseCurrentBranch(std::nullopt), QString());
}

TEST(GitOutput, StatusEntriesCountRenamesOnce)
{
    EXPECT_EQ(countStatusEntries(QByteArray()), 0);
    EXPECT_EQ(countStatusEntries(nul({" M a", "?? b", "A  c"})), 3);
    // A rename carries its old path as one more field.
    EXPECT_EQ(countStatusEntries(nul({"R  new", "old", " M x"})), 2);
    // A name holding a line break is one entry, not two.
    EXPECT_EQ(countStatusEntries(nul({"?? two\nlines"})), 1);
}

struct StatusCase {
    QByteArray entry;
    QString path;
    QString displayName;
    bool staged;
    QList<QByteArray> gitPaths;
};

TEST(GitOutput, ChangedFilesKeepNamesExactly)
{
    const std::vector<StatusCase> cases{
        {QByteArray("?? a b.txt"), "a b.txt", "a b.txt", false, {"a b.txt"}},
        {QByteArray("A  new.txt"), "new.txt", "new.txt", true, {"new.txt"}},
        {QByteArray(" M sub/dir/file.txt"), "sub/dir/file.txt", "file.txt", false, {"sub/dir/file.txt"}},
        {QByteArray("MM both.txt"), "both.txt", "both.txt", true, {"both.txt"}},
        {QByteArray("!! ignored.log"), "ignored.log", "ignored.log", false, {"ignored.log"}},
        {QByteArray("?? \xc3\xa9t\xc3\xa9.txt"),
         QString::fromUtf8("\xc3\xa9t\xc3\xa9.txt"),
         QString::fromUtf8("\xc3\xa9t\xc3\xa9.txt"),
         false,
         {QByteArray("\xc3\xa9t\xc3\xa9.txt")}},
        // Not UTF-8: shown as well as it reads, handed to git as the bytes it printed.
        {QByteArray("?? caf\xe9.txt"),
         QString::fromUtf8("caf\xef\xbf\xbd.txt"),
         QString::fromUtf8("caf\xef\xbf\xbd.txt"),
         false,
         {QByteArray("caf\xe9.txt")}},
        {QByteArray("?? --force"), "--force", "--force", false, {"--force"}},
        {QByteArray("?? a -> b"), "a -> b", "a -> b", false, {"a -> b"}},
        {QByteArray("?? folder/"), "folder/", "folder", false, {"folder/"}},
        {QByteArray(" M  lead space"), " lead space", " lead space", false, {" lead space"}},
    };
    for (const StatusCase& c : cases) {
        const QList<ChangedFile> files = parseChangedFiles(c.entry + '\0');
        ASSERT_EQ(files.size(), 1) << c.entry.toStdString();
        EXPECT_EQ(files[0].path, c.path) << c.entry.toStdString();
        EXPECT_EQ(files[0].id, c.path);
        EXPECT_EQ(files[0].displayName, c.displayName) << c.entry.toStdString();
        EXPECT_EQ(files[0].staged, c.staged) << c.entry.toStdString();
        EXPECT_EQ(files[0].gitPaths, c.gitPaths) << c.entry.toStdString();
    }

    // A rename: git prints the new path, then the old one.
    const QList<ChangedFile> renamed = parseChangedFiles(nul({"R  docs/new name.md", "old name.md", "?? x"}));
    ASSERT_EQ(renamed.size(), 2);
    EXPECT_EQ(renamed[0].path, QStringLiteral("old name.md -> docs/new name.md"));
    EXPECT_EQ(renamed[0].displayName, QStringLiteral("docs/new name.md"));
    EXPECT_TRUE(renamed[0].staged);
    EXPECT_EQ(renamed[0].gitPaths, (QList<QByteArray>{"old name.md", "docs/new name.md"}));
    EXPECT_EQ(renamed[1].path, QStringLiteral("x"));

    EXPECT_TRUE(parseChangedFiles(QByteArray()).isEmpty());
    EXPECT_TRUE(parseChangedFiles(nul({"?? "})).isEmpty());
}

TEST(GitOutput, BranchListingLeavesOutADetachedHead)
{
    const QByteArray output("(HEAD detached at 1a2b3c4)\nrefs/heads/(odd)\nrefs/heads/feature/x\nrefs/heads/main\n");
    EXPECT_EQ(parseBranchNames(output), (QStringList{"(odd)", "feature/x", "main"}));
    EXPECT_TRUE(parseBranchNames(QByteArray()).isEmpty());
}

TEST(GitOutput, CredentialFailuresAreRecognisedByExactPhrase)
{
    const std::vector<std::pair<QString, bool>> cases{
        {"fatal: could not read Username for 'https://host': terminal prompts disabled", true},
        {"fatal: Authentication failed for 'https://host/repo.git/'", true},
        {"remote: Permission denied to user.", true},
        {"fatal: could not read Password: Device not configured", true},
        {"fatal: could not read Username for 'https://host': No such device or address", true},
        {"fatal: authentication failed for 'https://host/'", false},
        {"! [rejected] main -> main (non-fast-forward)", false},
        {"", false}};
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(isCredentialPromptFailure(text), expected) << text.toStdString();
}

TEST(GitOutput, RenameEntriesExpandToBothPaths)
{
    EXPECT_EQ(expandRenamedPaths({}), QStringList());
    EXPECT_EQ(expandRenamedPaths({"a.txt", "old.txt -> new.txt", "b"}),
              (QStringList{"a.txt", "old.txt", "new.txt", "b"}));
    EXPECT_EQ(expandRenamedPaths({"\told -> \t new \t", " -> x"}), (QStringList{"old", "new", "x"}));
}

TEST(GitOutput, UrlUserInformationIsMaskedForLogs)
{
    EXPECT_EQ(maskUrlUserInfo("fatal: unable to access 'https://alice:ghp_secret@github.example/r.git/': 403"),
              QStringLiteral("fatal: unable to access 'https://***@github.example/r.git/': 403"));
    EXPECT_EQ(maskUrlUserInfo("push ssh://git@host/x and http://u:p@h:8080/y"),
              QStringLiteral("push ssh://***@host/x and http://***@h:8080/y"));
    EXPECT_EQ(maskUrlUserInfo("nothing here, user@example.test"), QStringLiteral("nothing here, user@example.test"));
}

// What a failure shows of git's output: as a terminal would have left it, credentials masked, and
// never more than a popover can hold.
TEST(GitOutput, ShownOutputIsWhatATerminalWouldShowBounded)
{
    const std::vector<std::pair<QString, QString>> cases{
        // A progress counter rewritten after carriage returns leaves its last state.
        {QStringLiteral("Counting objects: 50% (1/2)\rCounting objects: 100% (2/2), done.\nerror: failed"),
         QStringLiteral("Counting objects: 100% (2/2), done.\nerror: failed")},
        // The spaces git pads a remote's lines with, and CRLF endings, go; inner blank lines stay.
        {QStringLiteral("remote: src/a.c:3: bad        \r\nremote:\n\nremote: fix it        \n"),
         QStringLiteral("remote: src/a.c:3: bad\nremote:\n\nremote: fix it")},
        {QStringLiteral("\n\n  To https://user:secret@example.test/r.git\n\n"),
         QStringLiteral("  To https://***@example.test/r.git")},
        {QString(), QString()},
    };
    for (const auto& [printed, shown] : cases)
        EXPECT_EQ(shownGitOutput(printed), shown) << printed.toStdString();

    QStringList many;
    for (int i = 0; i < 1000; ++i)
        many.append(QStringLiteral("remote: line %1").arg(i));
    const QStringList lines = shownGitOutput(many.join(u'\n')).split(u'\n');
    EXPECT_EQ(lines.size(), kShownOutputLines + 1);
    EXPECT_EQ(lines.first(), QStringLiteral("remote: line 0"));
    EXPECT_EQ(lines.at(kShownOutputLines / 2), QStringLiteral("\u2026")) << "the cut is marked";
    EXPECT_EQ(lines.last(), QStringLiteral("remote: line 999")) << "the end, where git says why, shows";

    const QString huge = shownGitOutput(QString(10 * 1000 * 1000, u'x'));
    EXPECT_LE(huge.size(), kShownOutputChars + 2);
    EXPECT_TRUE(huge.startsWith(QStringLiteral("xxxx"))) << "a giant line shows its start";
    EXPECT_TRUE(huge.endsWith(QStringLiteral("\u2026")));
}

TEST(GitOutput, PathsStandardiseAndNameTheirLastComponent)
{
    tessarine::testing::TempHome home;
    EXPECT_EQ(standardizedPath("~/Projects/app/"), home.path() + QStringLiteral("/Projects/app"));
    EXPECT_EQ(standardizedPath("~"), home.path());
    EXPECT_EQ(standardizedPath("/a/./b/../c//d/"), QStringLiteral("/a/c/d"));
    EXPECT_EQ(standardizedPath("~other/x"), QStringLiteral("~other/x"));
    EXPECT_EQ(standardizedPath(""), QString());
    EXPECT_EQ(lastPathComponent("a/b/"), QStringLiteral("b"));
    EXPECT_EQ(lastPathComponent("/"), QStringLiteral("/"));
    EXPECT_EQ(lastPathComponent("plain"), QStringLiteral("plain"));
}

} // namespace
