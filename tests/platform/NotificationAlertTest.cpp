// Alerts through the desktop's notification service, on a private bus with a stand-in service that
// speaks org.freedesktop.Notifications, and the window they fall back to without one.

#include "platform/alerts/AlertPresenter.h"

#include "support/FakeAttention.h"
#include "support/PrivateBus.h"
#include "support/WaitUntil.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

using namespace tessarine;

namespace {

// A notification server as desktops run it: it records what it is sent and acts as its user does.
class StandInNotificationServer : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Received {
        uint id = 0;
        QString appName;
        QString appIcon;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
        int expireTimeout = -1;
    };
    enum class User {
        acts,      // invokes `userAction` soon after the notification is up
        dismisses, // closes it
        away,      // never comes: the notification waits (or, under do-not-disturb, never shows)
    };
    QList<Received> received;
    QList<uint> closed;
    User user = User::acts;
    QString userAction = QStringLiteral("0");
    QStringList capabilities{QStringLiteral("actions"), QStringLiteral("body"), QStringLiteral("persistence")};
    // How long it takes to answer Notify, and the answers sent that late.
    int replyDelayMs = 0;
    int lateReplies = 0;

    void invoke(uint id, const QString& key) { emit ActionInvoked(id, key); }
    void close(uint id, uint reason) { emit NotificationClosed(id, reason); }

public slots:
    uint Notify(const QString& appName, uint, const QString& appIcon, const QString& summary, const QString& body,
                const QStringList& actions, const QVariantMap& hints, int expireTimeout)
    {
        const uint id = uint(received.size()) + 41;
        received.append({id, appName, appIcon, summary, body, actions, hints, expireTimeout});
        if (replyDelayMs > 0) {
            setDelayedReply(true);
            QTimer::singleShot(replyDelayMs, this,
                               [this, reply = message().createReply(QVariant(id)), bus = connection()] {
                                   bus.send(reply);
                                   ++lateReplies;
                               });
        }
        if (user != User::away) {
            QTimer::singleShot(20, this, [this, id, user = user, action = userAction] {
                if (user == User::acts)
                    emit ActionInvoked(id, action);
                else
                    emit NotificationClosed(id, 2); // dismissed by the user
            });
        }
        return id;
    }
    void CloseNotification(uint id) { closed.append(id); }
    QStringList GetCapabilities() { return capabilities; }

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
    // The server leaves the bus, as a desktop shell or dunst does when it restarts.
    void stopServer()
    {
        QDBusConnection service = bus.connection();
        service.unregisterService(platform::NotificationAlertPresenter::kService);
        service.unregisterObject(platform::NotificationAlertPresenter::kPath);
    }

