#include "platform/workspace/DesktopEntryIndex.h"
#include "platform/workspace/RunningApplications.h"

#include "support/FakeWindowSystem.h"
#include "support/WaitUntil.h"
#include "WorkspaceFixtures.h"

#include <QSignalSpy>

#include <atomic>
#include <semaphore>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace tessarine::platform;
using tessarine::testing::ApplicationFolders;
using tessarine::testing::FakeProc;
using tessarine::testing::FakeWindowSystem;
using tessarine::testing::waitUntil;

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

// Turns a file into a FIFO with the same text while it lives: whoever reads it waits until it is fed,
// as a read of a hung process's or file system's file would.
class HangingFile {
public:
    explicit HangingFile(QString path) : m_path(std::move(path))
    {
        QFile file(m_path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        m_text = file.readAll();
        file.close();
        QFile::remove(m_path);
        EXPECT_EQ(::mkfifo(QFile::encodeName(m_path).constData(), 0600), 0);
        m_feeder = std::thread([this] {
            // Should a read of it hold the test's own thread, it is fed after the bound, so the test
            // goes on and fails instead of waiting for good.
            m_fedUnasked = !m_fed.try_acquire_for(tessarine::testing::kEventBound);
            QFile fifo(m_path);
            if (fifo.open(QIODevice::WriteOnly))
                fifo.write(m_text);
        });
    }
    ~HangingFile()
    {
        feed();
        // The feeder waits for a reader: one that never came is stood in for.
        const int reader = ::open(QFile::encodeName(m_path).constData(), O_RDONLY | O_NONBLOCK);
        m_feeder.join();
        if (reader >= 0)
            ::close(reader);
        // The file is plain again, for what follows.
        QFile::remove(m_path);
        QFile file(m_path);
        if (file.open(QIODevice::WriteOnly))
            file.write(m_text);
    }
    void feed()
    {
        if (!m_released.exchange(true))
            m_fed.release();
    }
    // Whether it was fed only because the bound passed: something read it before the test fed it.
    bool fedUnasked() const { return m_fedUnasked; }

private:
    QString m_path;
    QByteArray m_text;
    std::binary_semaphore m_fed{0};
    std::atomic<bool> m_released{false};
    std::atomic<bool> m_fedUnasked{false};
    std::thread m_feeder;
};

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

    // The programs once the worker has matched every one asked about.
    QList<RunningApplication> matched()
    {
        tracker.applications();
        EXPECT_TRUE(waitUntil([&] { return !tracker.isBusy(); }));
        return tracker.applications();
    }
    std::optional<RunningApplication> matchedWindow(WindowId window)
    {
        tracker.applicationOfWindow(window);
        EXPECT_TRUE(waitUntil([&] { return !tracker.isBusy(); }));
        return tracker.applicationOfWindow(window);
    }

    ApplicationFolders apps;
    FakeProc proc;
    FakeWindowSystem windows;
    std::shared_ptr<LockedEntryIndex> index =
        std::make_shared<LockedEntryIndex>([this] { return apps.dirs(); }, QStringList());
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

    const auto running = matched();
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

    const auto running = matched();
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
        const auto app = matchedWindow(WindowId(pid));
        ASSERT_TRUE(app) << c.what;
        EXPECT_EQ(app->desktopId(), c.entry) << c.what;
        QStringList candidates;
        for (const auto& candidate : app->candidates)
            candidates << candidate.id;
        EXPECT_EQ(candidates, c.candidates) << c.what;
        ++pid;
    }

    // A caller that configured one of the candidates takes the program as that one.
    const auto unsure = matchedWindow(WindowId(pid - 1));
    EXPECT_TRUE(unsure->isApplication(QStringLiteral("org.example.Editor"), {}));
    EXPECT_TRUE(unsure->isApplication(std::nullopt, apps.system + "/org.example.EditorSettings.desktop"));
    EXPECT_FALSE(unsure->isApplication(QStringLiteral("org.example.Viewer"), {}));
    const auto sure = matchedWindow(WindowId(600));
    EXPECT_FALSE(sure->isApplication(QStringLiteral("org.example.EditorSettings"), {}))
        << "a program told apart is only its own entry";
}

