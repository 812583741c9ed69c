/*
 * Checks how an Exec line is split into arguments and how a desktop entry file becomes a command
 * to run. The parameterised cases give splitExecLine bare strings, so only spacing, quotes and
 * escapes matter there. The other test writes files under a temporary home and goes through
 * DesktopEntry::read and commandLine, which add the choice of group and the field codes.
 */
#include "platform/workspace/DesktopEntry.h"
#include "support/TempHome.h"

#include <QFile>

#include <gtest/gtest.h>

using tessarine::platform::DesktopEntry;
using tessarine::platform::splitExecLine;

namespace {

struct ExecCase {
    const char* exec;
    // No value means the line must be refused, as for an unclosed quote or nothing but blanks;
    // that is not the same as an empty list.
    std::optional<QStringList> arguments;
};

class ExecLine : public ::testing::TestWithParam<ExecCase> {};

TEST_P(ExecLine, SplitsLikeTheDesktopEntryRules)
{
    const ExecCase& c = GetParam();
    EXPECT_EQ(splitExecLine(QString::fromUtf8(c.exec)), c.arguments) << c.exec;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExecLine,
    ::testing::Values(
        ExecCase{"gitk", QStringList{"gitk"}},
        ExecCase{"  /opt/tool/bin/tool   --flag  ", QStringList{"/opt/tool/bin/tool", "--flag"}},
        ExecCase{R"("/opt/My Tool/tool" --name "two words")", QStringList{"/opt/My Tool/tool", "--name", "two words"}},
        ExecCase{R"(tool "a \"quoted\" \$HOME \`x\` \\ back")", QStringList{"tool", R"(a "quoted" $HOME `x` \ back)"}},
        // No shell: separators of a shell are plain characters.
        ExecCase{"tool ; rm -rf / && echo $(id)", QStringList{"tool", ";", "rm", "-rf", "/", "&&", "echo", "$(id)"}},
        ExecCase{R"(tool "unclosed)", std::nullopt}, ExecCase{"   ", std::nullopt}));

TEST(DesktopEntry, ReadsTheEntryGroupAndExpandsFieldCodes)
{
    tessarine::testing::TempHome home;
    const QString path = home.file(QStringLiteral("applications/git-client.desktop"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Name[de] and the action group's Name and Exec are decoys: none may replace the values of the
    // main group.
    file.write("# comment\n"
               "[Desktop Entry]\n"
               "Type=Application\n"
               "Name=Git Client\n"
               "Name[de]=Git-Programm\n"
               "Icon=git-client\n"
               "Exec=git-client --new-window %U --title=%c %i --percent=100%%\n"
               "Path=/tmp\n"
               "[Desktop Action Other]\n"
               "Name=Other\n"
               "Exec=other\n");
    // Closing writes out the buffered text, which read() needs because it opens the path itself.
    file.close();

    const auto entry = DesktopEntry::read(path);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->name, QStringLiteral("Git Client"));
    EXPECT_EQ(entry->icon, QStringLiteral("git-client"));
    EXPECT_EQ(entry->workingDirectory, QStringLiteral("/tmp"));
    // With no URLs given %U disappears, %c stays within one argument despite the space in the
    // name, %i turns into two arguments, and %% becomes one percent sign.
    EXPECT_EQ(entry->commandLine(), (QStringList{"git-client", "--new-window", "--title=Git Client", "--icon",
                                                 "git-client", "--percent=100%"}));
    EXPECT_TRUE(DesktopEntry::isDesktopEntryPath(path));
    EXPECT_FALSE(DesktopEntry::isDesktopEntryPath(home.file(QStringLiteral("tool.desktop.bak"))));

    const QString notAnEntry = home.file(QStringLiteral("plain.desktop"));
    QFile plain(notAnEntry);
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.write("Name=No group\n");
    plain.close();
    EXPECT_FALSE(DesktopEntry::read(notAnEntry));
    EXPECT_FALSE(DesktopEntry::read(home.file(QStringLiteral("missing.desktop"))));
}

} // namespace
