#include "platform/workspace/DesktopEntryIndex.h"
#include "platform/workspace/RunningApplications.h"

#include "support/FakeWindowSystem.h"
#include "WorkspaceFixtures.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace tessarine::platform;
using tessarine::testing::ApplicationFolders;
using tessarine::testing::FakeProc;
using tessarine::testing::FakeWindowSystem;

namespace {

WindowInfo windowOf(WindowId id, qint64 pid, const QString& wmClass, const QString& wmInstance = {})
{
    WindowInfo info;
    info.id = id;
    info.pid = pid;
    info.wmClass = wmClass;
    info.wmInstance = wmInstance;
    return info;
}

TEST(DesktopEntryIndex, UserEntriesHideSystemOnesAndHiddenEntriesHideToo)
{
    ApplicationFolders apps;
    apps.app("editor.desktop", "Exec=editor\n");
    apps.app("editor.desktop", "Exec=my-editor\n", apps.user);
    apps.app("gone.desktop", "Exec=gone\n");
    apps.app("gone.desktop", "Hidden=true\n", apps.user);
    apps.app("kde/kate.desktop", "Exec=kate\n");
    apps.write(apps.system, "link.desktop", "[Desktop Entry]\nType=Link\nURL=https://example.org\n");
    apps.settle();
    DesktopEntryIndex index([&] { return apps.dirs(); }, {});
    EXPECT_TRUE(index.refreshIfStale());

    QStringList ids;
    for (const auto& entry : index.entries())
        ids << entry.id;
    ids.sort();
    EXPECT_EQ(ids, QStringList({"editor", "kde-kate"}));
    EXPECT_EQ(index.entryForId("editor")->exec, "my-editor");
    EXPECT_FALSE(index.entryForId("gone"));
    EXPECT_FALSE(index.refreshIfStale());

    // A new file changes its folder: the next check reads the folders again.
    const quint64 before = index.revision();
    apps.app("new.desktop", "Exec=new\n");
    EXPECT_TRUE(index.refreshIfStale());
    EXPECT_GT(index.revision(), before);
    EXPECT_TRUE(index.entryForId("new"));
}

// A folder's stamp comes from a coarse clock: an entry added within the same tick as the scan leaves
// the stamp where it was, and must still be found.
TEST(DesktopEntryIndex, AnEntryAddedInTheSameClockTickAsTheScanIsStillFound)
{
    ApplicationFolders apps;
    apps.app("first.desktop", "Exec=first\n");
    const QDateTime tick = QDateTime::currentDateTimeUtc();
    ApplicationFolders::stamp(apps.system, tick);
    DesktopEntryIndex index([&] { return apps.dirs(); }, {});
    ASSERT_TRUE(index.refreshIfStale());

    apps.app("second.desktop", "Exec=second\n");
    ApplicationFolders::stamp(apps.system, tick);
    EXPECT_TRUE(index.refreshIfStale());
    EXPECT_TRUE(index.entryForId("second"));

    // Once the folders have been quiet for a while, checking costs no rescan.
    apps.settle();
    index.refreshIfStale();
    EXPECT_FALSE(index.refreshIfStale());

    // Nor does a folder stamped in the future (a skewed clock, an unpacked archive).
    ApplicationFolders::stamp(apps.user, QDateTime::currentDateTimeUtc().addSecs(3600));
    EXPECT_TRUE(index.refreshIfStale());
    EXPECT_FALSE(index.refreshIfStale());
}

TEST(DesktopEntryIndex, WindowClassAndExecutableMatchOnlyWhenUnambiguous)
{
    ApplicationFolders apps;
    const QString bin = apps.home.file("bin");
    QDir().mkpath(bin);
    auto program = [&](const QString& name) {
        const QString path = bin + '/' + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    };
    const QString editor = program("editor");
    const QString office = program("office");
    const QString python = program("python3");
    apps.app("org.example.Editor.desktop", "Exec=" + editor.toUtf8() + " %F\n");
    apps.app("code.desktop", "Exec=code\nStartupWMClass=Code\n");
    apps.app("writer.desktop", "Exec=" + office.toUtf8() + " --writer\nStartupWMClass=Office\n");
    apps.app("calc.desktop", "Exec=" + office.toUtf8() + " --calc\nStartupWMClass=Office\n");
    apps.app("script.desktop", "Exec=" + python.toUtf8() + " /usr/share/script/main.py\n");
    DesktopEntryIndex index([&] { return apps.dirs(); }, {});
    index.refreshIfStale();

    EXPECT_EQ(index.entryForWindowClass("org.example.editor", {})->id, "org.example.Editor");
    EXPECT_EQ(index.entryForWindowClass("Whatever", "org.example.Editor")->id, "org.example.Editor");
    EXPECT_EQ(index.entryForWindowClass("Code", "code-oss")->id, "code");
    EXPECT_FALSE(index.entryForWindowClass("Office", {})) << "two entries share the class";
    EXPECT_FALSE(index.entryForWindowClass("Unknown", {}));

    EXPECT_EQ(index.entryForExecutable(editor)->id, "org.example.Editor");
    EXPECT_FALSE(index.entryForExecutable(office)) << "two entries start the same program";
    EXPECT_EQ(index.entriesForExecutable(office).size(), 2) << "both are candidates";
    EXPECT_FALSE(index.entryForExecutable(python)) << "an interpreter names no application";
    EXPECT_TRUE(index.entriesForExecutable(python).isEmpty());
    EXPECT_FALSE(index.entryForExecutable(bin + "/missing"));
}

// The shape of a packaged GTK editor: a reverse-domain id, a window class that is its last part, a
// toolkit application id, and a settings entry that starts the same program.
TEST(DesktopEntryIndex, ReverseDomainIdsAreFoundByTheirLastPartAndTheToolkitsApplicationId)
{
    ApplicationFolders apps;
    apps.app("org.xfce.mousepad.desktop", "Exec=mousepad %U\nStartupNotify=true\n");
    apps.app("org.xfce.mousepad-settings.desktop", "Exec=mousepad --preferences\n");
    apps.app("org.example.Tool.desktop", "Exec=tool\n");
    apps.app("com.other.Tool.desktop", "Exec=other-tool\n");
    apps.app("viewer.desktop", "Exec=viewer\nStartupWMClass=mousepad\n");
    DesktopEntryIndex index([&] { return apps.dirs(); }, {});
    index.refreshIfStale();

    EXPECT_EQ(index.entryForApplicationId("org.xfce.mousepad")->id, "org.xfce.mousepad");
    EXPECT_EQ(index.entryForApplicationId("org.xfce.Mousepad")->id, "org.xfce.mousepad");
    EXPECT_FALSE(index.entryForApplicationId("org.xfce.mousepad.Helper"));
    EXPECT_FALSE(index.entryForApplicationId({}));
    EXPECT_EQ(index.entryForWindowClass("Mousepad", {})->id, "org.xfce.mousepad");
    EXPECT_EQ(index.entryForWindowClass("Mousepad", "mousepad")->id, "viewer")
        << "an entry naming the class in StartupWMClass comes before any guess from ids";
    EXPECT_FALSE(index.entryForWindowClass("tool", {})) << "two ids end in the same part";
    EXPECT_TRUE(index.entryForId("org.xfce.mousepad")->startupNotify);
}

class RunningApplicationsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        launched = apps.app("org.example.Launched.desktop", "Exec=launched\n");
        apps.app("org.example.Viewer.desktop", "Exec=viewer\nStartupWMClass=ViewerMain\n");
    }

    ApplicationFolders apps;
    FakeProc proc;
    FakeWindowSystem windows;
    DesktopEntryIndex index{[this] { return apps.dirs(); }, {}};
    RunningApplicationTracker tracker{windows, index, ProcessFactsReader(proc.root)};
    QString launched;
};

