/*
 * Checks how a .desktop file turns into an entry, at three levels: parsing text held in memory,
 * deriving an id from a path, and reading real files, which brings the two together. Parsing and
 * reading give an empty result for anything that is no entry, so the tests assert success before
 * they look inside. The file tests create their own folder below a temporary home and pass that
 * same folder as the applications folder.
 */
#include "platform/workspace/DesktopEntry.h"

#include "support/TempHome.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace tessarine::platform;

namespace {

TEST(DesktopEntry, ReadsTheEntryGroupWithEscapesAndLocalisedName)
{
    // The comment, the \r\n ending and the spaces around "=" must all be tolerated. After the C++
    // escapes, the Exec value holds \s and a double backslash, which the parser turns into a space
    // and a single backslash.
    const QByteArray text = "# comment\n"
                            "[Desktop Entry]\r\n"
                            "Type = Application\n"
                            "Name=Files\n"
                            "Name[de]=Dateien\n"
                            "Name[de_AT]=Dateien (AT)\n"
                            "Name[fr@latin]=Fichiers\n"
                            "Icon=org.gnome.Nautilus\n"
                            "Exec=nautilus\\s--new-window \"a\\\\b\" %U\n"
                            "TryExec=nautilus\n"
                            "StartupWMClass=Nautilus\n"
                            "Terminal=false\n"
                            "NoDisplay=true\n"
                            "DBusActivatable=true\n"
                            "[Desktop Action new-window]\n"
                            "Name=New Window\n"
                            "Exec=nautilus --other\n";
    const auto plain = parseDesktopEntry(text);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->type, "Application");
    // The action group at the end repeats Name and Exec; a parser that read on past the entry
    // group would report "New Window" here.
    EXPECT_EQ(plain->name, "Files");
    EXPECT_EQ(plain->icon, "org.gnome.Nautilus");
    // String escapes are undone; the Exec quoting stays for the Exec parser.
    EXPECT_EQ(plain->exec, "nautilus --new-window \"a\\b\" %U");
    EXPECT_EQ(plain->tryExec, "nautilus");
    EXPECT_EQ(plain->startupWMClass, "Nautilus");
    EXPECT_TRUE(plain->noDisplay);
    EXPECT_TRUE(plain->dbusActivatable);
    EXPECT_FALSE(plain->terminal);

    // The most specific key wins: de_AT has its own name, while de_DE falls back to Name[de].
    // fr_FR@latin finds Name[fr@latin] without the country, and a locale with no matching key gets
    // the plain Name.
    struct LocaleCase {
        const char* locale;
        const char* name;
    } cases[] = {{"de_DE.UTF-8", "Dateien"},  {"de_AT.UTF-8", "Dateien (AT)"},
                 {"fr_FR@latin", "Fichiers"}, {"C", "Files"},
                 {"it_IT.UTF-8", "Files"},    {"", "Files"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        const auto entry = parseDesktopEntry(text, localeKeysFor(QString::fromLatin1(c.locale)));
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->name, QString::fromUtf8(c.name));
    }
}

TEST(DesktopEntry, TextWithoutTheEntryGroupFirstIsNoEntry)
{
    EXPECT_FALSE(parseDesktopEntry("Name=Files\n"));
    // The right group is present but comes second, and that alone is enough to refuse the text.
    EXPECT_FALSE(parseDesktopEntry("[Other Group]\nName=X\n[Desktop Entry]\nName=Files\n"));
    EXPECT_FALSE(parseDesktopEntry(""));
}

TEST(DesktopEntry, IdsComeFromThePathBelowTheApplicationsFolder)
{
    const QStringList dirs{"/home/u/.local/share/applications", "/usr/share/applications"};
    EXPECT_EQ(desktopFileId("/usr/share/applications/org.gnome.Nautilus.desktop", dirs), "org.gnome.Nautilus");
    // The path below the folder counts, with "/" turned into "-" and the extension dropped:
    // kde4/kate.desktop becomes kde4-kate.
    EXPECT_EQ(desktopFileId("/usr/share/applications/kde4/kate.desktop", dirs), "kde4-kate");
    EXPECT_EQ(desktopFileId("/home/u/.local/share/applications/my.desktop", dirs), "my");
    // Below neither folder, so only the file name is left to make the id from.
    EXPECT_EQ(desktopFileId("/opt/tools/Tool.desktop", dirs), "Tool");
}

TEST(DesktopEntry, ReadsAFileOnlyWithTheExactExtensionAndFallsBackToTheFileName)
{
    tessarine::testing::TempHome home;
    const QString dir = home.file("apps");
    QDir().mkpath(dir);
    // Both files get the same content, so the extension is the only reason for the second one to
    // be refused. The content has no Name, which makes displayName() fall back to "tool".
    for (const char* name : {"tool.desktop", "tool.DESKTOP"}) {
        // Destroyed at the end of each pass, which flushes and closes the file before it is read
        // below.
        QFile file(dir + '/' + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Desktop Entry]\nType=Application\nExec=tool\n");
    }
    const auto entry = readDesktopEntry(dir + "/tool.desktop", {dir}, {});
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->id, "tool");
    EXPECT_EQ(entry->filePath, dir + "/tool.desktop");
    EXPECT_EQ(entry->displayName(), "tool");
    EXPECT_FALSE(readDesktopEntry(dir + "/tool.DESKTOP", {dir}, {}));
    EXPECT_FALSE(readDesktopEntry(dir + "/missing.desktop", {dir}, {}));
}

// Opening a FIFO for reading waits for a writer; returning at all shows it was never opened.
TEST(DesktopEntry, AFifoUnderAnEntrysNameIsNoEntry)
{
    tessarine::testing::TempHome home;
    const QString dir = home.file("apps");
    QDir().mkpath(dir);
    // Asserted, because without the FIFO the check below would pass merely for a missing file.
    // Mode 0600 lets the owner read it, so permissions are not what refuses it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir + "/pipe.desktop").constData(), 0600), 0);
    EXPECT_FALSE(readDesktopEntry(dir + "/pipe.desktop", {dir}, {}));
}

} // namespace
