#include "platform/defaults/FilePreferencesStorage.h"
#include "support/OutsidePrograms.h"
#include "support/ProgramUnderTest.h"
#include "support/TempHome.h"
#include "support/X11Session.h"

#include <QDBusAbstractAdaptor>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVirtualObject>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>

using tessarine::testing::X11Session;

namespace {

// The program asks the test's bus for the secret service at start, and the bus starts one. It must not
// outlive the test: it would hold the test's output open, and the test would seem to hang after passing.
class StopActivatedSecretService : public ::testing::Environment {
public:
    void TearDown() override
    {
        QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
        if (!bus)
            return;
        // The start may still be under way: wait for it (it is started here if it never was), then stop it.
        const QString service = QStringLiteral("org.freedesktop.secrets");
        bus->startService(service);
        const QDBusReply<uint> pid = bus->servicePid(service);
        if (pid.isValid() && pid.value() > 0)
            ::kill(static_cast<pid_t>(pid.value()), SIGTERM);
    }
};
[[maybe_unused]] const auto* const stopActivatedSecretService =
    ::testing::AddGlobalTestEnvironment(new StopActivatedSecretService);

// Stands in for the desktop's tray host: the StatusNotifierItem watcher that tray icons register with.
class FakeWatcher : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ isHostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)
public:
    explicit FakeWatcher(QObject* parent) : QDBusAbstractAdaptor(parent) {}
    bool isHostRegistered() const { return true; }
    int protocolVersion() const { return 0; }
    QStringList items() const { return registered; }

    QStringList registered;
    QString lastSender;

public slots:
    void RegisterStatusNotifierItem(const QString& service, const QDBusMessage& message)
    {
        registered << service;
        lastSender = message.service();
    }
    void RegisterStatusNotifierHost(const QString&) {}
};

// Every item of a com.canonical.dbusmenu layout, (id, label), depth first.
void collectItems(const QDBusArgument& node, QList<std::pair<int, QString>>& items)
{
    int id = 0;
    QVariantMap properties;
    node.beginStructure();
    node >> id >> properties;
    items.append({id, properties.value(QStringLiteral("label")).toString()});
    node.beginArray();
    while (!node.atEnd()) {
        QDBusVariant child;
        node >> child;
        collectItems(qvariant_cast<QDBusArgument>(child.variant()), items);
    }
    node.endArray();
    node.endStructure();
}

// The labels of a com.canonical.dbusmenu layout as a tree: each item's label and its children's.
struct MenuNode {
    QString label;
    QList<MenuNode> children;
};

MenuNode menuTree(const QDBusArgument& node)
{
    MenuNode tree;
    int id = 0;
    QVariantMap properties;
    node.beginStructure();
    node >> id >> properties;
    tree.label = properties.value(QStringLiteral("label")).toString();
    node.beginArray();
    while (!node.atEnd()) {
        QDBusVariant child;
        node >> child;
        tree.children.append(menuTree(qvariant_cast<QDBusArgument>(child.variant())));
    }
    node.endArray();
    node.endStructure();
    return tree;
}

// The fake tray host on the test's session bus, gone again when the test ends so the next test
// starts on a desktop without one.
class TrayHost {
public:
    TrayHost() : watcher(new FakeWatcher(&m_root)) {}
    ~TrayHost()
    {
        QDBusConnection::sessionBus().unregisterService(QStringLiteral("org.kde.StatusNotifierWatcher"));
        QDBusConnection::sessionBus().unregisterObject(QStringLiteral("/StatusNotifierWatcher"));
    }
    bool start()
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        return bus.registerObject(QStringLiteral("/StatusNotifierWatcher"), &m_root)
               && bus.registerService(QStringLiteral("org.kde.StatusNotifierWatcher"));
    }
    // The tray icon's exported menu, as (id, label) pairs after the host's AboutToShow.
    QList<std::pair<int, QString>> menuItems()
    {
        call(QStringLiteral("AboutToShow"), {0});
        const QDBusMessage layout = call(QStringLiteral("GetLayout"), {0, -1, QStringList{QStringLiteral("label")}});
        QList<std::pair<int, QString>> items;
        if (layout.type() != QDBusMessage::ReplyMessage || layout.arguments().size() != 2) {
            ADD_FAILURE() << "no menu layout: " << layout.errorMessage().toStdString();
            return items;
        }
        collectItems(qvariant_cast<QDBusArgument>(layout.arguments().at(1)), items);
        return items;
    }
    // The whole menu as a tree, after the host's AboutToShow.
    MenuNode menu()
    {
        call(QStringLiteral("AboutToShow"), {0});
        const QDBusMessage layout = call(QStringLiteral("GetLayout"), {0, -1, QStringList{QStringLiteral("label")}});
        if (layout.type() != QDBusMessage::ReplyMessage || layout.arguments().size() != 2) {
            ADD_FAILURE() << "no menu layout: " << layout.errorMessage().toStdString();
            return {};
        }
        return menuTree(qvariant_cast<QDBusArgument>(layout.arguments().at(1)));
    }
    // Clicks the item with this label the way a tray host does; false when there is none.
    bool click(const QString& label)
    {
        for (const auto& [id, text] : menuItems()) {
            if (text == label) {
                call(QStringLiteral("Event"),
                     {id, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(0)), 0u});
                return true;
            }
        }
        return false;
    }

    // The object the watcher is exported on; declared first so it exists before the watcher.
    QObject m_root;
    FakeWatcher* watcher;

