// Alerts through the desktop's notification service, on a private bus with a stand-in service that
// speaks org.freedesktop.Notifications, and the window they fall back to without one.

#include "platform/alerts/AlertPresenter.h"

#include "support/FakeAttention.h"
#include "support/PrivateBus.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QElapsedTimer>
#include <QTimer>
#include <QtTest/QTest>

#include <gtest/gtest.h>

using namespace tessarine;

namespace {

// A notification server as desktops run it: it records what it is sent and answers as its user does.
class StandInNotificationServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Received {
        QString appName;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
        int expireTimeout = -1;
    };
    QList<Received> received;
    QList<uint> closed;
    // What the user does once a notification is up: an action key, or none to dismiss it.
    std::optional<QString> userAction;

public slots:
    uint Notify(const QString& appName, uint, const QString&, const QString& summary, const QString& body,
                const QStringList& actions, const QVariantMap& hints, int expireTimeout)
    {
        received.append({appName, summary, body, actions, hints, expireTimeout});
        const uint id = uint(received.size()) + 40;
        QTimer::singleShot(20, this, [this, id] {
            if (userAction)
                emit ActionInvoked(id, *userAction);
            else
                emit NotificationClosed(id, 2); // dismissed by the user
        });
        return id;
    }
    void CloseNotification(uint id) { closed.append(id); }
    QStringList GetCapabilities() { return capabilities; }

public:
    QStringList capabilities{QStringLiteral("actions"), QStringLiteral("body"), QStringLiteral("persistence")};

signals:
    void ActionInvoked(uint id, const QString& actionKey);
    void NotificationClosed(uint id, uint reason);
};

class NotificationAlertTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(bus.isRunning()) << bus.errorString().toStdString();
        client = QDBusConnection::connectToBus(QString::fromUtf8(bus.address()), QStringLiteral("alertClient"));
        ASSERT_TRUE(client.isConnected());
    }
    void TearDown() override { QDBusConnection::disconnectFromBus(QStringLiteral("alertClient")); }

    void startServer()
    {
        QDBusConnection service = bus.connection();
        ASSERT_TRUE(service.registerObject(platform::NotificationAlertPresenter::kPath, &server,
                                           QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals));
        ASSERT_TRUE(service.registerService(platform::NotificationAlertPresenter::kService));
    }

    tessarine::testing::PrivateBus bus;
    QDBusConnection client{QString()};
    StandInNotificationServer server;
    tessarine::testing::FakeAlertPresenter window;
};

const platform::Alert kTimerAlert{QStringLiteral("Timer Complete"),
                                  QStringLiteral("Your timer has finished. Click Stop to silence the alarm."),
                                  platform::AlertStyle::warning,
                                  {QStringLiteral("Stop")}};
const platform::Alert kPhaseAlert{QStringLiteral("Work session complete"), QStringLiteral("Time for a short break."),
                                  platform::AlertStyle::informational,
                                  {QStringLiteral("Start Break"), QStringLiteral("Skip Break")}};

} // namespace

TEST_F(NotificationAlertTest, WithAServiceTheAlertIsANotificationWithItsButtonsAsActions)
{
    startServer();
    platform::NotificationAlertPresenter presenter(client, window, QStringLiteral("vantorel.Tessarine"));
    server.userAction = QStringLiteral("0");
    EXPECT_EQ(presenter.runModal(kTimerAlert), 0);
    ASSERT_EQ(server.received.size(), 1);
    const auto& sent = server.received.first();
    EXPECT_EQ(sent.appName, "Tessarine");
    EXPECT_EQ(sent.summary, "Timer Complete");
    EXPECT_EQ(sent.body, "Your timer has finished. Click Stop to silence the alarm.");
    EXPECT_EQ(sent.actions, (QStringList{"default", "Stop", "0", "Stop"}));
    EXPECT_EQ(sent.hints.value("desktop-entry").toString(), "vantorel.Tessarine");
    EXPECT_EQ(sent.hints.value("urgency").toInt(), 2) << "a finished timer is urgent";
    EXPECT_EQ(sent.expireTimeout, 0) << "it stays until answered";
    EXPECT_TRUE(window.shown.isEmpty()) << "no window besides the notification";
    QTRY_COMPARE_WITH_TIMEOUT(server.closed, QList<uint>{41}, 5000);
}

TEST_F(NotificationAlertTest, TheAnswerIsTheActionTheUserChoseAndDismissingIsTheDefault)
{
    startServer();
    platform::NotificationAlertPresenter presenter(client, window, QStringLiteral("vantorel.Tessarine"));
    const struct {
        std::optional<QString> action;
        int answer;
    } cases[] = {
        {QStringLiteral("1"), 1},       // "Skip Break"
        {QStringLiteral("0"), 0},       // "Start Break"
        {QStringLiteral("default"), 0}, // a click on the notification's body
        {std::nullopt, 0},              // closed without a choice
        {QStringLiteral("7"), 0},       // a key we never sent
    };
    for (const auto& c : cases) {
        server.userAction = c.action;
        EXPECT_EQ(presenter.runModal(kPhaseAlert), c.answer) << c.action.value_or("(dismissed)").toStdString();
    }
    EXPECT_EQ(server.received.last().actions,
              (QStringList{"default", "Start Break", "0", "Start Break", "1", "Skip Break"}));
    EXPECT_EQ(server.received.last().hints.value("urgency").toInt(), 1);
    EXPECT_TRUE(window.shown.isEmpty());
}

TEST_F(NotificationAlertTest, WithoutAServiceOrWithoutButtonsTheWindowShowsTheAlert)
{
    platform::NotificationAlertPresenter presenter(client, window, QStringLiteral("vantorel.Tessarine"));
    window.answers = {1};
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(presenter.runModal(kPhaseAlert), 1);
    EXPECT_LT(clock.elapsed(), 2000) << "the bus says at once that nobody owns the name";
    ASSERT_EQ(window.shown.size(), 1);
    EXPECT_EQ(window.shown.first().messageText, "Work session complete");

    // A service that shows no buttons: the window, and nothing is sent to the service.
    startServer();
    server.capabilities = {QStringLiteral("body")};
    window.answers = {1};
    EXPECT_EQ(presenter.runModal(kPhaseAlert), 1);
    EXPECT_EQ(window.shown.size(), 2);
    EXPECT_TRUE(server.received.isEmpty());

    // No bus at all: the window too.
    platform::NotificationAlertPresenter unconnected(QDBusConnection(QStringLiteral("none")), window, QString());
    EXPECT_EQ(unconnected.runModal(kTimerAlert), 0);
    EXPECT_EQ(window.shown.size(), 3);
}

#include "NotificationAlertTest.moc"
