#include "platform/defaults/FilePreferencesStorage.h"
#include "support/TempHome.h"
#include "support/X11Session.h"

#include <QDBusAbstractAdaptor>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDir>
#include <QProcess>

#include <gtest/gtest.h>

using tessarine::testing::X11Session;

namespace {

constexpr int kTimeoutMs = 15000;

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

// The program as a new user starts it, with a desktop that shows tray icons, quit from its tray menu.
TEST(TrayMenuProgram, QuitFromTheTrayMenuEndsCleanlyWithMigratedPreferences)
{
    X11Session* session = X11Session::current();
    ASSERT_NE(session, nullptr);
    QDBusConnection bus = QDBusConnection::sessionBus();
    ASSERT_TRUE(bus.isConnected()) << "needs a session bus (run under dbus-run-session)";
    QObject host;
    auto* watcher = new FakeWatcher(&host);
    ASSERT_TRUE(bus.registerObject(QStringLiteral("/StatusNotifierWatcher"), &host));
    ASSERT_TRUE(bus.registerService(QStringLiteral("org.kde.StatusNotifierWatcher")));

    tessarine::testing::TempHome home;
    // A preference kept under the earlier product's name is carried over before anything reads it.
    const QString preferences = home.configHome() + QStringLiteral("/vantorel.Tessarine/preferences.json");
    QDir().mkpath(QFileInfo(preferences).path());
    ASSERT_TRUE(tessarine::platform::FilePreferencesStorage(preferences).save({{"quorin.autoHide", false},
                                                                               {"unrelated", QStringLiteral("kept")}}));

    QProcess program;
    QProcessEnvironment environment = session->environment();
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(TESSARINE_PROGRAM), {});
    ASSERT_TRUE(program.waitForStarted(kTimeoutMs));
    ASSERT_TRUE(X11Session::waitUntil([&] { return !watcher->registered.isEmpty(); }, kTimeoutMs))
        << "the program registered no tray icon\n" << program.readAllStandardError().toStdString();

    // Find "Quit" in the exported menu and click it the way a tray host does.
    const QString item = watcher->lastSender;
    auto call = [&](const QString& method, const QVariantList& arguments, int timeoutMs = 2000) {
        QDBusMessage message = QDBusMessage::createMethodCall(item, QStringLiteral("/MenuBar"),
                                                              QStringLiteral("com.canonical.dbusmenu"), method);
        message.setArguments(arguments);
        return bus.call(message, QDBus::Block, timeoutMs);
    };
    call(QStringLiteral("AboutToShow"), {0}, kTimeoutMs);
    const QDBusMessage layout = call(QStringLiteral("GetLayout"), {0, -1, QStringList{QStringLiteral("label")}}, kTimeoutMs);
    ASSERT_EQ(layout.type(), QDBusMessage::ReplyMessage) << layout.errorMessage().toStdString();
    ASSERT_EQ(layout.arguments().size(), 2);
    QList<std::pair<int, QString>> items;
    collectItems(qvariant_cast<QDBusArgument>(layout.arguments().at(1)), items);
    int quitId = -1;
    for (const auto& [id, label] : items) {
        if (label == QLatin1String("Quit"))
            quitId = id;
    }
    ASSERT_GE(quitId, 0) << "no Quit item in the tray menu";
    call(QStringLiteral("Event"), {quitId, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(0)), 0u});

    ASSERT_TRUE(program.waitForFinished(kTimeoutMs)) << "the program did not quit";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();

    tessarine::platform::FilePreferencesStorage storage(preferences);
    const QVariantMap values = storage.load();
    EXPECT_TRUE(storage.movedAsidePath().isEmpty()) << "the preferences file was not readable";
    EXPECT_EQ(values.value("tessarine.autoHide"), QVariant(false));
    EXPECT_EQ(values.value("unrelated"), QVariant(QStringLiteral("kept")));
    EXPECT_EQ(values.value("tessarine.didMigrateUserDefaultsFromQuorinPrefix"), QVariant(true));
}

} // namespace

#include "TrayMenuProgramTest.moc"