    // An alert shown through `presenter`, with its answer once given.
    struct Asked {
        std::shared_ptr<std::optional<int>> answer = std::make_shared<std::optional<int>>();
        std::unique_ptr<platform::ShownAlert> shown;
    };
    static Asked ask(platform::AlertPresenter& presenter, const platform::Alert& alert)
    {
        Asked asked;
        asked.shown = presenter.show(alert, [answer = asked.answer](int button) { *answer = button; });
        return asked;
    }
    bool closedBecomes(const QList<uint>& ids)
    {
        const bool became = tessarine::testing::waitUntil([&] { return server.closed == ids; });
        if (!became)
            ADD_FAILURE() << "closed: " << server.closed.size() << " notifications";
        return became;
    }
    static bool answered(const Asked& asked)
    {
        return tessarine::testing::waitUntil([&] { return asked.answer->has_value(); });
    }
    // Alerts the server's user never comes to, asked; returns once the server has taken them all.
    std::vector<Asked> askWhileNobodyAnswers(platform::AlertPresenter& presenter, const QList<platform::Alert>& alerts)
    {
        server.user = StandInNotificationServer::User::away;
        const qsizetype before = server.received.size();
        std::vector<Asked> asked;
        for (const platform::Alert& alert : alerts)
            asked.push_back(ask(presenter, alert));
        EXPECT_TRUE(tessarine::testing::waitUntil([&] { return server.received.size() == before + alerts.size(); }));
        return asked;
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
const platform::Alert kPhaseAlert{QStringLiteral("Work session complete"),
                                  QStringLiteral("Time for a short break."),
                                  platform::AlertStyle::informational,
                                  {QStringLiteral("Start Break"), QStringLiteral("Skip Break")}};

TEST_F(NotificationAlertTest, WithAServiceTheAlertIsANotificationWithItsButtonsAsActions)
{
    startServer();
    const platform::NotificationIcon icon{
        QStringLiteral("vantorel.Tessarine"),
        QStringLiteral("/usr/share/icons/hicolor/scalable/apps/vantorel.Tessarine.svg")};
    platform::NotificationAlertPresenter presenter(client, window, QStringLiteral("vantorel.Tessarine"), icon);
    const Asked asked = ask(presenter, kTimerAlert);
    EXPECT_FALSE(asked.answer->has_value()) << "show() returns at once";
    ASSERT_TRUE(answered(asked));
    EXPECT_EQ(*asked.answer, 0);
    ASSERT_EQ(server.received.size(), 1);
    const auto& sent = server.received.first();
    EXPECT_EQ(sent.appName, "Tessarine");
    EXPECT_EQ(sent.summary, "Timer Complete");
    EXPECT_EQ(sent.body, "Your timer has finished. Click Stop to silence the alarm.");
    EXPECT_EQ(sent.actions, (QStringList{"default", "Stop", "0", "Stop"}));
    EXPECT_EQ(sent.hints.value("desktop-entry").toString(), "vantorel.Tessarine");
    EXPECT_EQ(sent.hints.value("urgency").toInt(), 2) << "a finished timer is urgent";
    EXPECT_EQ(sent.expireTimeout, 0) << "it stays until answered";
    // Servers that ignore the desktop entry find the icon by its theme name or its file.
    EXPECT_EQ(sent.appIcon, icon.name);
    EXPECT_EQ(sent.hints.value("image-path").toString(), icon.file);
    EXPECT_TRUE(window.shown.isEmpty()) << "no window besides the notification";
    EXPECT_TRUE(closedBecomes({41}));

    // Run from the build tree, with no icon installed: the icon's file in both places.
    platform::NotificationAlertPresenter uninstalled(client, window, QStringLiteral("vantorel.Tessarine"),
                                                     {QString(), QStringLiteral("/tmp/cache/notification-icon.png")});
    ASSERT_TRUE(answered(ask(uninstalled, kTimerAlert)));
    EXPECT_EQ(server.received.last().appIcon, "/tmp/cache/notification-icon.png");
    EXPECT_EQ(server.received.last().hints.value("image-path").toString(), "/tmp/cache/notification-icon.png");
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
        server.user = c.action ? StandInNotificationServer::User::acts : StandInNotificationServer::User::dismisses;
        server.userAction = c.action.value_or(QString());
        const Asked asked = ask(presenter, kPhaseAlert);
        ASSERT_TRUE(answered(asked)) << c.action.value_or("(dismissed)").toStdString();
        EXPECT_EQ(*asked.answer, c.answer) << c.action.value_or("(dismissed)").toStdString();
    }
    EXPECT_EQ(server.received.last().actions,
              (QStringList{"default", "Start Break", "0", "Start Break", "1", "Skip Break"}));
    EXPECT_EQ(server.received.last().hints.value("urgency").toInt(), 1);
    EXPECT_TRUE(window.shown.isEmpty());

    // A notification the server let expire was never answered: the window asks.
    const Asked expired = std::move(askWhileNobodyAnswers(presenter, {kPhaseAlert}).front());
    server.close(server.received.last().id, 1);
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return window.waiting() == 1; }));
    EXPECT_FALSE(expired.answer->has_value());
    window.answer(1);
    ASSERT_TRUE(answered(expired));
    EXPECT_EQ(*expired.answer, 1);
}

TEST_F(NotificationAlertTest, WithoutAServiceOrWithoutButtonsTheWindowShowsTheAlert)
{
    platform::NotificationAlertPresenter presenter(client, window, QStringLiteral("vantorel.Tessarine"));
    window.answers = {1};
    QElapsedTimer clock;
    clock.start();
    const Asked asked = ask(presenter, kPhaseAlert);
    ASSERT_TRUE(answered(asked));
    EXPECT_EQ(*asked.answer, 1);
    EXPECT_LT(clock.elapsed(), 2000) << "the bus says at once that nobody owns the name";
    ASSERT_EQ(window.shown.size(), 1);
    EXPECT_EQ(window.shown.first().messageText, "Work session complete");

    // A service that shows no buttons: the window, and nothing is sent to the service.
    startServer();
    server.capabilities = {QStringLiteral("body")};
    window.answers = {1};
    const Asked noButtons = ask(presenter, kPhaseAlert);
    ASSERT_TRUE(answered(noButtons));
    EXPECT_EQ(*noButtons.answer, 1);
    EXPECT_EQ(window.shown.size(), 2);
    EXPECT_TRUE(server.received.isEmpty());

    // No bus at all: the window too, answering from the event loop.
    platform::NotificationAlertPresenter unconnected(QDBusConnection(QStringLiteral("none")), window, QString());
    window.answers = {0};
    const Asked noBus = ask(unconnected, kTimerAlert);
    EXPECT_FALSE(noBus.answer->has_value());
    ASSERT_TRUE(answered(noBus));
    EXPECT_EQ(*noBus.answer, 0);
    EXPECT_EQ(window.shown.size(), 3);
}