private:
    QDBusMessage call(const QString& method, const QVariantList& arguments)
    {
        QDBusMessage message = QDBusMessage::createMethodCall(watcher->lastSender, QStringLiteral("/MenuBar"),
                                                              QStringLiteral("com.canonical.dbusmenu"), method);
        message.setArguments(arguments);
        return QDBusConnection::sessionBus().call(message, QDBus::Block, tessarine::testing::kEventBoundMs);
    }
};

QString preferencesPath(const tessarine::testing::TempHome& home)
{
    const QString path = home.configHome() + QStringLiteral("/vantorel.Tessarine/preferences.json");
    QDir().mkpath(QFileInfo(path).path());
    return path;
}

// After the program has ended: it ended on its own terms, and its preferences file reads back whole.
QVariantMap orderlyExitPreferences(QProcess& program, const QString& preferences)
{
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
    tessarine::platform::FilePreferencesStorage storage(preferences);
    QVariantMap values = storage.load();
    EXPECT_TRUE(storage.movedAsidePath().isEmpty()) << "the preferences file was not readable";
    return values;
}

// The program as a new user starts it, with a desktop that shows tray icons, quit from its tray menu.
TEST(TrayMenuProgram, QuitFromTheTrayMenuEndsCleanlyWithMigratedPreferences)
{
    X11Session* session = X11Session::current();
    ASSERT_NE(session, nullptr);
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "needs a session bus (run under dbus-run-session)";
    TrayHost host;
    ASSERT_TRUE(host.start());

    tessarine::testing::TempHome home;
    // A preference kept under the earlier product's name is carried over before anything reads it.
    const QString preferences = preferencesPath(home);
    ASSERT_TRUE(tessarine::platform::FilePreferencesStorage(preferences)
                    .save({{"quorin.autoHide", false}, {"unrelated", QStringLiteral("kept")}}));

    QProcess program;
    program.setProcessEnvironment(session->environment());
    program.start(tessarine::testing::programUnderTest(QStringLiteral(TESSARINE_PROGRAM)), {});
    ASSERT_TRUE(program.waitForStarted(tessarine::testing::kEventBoundMs));
    ASSERT_TRUE(X11Session::waitUntil([&] { return !host.watcher->registered.isEmpty(); }))
        << "the program registered no tray icon\n"
        << program.readAllStandardError().toStdString();

    ASSERT_TRUE(host.click(QStringLiteral("Quit"))) << "no Quit item in the tray menu";
    ASSERT_TRUE(program.waitForFinished(tessarine::testing::kEventBoundMs)) << "the program did not quit";
    const QVariantMap values = orderlyExitPreferences(program, preferences);
    EXPECT_EQ(values.value("tessarine.autoHide"), QVariant(false));
    EXPECT_EQ(values.value("unrelated"), QVariant(QStringLiteral("kept")));
    EXPECT_EQ(values.value("tessarine.didMigrateUserDefaultsFromQuorinPrefix"), QVariant(true));
}