TEST_F(RunningApplicationsTest, MatchesByLaunchRecordThenWindowClassAndGroupsWindowsByProcess)
{
    proc.add(100, 5000, {"GIO_LAUNCHED_DESKTOP_FILE=" + launched, "GIO_LAUNCHED_DESKTOP_FILE_PID=100"});
    proc.add(200, 6000);
    proc.add(300, 7000);
    windows.putWindow(windowOf(1, 100, "SomethingElse"));
    windows.putWindow(windowOf(2, 200, "ViewerMain"));
    windows.putWindow(windowOf(3, 100, "SomethingElse"));
    windows.putWindow(windowOf(4, 300, "Unrelated"));

    const auto running = tracker.applications();
    ASSERT_EQ(running.size(), 3);
    EXPECT_EQ(running[0].desktopId(), "org.example.Launched");
    EXPECT_EQ(running[0].windows, QList<WindowId>({1, 3}));
    EXPECT_EQ(running[0].startTime, 5000u);
    EXPECT_EQ(running[1].desktopId(), "org.example.Viewer");
    EXPECT_FALSE(running[2].entry);
    EXPECT_EQ(running[2].localizedName(), "Unrelated");
}

// A program started from inside a launched application inherits its launch record; only the process
// the record names counts as that application.
TEST_F(RunningApplicationsTest, AnInheritedLaunchRecordIsNoMatch)
{
    proc.add(400, 9000, {"GIO_LAUNCHED_DESKTOP_FILE=" + launched, "GIO_LAUNCHED_DESKTOP_FILE_PID=100"});
    windows.putWindow(windowOf(7, 400, "Helper"));
    proc.add(401, 9001, {"GIO_LAUNCHED_DESKTOP_FILE=" + launched});
    windows.putWindow(windowOf(8, 401, "Child"));

    const auto running = tracker.applications();
    ASSERT_EQ(running.size(), 2);
    EXPECT_FALSE(running[0].entry);
    EXPECT_FALSE(running[1].entry);
}