// The shell or dunst restarts while the alert waits: the notification is gone, and nothing would ever
// answer it. The question moves to the window.
TEST_F(NotificationAlertTest, AnAlertWhoseServiceGoesAwayMovesToTheWindow)
{
    startServer();
    platform::NotificationAlertPresenter presenter(client, window, QStringLiteral("vantorel.Tessarine"));
    const Asked asked = std::move(askWhileNobodyAnswers(presenter, {kTimerAlert}).front());
    EXPECT_TRUE(window.shown.isEmpty());
    // Gone at once, maybe before its answer to the notification has reached the presenter.
    stopServer();
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return window.waiting() == 1; }));
    EXPECT_EQ(window.shown.first().messageText, "Timer Complete");
    EXPECT_FALSE(asked.answer->has_value());
    window.answer(0);
    ASSERT_TRUE(answered(asked));

    // A server that comes back takes the next alert; a late signal from nobody answers nothing.
    startServer();
    server.user = StandInNotificationServer::User::acts;
    const Asked next = ask(presenter, kTimerAlert);
    ASSERT_TRUE(answered(next));
    EXPECT_EQ(window.shown.size(), 1);
}

// Two notifications up at once: the answer to either arrives at once, the other still waiting.
TEST_F(NotificationAlertTest, TwoAlertsAtOnceAreAnsweredEachOnItsOwn)
{
    startServer();
    platform::NotificationAlertPresenter presenter(client, window, QStringLiteral("vantorel.Tessarine"));
    auto asked = askWhileNobodyAnswers(presenter, {kPhaseAlert, kTimerAlert});
    const Asked& focus = asked.at(0);
    const Asked& alarm = asked.at(1);
    const uint focusId =
        server.received.at(0).summary == kPhaseAlert.messageText ? server.received.at(0).id : server.received.at(1).id;
    const uint alarmId = focusId == server.received.at(0).id ? server.received.at(1).id : server.received.at(0).id;
    server.invoke(alarmId, QStringLiteral("0"));
    ASSERT_TRUE(answered(alarm));
    EXPECT_FALSE(focus.answer->has_value()) << "the focus timer's question still waits";
    EXPECT_TRUE(closedBecomes({alarmId}));
    server.invoke(focusId, QStringLiteral("1"));
    ASSERT_TRUE(answered(focus));
    EXPECT_EQ(*focus.answer, 1);
    EXPECT_TRUE(window.shown.isEmpty());
}

// Under do-not-disturb the server takes the notification and never shows it. The widget stops the alarm,
// which takes the notification away, so it does not pop up when do-not-disturb ends. The same holds for
// an alert taken away before the server has even answered.
TEST_F(NotificationAlertTest, AnAlertTakenAwayIsClosedOnTheServerEvenBeforeItIsUp)
{
    startServer();
    platform::NotificationAlertPresenter presenter(client, window, QStringLiteral("vantorel.Tessarine"));
    Asked held = std::move(askWhileNobodyAnswers(presenter, {kTimerAlert}).front());
    held.shown.reset();
    EXPECT_TRUE(closedBecomes({41}));

    // Taken away while the server is still answering the notification.
    server.replyDelayMs = 300;
    Asked early = ask(presenter, kTimerAlert);
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return server.received.size() == 2; }));
    early.shown.reset();
    EXPECT_TRUE(closedBecomes({41, 42}));
    // The server's own close, afterwards, answers nothing.
    server.close(42, 3);
    QTest::qWait(100);
    EXPECT_FALSE(held.answer->has_value());
    EXPECT_FALSE(early.answer->has_value());
    EXPECT_TRUE(window.shown.isEmpty());
}