// A panel that comes up after the program still gets its icon, and the menu it shows keeps its
// section title and group names as they are written.
TEST(TrayMenuProgram, TrayHostStartingLaterGetsTheIconAndTheWholeMenu)
{
    X11Session* session = X11Session::current();
    ASSERT_NE(session, nullptr);
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "needs a session bus (run under dbus-run-session)";

    tessarine::testing::TempHome home;
    ASSERT_TRUE(tessarine::platform::FilePreferencesStorage(preferencesPath(home))
                    .save({{"focusGroups.useFocusGroups", true},
                           {"focusGroups", QByteArray(R"([{"id":"fg-a","name":"R&D","widgetIds":[]},)"
                                                      R"({"id":"fg-b","name":"Home","widgetIds":[]}])")},
                           {"focusGroup.activeId", QStringLiteral("fg-a")}}));

    QProcess program;
    program.setProcessEnvironment(session->environment());
    program.start(tessarine::testing::programUnderTest(QStringLiteral(TESSARINE_PROGRAM)), {});
    ASSERT_TRUE(program.waitForStarted(tessarine::testing::kEventBoundMs));
    // The strip is up, so the program has already looked for a tray and found none.
    ASSERT_TRUE(X11Session::waitUntil([&] { return session->clientOfProcess(program.processId()) != XCB_NONE; }));

    TrayHost host;
    ASSERT_TRUE(host.start());
    ASSERT_TRUE(X11Session::waitUntil([&] { return !host.watcher->registered.isEmpty(); }))
        << "no tray icon for a host that started later\n"
        << program.readAllStandardError().toStdString();

    QStringList labels;
    for (const auto& item : host.menuItems())
        labels << item.second;
    EXPECT_TRUE(labels.contains(QStringLiteral("Focus Group"))) << labels.join(" | ").toStdString();
    // dbusmenu marks a shortcut letter with "_": the one before "&" makes hosts show "R&D".
    EXPECT_TRUE(labels.contains(QStringLiteral("R_&D"))) << labels.join(" | ").toStdString();

    ASSERT_TRUE(host.click(QStringLiteral("Quit")));
    ASSERT_TRUE(program.waitForFinished(tessarine::testing::kEventBoundMs));
    EXPECT_EQ(program.exitCode(), 0);
}

// Thousands of focus groups reach the tray host in a submenu of their own, the menu itself keeping to
// its few items: a host draws the submenu scrolling, not the whole menu in columns across the screen.
TEST(TrayMenuProgram, ThousandsOfFocusGroupsGoIntoASubmenu)
{
    X11Session* session = X11Session::current();
    ASSERT_NE(session, nullptr);
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "needs a session bus (run under dbus-run-session)";

    constexpr int kGroups = 3000;
    QByteArray groups = "[";
    for (int i = 0; i < kGroups; ++i)
        groups += QStringLiteral(R"(%1{"id":"fg-%2","name":"Group %2","widgetIds":[]})")
                      .arg(i ? QStringLiteral(",") : QString())
                      .arg(i)
                      .toUtf8();
    groups += "]";
    tessarine::testing::TempHome home;
    ASSERT_TRUE(tessarine::platform::FilePreferencesStorage(preferencesPath(home))
                    .save({{"focusGroups.useFocusGroups", true},
                           {"focusGroups", groups},
                           {"focusGroup.activeId", QStringLiteral("fg-7")}}));

    TrayHost host;
    ASSERT_TRUE(host.start());
    QProcess program;
    program.setProcessEnvironment(session->environment());
    program.start(tessarine::testing::programUnderTest(QStringLiteral(TESSARINE_PROGRAM)), {});
    ASSERT_TRUE(program.waitForStarted(tessarine::testing::kEventBoundMs));
    ASSERT_TRUE(X11Session::waitUntil([&] { return !host.watcher->registered.isEmpty(); }))
        << program.readAllStandardError().toStdString();

    const MenuNode menu = host.menu();
    QStringList labels;
    const MenuNode* submenu = nullptr;
    for (const MenuNode& item : menu.children) {
        labels << item.label;
        if (!item.children.isEmpty())
            submenu = &item;
    }
    EXPECT_LT(menu.children.size(), 15) << labels.join(" | ").toStdString();
    EXPECT_TRUE(labels.contains(QStringLiteral("Group 7"))) << "the active group stays in sight";
    ASSERT_NE(submenu, nullptr) << labels.join(" | ").toStdString();
    EXPECT_EQ(submenu->children.size(), kGroups);
    EXPECT_EQ(submenu->children.last().label, QStringLiteral("Group 2999"));

    ASSERT_TRUE(host.click(QStringLiteral("Quit")));
    ASSERT_TRUE(program.waitForFinished(tessarine::testing::kEventBoundMs));
    EXPECT_EQ(program.exitCode(), 0);
}

