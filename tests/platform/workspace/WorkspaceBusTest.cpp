/*
 * Tests how DesktopWorkspace talks to other programs over the session bus, with fakes that own
 * well-known names and write down the calls they get. Each fake exports its slots on a bus
 * connection of its own, and its slots turn their arguments into one string for the test to
 * compare. Requests are answered asynchronously, so a test waits for a recorded call, an opened
 * folder, a callback or a report file before it checks the outcome. Whether a fake exists, and
 * whether it refuses, decides if the request succeeds or the fallback runs.
 */
#include "platform/workspace/DesktopWorkspace.h"

#include "support/FakeWindowSystem.h"
#include "support/TempHome.h"
#include "support/X11Session.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QFile>
#include <QFileInfo>
#include <QtTest/QTest>

#include <gtest/gtest.h>

using namespace tessarine::platform;
using tessarine::testing::FakeWindowSystem;
using tessarine::testing::X11Session;

namespace {

// A peer on a bus connection of its own, as the real one is another process.
class FakePeer : public QObject, protected QDBusContext {
    Q_OBJECT
public:
    // The connection name must differ between peers alive at the same time: connectToBus hands
    // back the existing connection when the name is already in use.
    FakePeer(const QString& service, const QString& path, const QString& connectionName)
        : m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName)), m_service(service)
    {
        // The object is exported before the name is claimed, so whoever sees the name owned also
        // finds the object at its path.
        m_bus.registerObject(path, this, QDBusConnection::ExportAllSlots);
        m_bus.registerService(service);
    }
    ~FakePeer() override
    {
        // Giving the name up here lets a later test, or a later block of the same one, start with
        // nobody owning it; dropping the connection lets its name be used for a fresh one.
        m_bus.unregisterService(m_service);
        QDBusConnection::disconnectFromBus(m_bus.name());
    }

    QStringList calls;
    bool fail = false;

protected:
    // Must run inside a slot that was called over the bus, since the error reply goes to the
    // message being handled. The call is noted even when it is refused, so a test can tell a
    // refusal from a call that never came.
    void record(const QString& call)
    {
        calls << call;
        if (fail)
            sendErrorReply(QDBusError::Failed, QStringLiteral("refused"));
    }

private:
    QDBusConnection m_bus;
    QString m_service;
};

class FakeFileManager : public FakePeer {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    FakeFileManager()
        : FakePeer(QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
                   QStringLiteral("fake-file-manager"))
    {
    }

public slots:
    void ShowItems(const QStringList& uris, const QString& startupId)
    {
        // One file with an empty startup id gives the URI followed by a bare "|", so an unexpected
        // id would show up in the comparison.
        record(uris.join(QLatin1Char(',')) + QLatin1Char('|') + startupId);
    }
};

class FakeApplication : public FakePeer {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")
public:
    FakeApplication()
        : FakePeer(QStringLiteral("org.example.Quitter"), QStringLiteral("/org/example/Quitter"),
                   QStringLiteral("fake-application"))
    {
    }

public slots:
    void ActivateAction(const QString& name, const QVariantList& parameter, const QVariantMap& platformData)
    {
        // Parameters and platform data are recorded as counts: an action "quit" with both empty
        // becomes "quit/0/0".
        record(name + QLatin1Char('/') + QString::number(parameter.size()) + QLatin1Char('/')
               + QString::number(platformData.size()));
    }
};

// A D-Bus activatable application already running: it is asked to show itself, with the launch's
// startup id.
class FakeActivatable : public FakePeer {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")
public:
    FakeActivatable()
        : FakePeer(QStringLiteral("org.example.Activatable"), QStringLiteral("/org/example/Activatable"),
                   QStringLiteral("fake-activatable"))
    {
    }

public slots:
    void Activate(const QVariantMap& platformData)
    {
        // A launch without a startup id is still recorded, as an empty string, so the wait for a
        // call ends and the checks on the id fail.
        record(platformData.value(QStringLiteral("desktop-startup-id")).toString());
    }
};

class WorkspaceBusTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so a missing bus is reported at once
    // and not as a series of timeouts.
    void SetUp() override { ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()); }

    // No installed entries; folders "opened" are recorded.
    DesktopWorkspace::Options options()
    {
        DesktopWorkspace::Options result;
        result.applicationDirs = [] { return QStringList(); };
        // The callback writes to the fixture, so a workspace must not outlive it; the tests keep
        // theirs as locals. Returning true reports the folder as opened.
        result.openUrl = [this](const QUrl& url) {
            opened << url;
            return true;
        };
        return result;
    }

    FakeWindowSystem windows;
    QList<QUrl> opened;
};

