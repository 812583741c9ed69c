#include "platform/workspace/DesktopWorkspace.h"
#include "platform/workspace/DetachedProcess.h"

#include "WorkspaceFixtures.h"
#include "support/FakeWindowSystem.h"
#include "support/X11Session.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cerrno>

using namespace tessarine::platform;
using tessarine::testing::ApplicationFolders;
using tessarine::testing::FakeWindowSystem;
using tessarine::testing::X11Session;

namespace {

const QString kLaunchFixture = QStringLiteral(TESSARINE_FIXTURE_APP);

QJsonObject waitForReport(const QString& path)
{
    QJsonObject report;
    X11Session::waitUntil(
        [&] {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                return false;
            report = QJsonDocument::fromJson(file.readAll()).object();
            return !report.isEmpty();
        },
        10000);
    return report;
}

QStringList argumentsOf(const QJsonObject& report)
{
    QStringList args;
    for (const auto& value : report.value("arguments").toArray())
        args << value.toString();
    return args;
}

class LaunchTest : public ::testing::Test {
protected:
    QString reportPath() const { return apps.home.file("report.json"); }
    // An entry whose Exec line runs the fixture with `arguments` (already in Exec syntax).
    QString fixtureEntry(const QString& name, const QByteArray& arguments, const QByteArray& extra = {})
    {
        return apps.app(name, "Exec=\"" + kLaunchFixture.toUtf8() + "\" --no-window --report \"" + reportPath().toUtf8()
                                  + "\" " + arguments + "\nIcon=fixture-icon\n" + extra);
    }

    ApplicationFolders apps;
    FakeWindowSystem windows;
    DesktopWorkspace workspace{windows, [this] {
                                   DesktopWorkspace::Options options;
                                   options.applicationDirs = [this] { return apps.dirs(); };
                                   options.localeKeys = {};
                                   return options;
                               }()};
};

TEST_F(LaunchTest, StartsTheParsedArgumentsWithoutAShellAndRecordsTheLaunch)
{
    const QString entry = fixtureEntry("org.example.Fixture.desktop",
                                       "\"; touch pwned\" \"\\\\$(id)\" %U %i %c %k 100%%",
                                       "Path=" + apps.home.path().toUtf8() + "\n");
    ASSERT_TRUE(workspace.launch(entry));
    const QJsonObject report = waitForReport(reportPath());
    ASSERT_FALSE(report.isEmpty());
    EXPECT_EQ(argumentsOf(report), QStringList({"--no-window", "--report", reportPath(), "; touch pwned", "$(id)",
                                                "--icon", "fixture-icon", "org.example.Fixture", entry, "100%"}));
    EXPECT_FALSE(QFileInfo::exists(apps.home.file("pwned")));
    EXPECT_EQ(report.value("cwd").toString(), apps.home.path());
    // The launched process names its entry and itself, so it can be told apart from its children.
    EXPECT_EQ(report.value("launchedFile").toString(), entry);
    EXPECT_EQ(report.value("launchedPid").toString(), QString::number(report.value("pid").toInteger()));
}

TEST_F(LaunchTest, ABrokenEntryIsNotLaunched)
{
    struct Case {
        const char* name;
        QByteArray body;
    } cases[] = {
        {"malformed.desktop", "[Desktop Entry]\nType=Application\nExec=" + kLaunchFixture.toUtf8() + " ; rm -rf ~\n"},
        {"missing.desktop", "[Desktop Entry]\nType=Application\nExec=no-such-program-anywhere\n"},
        {"tryexec.desktop", "[Desktop Entry]\nType=Application\nTryExec=no-such-program\nExec=" + kLaunchFixture.toUtf8() + "\n"},
        {"link.desktop", "[Desktop Entry]\nType=Link\nURL=https://example.org\n"},
        {"noexec.desktop", "[Desktop Entry]\nType=Application\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = apps.write(apps.system, QString::fromLatin1(c.name), c.body);
        EXPECT_FALSE(workspace.launch(path));
        EXPECT_FALSE(workspace.launch(path)); // logged once, refused every time
    }
    EXPECT_FALSE(workspace.launch(apps.home.file("nowhere.desktop")));
    EXPECT_FALSE(QFileInfo::exists(reportPath()));
}

TEST(DetachedProcess, ReportsAProgramThatCannotBeRun)
{
    DetachedProcessRequest request;
    request.program = QStringLiteral("/nonexistent/program");
    const auto missing = startDetachedProcess(request);
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error(), ENOENT);

    request.program = QStringLiteral("relative-name");
    EXPECT_FALSE(startDetachedProcess(request).has_value());

    // Executable by its mode, but no program: the exec fails in the child and is reported here.
    tessarine::testing::TempHome home;
    const QString text = home.file("not-a-program");
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("plain text\n");
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    request.program = text;
    const auto refused = startDetachedProcess(request);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(), ENOEXEC);
}

TEST(DesktopWorkspace, BusNamesAndObjectPathsFollowTheEntryId)
{
    EXPECT_EQ(DesktopWorkspace::busNameForId("org.gnome.Calculator"), "org.gnome.Calculator");
    EXPECT_EQ(DesktopWorkspace::objectPathForId("org.example.my-app"), "/org/example/my_app");
    EXPECT_FALSE(DesktopWorkspace::busNameForId("firefox"));
    EXPECT_FALSE(DesktopWorkspace::busNameForId("kde4-kate..x"));
    EXPECT_FALSE(DesktopWorkspace::busNameForId("org.1bad"));
}

} // namespace