// Two entries start one program (an editor and its settings entry), and the program was started from
// a terminal: nothing in its environment tells which.
TEST_F(RunningApplicationsTest, AProgramTwoEntriesStartIsToldApartByItsWindowElseKeepsBothAsCandidates)
{
    const QString bin = apps.home.file("bin");
    QDir().mkpath(bin);
    const QString editor = bin + "/editor";
    QFile program(editor);
    ASSERT_TRUE(program.open(QIODevice::WriteOnly));
    program.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    apps.app("org.example.Editor.desktop", "Exec=" + editor.toUtf8() + " %U\n");
    apps.app("org.example.EditorSettings.desktop", "Exec=" + editor.toUtf8() + " --preferences\n");

    struct Case {
        const char* what;
        QString wmClass;
        QString wmInstance;
        QString applicationId;
        std::optional<QString> entry;
        QStringList candidates;
    };
    const QList<Case> cases{
        {"the window class is the last part of one id", "Editor", "editor", {}, "org.example.Editor", {}},
        {"the toolkit names the application",
         "Unrelated",
         "unrelated",
         "org.example.EditorSettings",
         "org.example.EditorSettings",
         {}},
        {"nothing in the window tells",
         "Unrelated",
         "unrelated",
         {},
         std::nullopt,
         {"org.example.Editor", "org.example.EditorSettings"}},
    };
    qint64 pid = 600;
    for (const Case& c : cases) {
        proc.add(pid, 1000 + quint64(pid), {}, editor);
        WindowInfo window = windowOf(WindowId(pid), pid, c.wmClass, c.wmInstance);
        window.applicationId = c.applicationId;
        windows.putWindow(window);
        const auto app = tracker.applicationOfWindow(WindowId(pid));
        ASSERT_TRUE(app) << c.what;
        EXPECT_EQ(app->desktopId(), c.entry) << c.what;
        QStringList candidates;
        for (const auto& candidate : app->candidates)
            candidates << candidate.id;
        EXPECT_EQ(candidates, c.candidates) << c.what;
        ++pid;
    }

    // A caller that configured one of the candidates takes the program as that one.
    const auto unsure = tracker.applicationOfWindow(WindowId(pid - 1));
    EXPECT_TRUE(unsure->isApplication(QStringLiteral("org.example.Editor"), {}));
    EXPECT_TRUE(unsure->isApplication(std::nullopt, apps.system + "/org.example.EditorSettings.desktop"));
    EXPECT_FALSE(unsure->isApplication(QStringLiteral("org.example.Viewer"), {}));
    const auto sure = tracker.applicationOfWindow(WindowId(600));
    EXPECT_FALSE(sure->isApplication(QStringLiteral("org.example.EditorSettings"), {}))
        << "a program told apart is only its own entry";
}

TEST_F(RunningApplicationsTest, AReusedPidIsMatchedAfresh)
{
    proc.add(500, 100, {"GIO_LAUNCHED_DESKTOP_FILE=" + launched, "GIO_LAUNCHED_DESKTOP_FILE_PID=500"});
    windows.putWindow(windowOf(9, 500, "X"));
    ASSERT_EQ(tracker.applications().value(0).desktopId(), "org.example.Launched");
    EXPECT_TRUE(tracker.isSameProcess(500, 100));

    // The process ended with its window, and another took its pid and opened a window.
    windows.removeWindow(9);
    proc.add(500, 200);
    windows.putWindow(windowOf(10, 500, "X"));
    EXPECT_FALSE(tracker.isSameProcess(500, 100));
    const auto running = tracker.applications();
    ASSERT_EQ(running.size(), 1);
    EXPECT_FALSE(running[0].entry);
    EXPECT_EQ(running[0].startTime, 200u);
}

TEST_F(RunningApplicationsTest, WindowChangesAreAnnouncedAndNoWindowSystemMeansNothingRuns)
{
    QSignalSpy changed(&tracker, &RunningApplicationTracker::changed);
    windows.putWindow(windowOf(1, 0, "ViewerMain"));
    EXPECT_EQ(changed.size(), 1);
    const auto running = tracker.applications();
    ASSERT_EQ(running.size(), 1);
    EXPECT_EQ(running[0].desktopId(), "org.example.Viewer");
    EXPECT_EQ(tracker.applicationOfWindow(1)->desktopId(), "org.example.Viewer");
    EXPECT_FALSE(tracker.applicationOfWindow(0));

    windows.available = false;
    EXPECT_FALSE(tracker.isAvailable());
    EXPECT_TRUE(tracker.applications().isEmpty());
}

} // namespace