TEST_F(WorkspaceBusTest, RevealAsksTheFileManagerToSelectTheFile)
{
    FakeFileManager fileManager;
    DesktopWorkspace workspace(windows, options());
    workspace.revealInFileManager(QStringLiteral("/usr/share/applications/My App.desktop"));
    ASSERT_TRUE(X11Session::waitUntil([&] { return !fileManager.calls.isEmpty(); }));
    // The path travels as an encoded URI, the space becoming %20, and the startup id is empty.
    EXPECT_EQ(fileManager.calls.value(0), "file:///usr/share/applications/My%20App.desktop|");
    // Once the answer has been taken in, no request is left waiting.
    ASSERT_TRUE(X11Session::waitUntil([&] { return workspace.findChildren<QDBusPendingCallWatcher*>().isEmpty(); }));
    // Checked after the reply was handled, because a fallback would open the folder only then.
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(WorkspaceBusTest, RevealOpensTheFolderWhenNoFileManagerAnswers)
{
    {
        DesktopWorkspace workspace(windows, options());
        workspace.revealInFileManager(QStringLiteral("/opt/tools/tool.desktop"));
        ASSERT_TRUE(X11Session::waitUntil([&] { return !opened.isEmpty(); }));
        EXPECT_EQ(opened.value(0), QUrl::fromLocalFile("/opt/tools"));
    }
    // Without this the folder from the first half would end the next wait at once.
    opened.clear();
    {
        FakeFileManager refusing;
        refusing.fail = true;
        DesktopWorkspace workspace(windows, options());
        workspace.revealInFileManager(QStringLiteral("/opt/tools/tool.desktop"));
        ASSERT_TRUE(X11Session::waitUntil([&] { return !opened.isEmpty(); }));
        // The refusing file manager was asked exactly once before the folder was opened.
        EXPECT_EQ(refusing.calls.size(), 1);
        EXPECT_EQ(opened.value(0), QUrl::fromLocalFile("/opt/tools"));
    }
}

TEST_F(WorkspaceBusTest, QuitAsksTheApplicationOnItsOwnBusName)
{
    DesktopWorkspace workspace(windows, options());
    DesktopEntry entry;
    entry.id = QStringLiteral("org.example.Quitter");
    entry.type = QStringLiteral("Application");

    // Empty means the callback has not run yet, which keeps a missing answer apart from a false
    // one. It is reset before each further request.
    std::optional<bool> answer;
    workspace.requestQuit(entry, [&](bool answered) { answer = answered; });
    ASSERT_TRUE(X11Session::waitUntil([&] { return answer.has_value(); }));
    EXPECT_FALSE(*answer) << "nobody owns the name, and it is not started for the question";

    FakeApplication application;
    answer.reset();
    workspace.requestQuit(entry, [&](bool answered) { answer = answered; });
    ASSERT_TRUE(X11Session::waitUntil([&] { return answer.has_value(); }));
    EXPECT_TRUE(*answer);
    EXPECT_EQ(application.calls, QStringList({"quit/0/0"}));

    entry.id = QStringLiteral("firefox"); // no bus name can be formed from it
    answer.reset();
    workspace.requestQuit(entry, [&](bool answered) { answer = answered; });
    // There is no wait here: the callback has to run before requestQuit returns, and an answer
    // still empty would not equal false.
    EXPECT_EQ(answer, false);
}

// Entries with DBusActivatable=true start through the bus, as the desktop's launcher starts them; the
// Exec line is only the fallback for a bus that cannot reach the application.
TEST_F(WorkspaceBusTest, ADBusActivatableEntryIsActivatedOverTheBusElseStartedFromItsExecLine)
{
    tessarine::testing::TempHome home;
    const QString report = home.file(QStringLiteral("report.json"));
    // The file is closed when the lambda returns, so the entry is fully written before launch
    // reads it. Its Exec line makes the fixture program write the report, whose existence shows
    // that the line was run.
    const auto entry = [&](const QString& id) {
        const QString path = home.file(id + QStringLiteral(".desktop"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Desktop Entry]\nType=Application\nDBusActivatable=true\nExec=\"" TESSARINE_FIXTURE_APP
                   "\" --no-window --report "
                   + report.toUtf8() + "\n");
        return path;
    };
    DesktopWorkspace::Options settings = options();
    // A fixed user time makes the end of the startup id predictable: 777 gives "_TIME777".
    settings.userTime = [] { return quint32(777); };
    DesktopWorkspace workspace(windows, settings);

    FakeActivatable running;
    ASSERT_TRUE(workspace.launch(entry(QStringLiteral("org.example.Activatable"))));
    ASSERT_TRUE(X11Session::waitUntil([&] { return !running.calls.isEmpty(); }));
    EXPECT_TRUE(running.calls.first().startsWith(QStringLiteral("tessarine-")));
    EXPECT_TRUE(running.calls.first().endsWith(QStringLiteral("_TIME777")));
    ASSERT_TRUE(X11Session::waitUntil([&] { return workspace.findChildren<QDBusPendingCallWatcher*>().isEmpty(); }));
    EXPECT_FALSE(QFileInfo::exists(report)) << "the Exec line is not run as well";

    // Nobody owns the name and the bus has no way to start it: the Exec line runs instead.
    ASSERT_TRUE(workspace.launch(entry(QStringLiteral("org.example.Absent"))));
    // The true result of launch is not enough here, so the report is waited for as proof that the
    // program really ran.
    EXPECT_TRUE(X11Session::waitUntil([&] { return QFileInfo::exists(report); }));
}

} // namespace

#include "WorkspaceBusTest.moc"