// A process's files may hang. The caller is answered at once with the program as an unknown one, the
// worker's answer comes when the files answer, and an answer for a program whose windows went while
// the worker read is dropped, not taken for the next process with that pid.
TEST_F(RunningApplicationsTest, AProgramIsListedAtOnceAndMatchedWhenItsFilesAnswer)
{
    const QStringList record{"GIO_LAUNCHED_DESKTOP_FILE=" + launched, "GIO_LAUNCHED_DESKTOP_FILE_PID=700"};
    proc.add(700, 7000, record);
    QSignalSpy changed(&tracker, &RunningApplicationTracker::changed);
    {
        HangingFile stat(proc.root + "/700/stat");
        windows.putWindow(windowOf(11, 700, "Hanging"));
        changed.clear();
        const QList<RunningApplication> first = tracker.applications();
        EXPECT_FALSE(stat.fedUnasked()) << "the process's files were read on the caller's thread";
        ASSERT_EQ(first.size(), 1);
        EXPECT_FALSE(first[0].entry);
        EXPECT_EQ(first[0].localizedName(), "Hanging");
        EXPECT_EQ(first[0].startTime, 0u);
        stat.feed();
        ASSERT_TRUE(waitUntil([&] { return !changed.isEmpty() && !tracker.isBusy(); }));
    }
    const QList<RunningApplication> answered = tracker.applications();
    ASSERT_EQ(answered.size(), 1);
    EXPECT_EQ(answered[0].desktopId(), "org.example.Launched");
    EXPECT_EQ(answered[0].startTime, 7000u);
    ASSERT_TRUE(waitUntil([&] { return !tracker.isBusy(); }));

    proc.add(701, 7100, {"GIO_LAUNCHED_DESKTOP_FILE=" + launched, "GIO_LAUNCHED_DESKTOP_FILE_PID=701"});
    {
        HangingFile stat(proc.root + "/701/stat");
        windows.putWindow(windowOf(12, 701, "Brief"));
        EXPECT_EQ(tracker.applications().size(), 2);
        windows.removeWindow(12);
        EXPECT_EQ(tracker.applications().size(), 1);
        stat.feed();
        ASSERT_TRUE(waitUntil([&] { return !tracker.isBusy(); }));
    }
    // Another process took the pid and a window of the same number.
    proc.add(701, 7200);
    windows.putWindow(windowOf(12, 701, "Brief"));
    const QList<RunningApplication> reused = tracker.applications();
    ASSERT_EQ(reused.size(), 2);
    EXPECT_FALSE(reused[1].entry) << "the ended process's answer was kept";
    EXPECT_EQ(reused[1].startTime, 0u);
    EXPECT_EQ(matched().value(1).startTime, 7200u);
}

TEST_F(RunningApplicationsTest, AReusedPidIsMatchedAfresh)
{
    proc.add(500, 100, {"GIO_LAUNCHED_DESKTOP_FILE=" + launched, "GIO_LAUNCHED_DESKTOP_FILE_PID=500"});
    windows.putWindow(windowOf(9, 500, "X"));
    ASSERT_EQ(matched().value(0).desktopId(), "org.example.Launched");
    EXPECT_EQ(tracker.processes().startTime(500), 100u);

    // The process ended with its window, and another took its pid and opened a window.
    windows.removeWindow(9);
    proc.add(500, 200);
    windows.putWindow(windowOf(10, 500, "X"));
    EXPECT_NE(tracker.processes().startTime(500), 100u);
    const auto running = matched();
    ASSERT_EQ(running.size(), 1);
    EXPECT_FALSE(running[0].entry);
    EXPECT_EQ(running[0].startTime, 200u);
}

TEST_F(RunningApplicationsTest, WindowChangesAreAnnouncedAndNoWindowSystemMeansNothingRuns)
{
    QSignalSpy changed(&tracker, &RunningApplicationTracker::changed);
    windows.putWindow(windowOf(1, 0, "ViewerMain"));
    EXPECT_EQ(changed.size(), 1);
    const auto running = matched();
    ASSERT_EQ(running.size(), 1);
    EXPECT_EQ(running[0].desktopId(), "org.example.Viewer");
    EXPECT_EQ(matchedWindow(1)->desktopId(), "org.example.Viewer");
    EXPECT_FALSE(matchedWindow(0));

    windows.available = false;
    EXPECT_FALSE(tracker.isAvailable());
    EXPECT_TRUE(matched().isEmpty());
}

} // namespace