// A busy shell, or a server started on demand, answers Notify after the window has taken the question.
// The late notification is still the same question: an answer in either place takes both away, and so
// does the program taking the alert away (a reset timer).
TEST_F(NotificationAlertTest, ALateNotificationAndItsWindowAreOneQuestion)
{
    startServer();
    server.user = StandInNotificationServer::User::away;
    server.replyDelayMs = 800;
    platform::NotificationAlertPresenter presenter(client, window, QStringLiteral("vantorel.Tessarine"),
                                                   platform::NotificationIcon{}, std::chrono::milliseconds(100));
    enum class Where { window, notification, takenAway };
    const struct {
        const char* name;
        platform::Alert alert;
        Where where;
        int button;
    } cases[] = {
        {"Stop in the window", kTimerAlert, Where::window, 0},
        {"Stop in the late notification", kTimerAlert, Where::notification, 0},
        {"Skip Break in the late notification", kPhaseAlert, Where::notification, 1},
        {"Skip Break in the window", kPhaseAlert, Where::window, 1},
        {"the timer reset", kTimerAlert, Where::takenAway, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int lateBefore = server.lateReplies;
        Asked asked = ask(presenter, c.alert);
        ASSERT_TRUE(tessarine::testing::waitUntil([&] { return window.waiting() == 1; }))
            << "the window asks meanwhile";
        EXPECT_EQ(window.shown.last().messageText, c.alert.messageText);
        ASSERT_TRUE(tessarine::testing::waitUntil([&] { return server.lateReplies == lateBefore + 1; }));
        const uint id = server.received.last().id;
        switch (c.where) {
        case Where::window:
            window.answer(c.button);
            break;
        case Where::notification:
            // Pressed until the program has heard the late answer that names the notification.
            EXPECT_TRUE(tessarine::testing::waitUntil([&] {
                server.invoke(id, QString::number(c.button));
                return asked.answer->has_value();
            }));
            break;
        case Where::takenAway:
            asked.shown.reset();
            break;
        }
        if (c.where == Where::takenAway) {
            EXPECT_FALSE(asked.answer->has_value());
        } else {
            ASSERT_TRUE(answered(asked));
            EXPECT_EQ(*asked.answer, c.button);
        }
        EXPECT_TRUE(tessarine::testing::waitUntil([&] { return server.closed.contains(id); }))
            << "the late notification is taken away";
        EXPECT_EQ(window.waiting(), 0) << "the window is taken away";
    }
}

// The program's icon: the installed one by name and file, else the window icon written as a PNG.
TEST(NotificationIcon, TheInstalledIconElseAFileOfTheProgramsOwnIcon)
{
    QTemporaryDir data;
    QTemporaryDir other;
    ASSERT_TRUE(QDir().mkpath(data.filePath("icons/hicolor/48x48/apps")));
    QFile png(data.filePath("icons/hicolor/48x48/apps/vantorel.Tessarine.png"));
    ASSERT_TRUE(png.open(QIODevice::WriteOnly));
    png.close();
    const auto installed = platform::NotificationIcon::find(QStringLiteral("vantorel.Tessarine"),
                                                            {other.path(), data.path()}, QString(), QIcon());
    EXPECT_EQ(installed.name, "vantorel.Tessarine");
    EXPECT_EQ(installed.file, png.fileName());

    QTemporaryDir cache;
    QPixmap red(64, 64);
    red.fill(Qt::red);
    const auto built = platform::NotificationIcon::find(QStringLiteral("vantorel.Tessarine"), {other.path()},
                                                        cache.filePath("sub"), QIcon(red));
    EXPECT_TRUE(built.name.isEmpty()) << "no theme has it";
    EXPECT_EQ(built.file, cache.filePath("sub/notification-icon.png"));
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return QImage(built.file).width() > 0; }));
    EXPECT_EQ(QImage(built.file).pixelColor(10, 10), QColor(Qt::red));

    const auto none =
        platform::NotificationIcon::find(QStringLiteral("vantorel.Tessarine"), {other.path()}, cache.path(), QIcon());
    EXPECT_TRUE(none.name.isEmpty() && none.file.isEmpty());
}

// Run from the build tree, the program sets its window icon only once the strip is up, after the alerts'
// presenter was made: the notifications shown from then on carry the icon.
TEST_F(NotificationAlertTest, TheProgramsIconIsLookedUpWhenANotificationGoesOut)
{
    startServer();
    QTemporaryDir data;
    QTemporaryDir cache;
    ASSERT_TRUE(QApplication::windowIcon().isNull()) << "the test program sets no icon";
    platform::NotificationAlertPresenter presenter(
        client, window, QStringLiteral("vantorel.Tessarine"),
        platform::NotificationIcon::forProgram(QStringLiteral("vantorel.Tessarine"), {data.path()}, cache.path()));
    ASSERT_TRUE(answered(ask(presenter, kTimerAlert)));
    EXPECT_TRUE(server.received.last().appIcon.isEmpty()) << "no icon anywhere yet";

    QPixmap red(64, 64);
    red.fill(Qt::red);
    QApplication::setWindowIcon(QIcon(red));
    ASSERT_TRUE(answered(ask(presenter, kTimerAlert)));
    QApplication::setWindowIcon(QIcon());
    const QString file = cache.filePath("notification-icon.png");
    EXPECT_EQ(server.received.last().appIcon, file);
    EXPECT_EQ(server.received.last().hints.value("image-path").toString(), file);
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return QImage(file).width() > 0; }));
    ASSERT_TRUE(answered(ask(presenter, kTimerAlert)));
    EXPECT_EQ(server.received.last().appIcon, file) << "found once, kept";
}

} // namespace

#include "NotificationAlertTest.moc"