// A secret service that takes every call and never answers; it counts the calls.
class SilentSecretService final : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage&, const QDBusConnection&) override
    {
        ++calls;
        return true;
    }
    std::atomic<int> calls = 0;
};

// Whether the process has put its own handler on SIGTERM (the "SigCgt" mask of its status).
bool catchesSigterm(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("SigCgt:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (SIGTERM - 1)) & 1;
    }
    return false;
}

// A secret service that never answers holds back neither the strip (the credentials are read
// without waiting) nor a SIGTERM sent while those reads are outstanding; the preferences stay intact.
TEST(TrayMenuProgram, SilentSecretServiceHoldsNeitherTheStripNorTheQuit)
{
    X11Session* session = X11Session::current();
    ASSERT_NE(session, nullptr);
    QDBusConnection bus = QDBusConnection::sessionBus();
    ASSERT_TRUE(bus.isConnected()) << "needs a session bus (run under dbus-run-session)";
    SilentSecretService silent;
    const QString secrets = QStringLiteral("org.freedesktop.secrets");
    if (!bus.registerService(secrets)) {
        // The bus started the desktop's own secret service for a program of an earlier test: it goes,
        // and the silent one takes its name.
        const QDBusReply<uint> pid = bus.interface()->servicePid(secrets);
        if (pid.isValid() && pid.value() > 0)
            ::kill(static_cast<pid_t>(pid.value()), SIGTERM);
        ASSERT_TRUE(X11Session::waitUntil([&] { return bus.registerService(secrets); }))
            << "another secret service keeps the name on this bus";
    }
    ASSERT_TRUE(bus.registerVirtualObject(QStringLiteral("/"), &silent, QDBusConnection::SubPath));

    tessarine::testing::TempHome home;
    const QString preferences = preferencesPath(home);
    ASSERT_TRUE(tessarine::platform::FilePreferencesStorage(preferences)
                    .save({{"tessarine.autoHide", false}, {"unrelated", QStringLiteral("kept")}}));

    QProcess program;
    program.setProcessEnvironment(session->environment());
    program.setReadChannel(QProcess::StandardError);
    program.start(tessarine::testing::programUnderTest(QStringLiteral(TESSARINE_PROGRAM)), {});
    ASSERT_TRUE(program.waitForStarted(tessarine::testing::kEventBoundMs));
    QByteArray errors;
    const bool shown = X11Session::waitUntil([&] { return session->clientOfProcess(program.processId()) != XCB_NONE; });
    // Whatever the program logged before its strip showed is in the pipe by now.
    program.waitForReadyRead(0);
    errors += program.readAllStandardError();
    EXPECT_TRUE(shown) << "no strip\n" << errors.toStdString();
    // A start that waited on the service would have logged the read giving up before the strip.
    EXPECT_FALSE(errors.contains("timed out")) << errors.toStdString();

    // SIGTERM while the service still holds the reads unanswered.
    const bool asked = X11Session::waitUntil([&] { return silent.calls > 0 && catchesSigterm(program.processId()); });
    EXPECT_TRUE(asked) << "the program never asked the secret service";
    ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
    const bool finished = X11Session::waitUntil([&] { return program.state() == QProcess::NotRunning; });
    if (!finished)
        tessarine::testing::endProgram(program);
    bus.unregisterObject(QStringLiteral("/"), QDBusConnection::UnregisterTree);
    bus.unregisterService(QStringLiteral("org.freedesktop.secrets"));
    ASSERT_TRUE(finished) << "SIGTERM was lost";
    const QVariantMap values = orderlyExitPreferences(program, preferences);
    EXPECT_EQ(values.value("tessarine.autoHide"), QVariant(false));
    EXPECT_EQ(values.value("unrelated"), QVariant(QStringLiteral("kept")));
}

} // namespace

#include "TrayMenuProgramTest.moc"
#include "support/WaitUntil.h"
