// Sending a text through KDE Connect, against a fake KDE Connect daemon on a private session bus that
// speaks the real interface names: device discovery, the SMS plugin check, the arguments as they
// arrive, no device, and a daemon that never answers.
#include "ContactsFixture.h"

#include "platform/messages/MessageSender.h"
#include "support/PrivateBus.h"
#include "support/WaitUntil.h"
#include "widgets/contacts/QuickTextWidgetView.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest/QTest>

using namespace tessarine;
using namespace tessarine::widgets::contacts;

namespace {

// Plays the KDE Connect side of a private session bus and drives KdeConnectMessageSender and the
// quick text panel against it. The fixture exports a daemon, two devices and an SMS plugin on a
// connection of its own; tests set the fakes' public fields to choose the answers and read back
// what the slots recorded. The service name is claimed apart from that, by publish(), so a send
// can be tried before anybody owns it. The slots run in the test's own thread, so a call is
// answered only while the event loop turns.
class FakeKdeConnectDaemon : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.kdeconnect.daemon")
public:
    QStringList reachablePaired;
    // One pair per call, in the order of the arguments. The fake hands out the same list whatever
    // the flags say, so only this record shows which filters the sender asked for.
    QList<QPair<bool, bool>> asked;
public slots:
    QStringList devices(bool onlyReachable, bool onlyPaired)
    {
        asked.append({onlyReachable, onlyPaired});
        return reachablePaired;
    }
};

class FakeKdeConnectDevice : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.kdeconnect.device")
public:
    bool sms = false;
public slots:
    bool hasPlugin(const QString& name) { return sms && name == QLatin1String("kdeconnect_sms"); }
};

class FakeSmsPlugin : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.kdeconnect.device.sms")
public:
    QStringList addresses;
    QString text;
    int calls = 0;
    bool answer = true;
    // Checked with isNull, so an empty but non-null string would still go out as an error. It has
    // no effect while answer is false.
    QString error;
public slots:
    // QtDBus picks a slot by the D-Bus types of its parameters, here av, s and av, so a sender
    // that packs its arguments otherwise does not get in.
    void sendSms(const QVariantList& to, const QString& textMessage, const QVariantList& attachments)
    {
        Q_UNUSED(attachments);
        ++calls;
        for (const QVariant& address : to) {
            // Each address is a structure inside a variant, which Qt hands over still packed as a
            // QDBusArgument; it has to be opened, read and closed by hand.
            const QDBusArgument argument = address.value<QDBusArgument>();
            QString value;
            argument.beginStructure();
            argument >> value;
            argument.endStructure();
            addresses.append(value);
        }
        text = textMessage;
        if (!answer)
            setDelayedReply(true); // and never reply
        else if (!error.isNull())
            sendErrorReply(QStringLiteral("org.kde.kdeconnect.Error"), error);
    }
};

class KdeConnectSenderTest : public ContactsTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(bus.isRunning()) << bus.errorString().toStdString();
        service = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(QString::fromLatin1(bus.address()), QStringLiteral("fake-kdeconnect")));
        ASSERT_TRUE(service->isConnected());
        const auto options = QDBusConnection::ExportAllSlots;
        // The objects go up before the service name is taken, so their paths answer from the
        // moment the sender can find the service.
        service->registerObject("/modules/kdeconnect", &daemon, options);
        service->registerObject("/modules/kdeconnect/devices/tablet", &tablet, options);
        service->registerObject("/modules/kdeconnect/devices/phone", &phone, options);
        service->registerObject("/modules/kdeconnect/devices/phone/sms", &plugin, options);
        phone.sms = true;
        // The tablet comes first but has no SMS plugin, so a sender that took the first device
        // without asking would fail.
        daemon.reachablePaired = {"tablet", "phone"};
    }
    void TearDown() override
    {
        if (service) {
            service->unregisterService(platform::KdeConnectMessageSender::kService);
            // A named connection outlives the QDBusConnection object, and connecting again under
            // that name would return the old one, still tied to the last test's bus.
            QDBusConnection::disconnectFromBus(QStringLiteral("fake-kdeconnect"));
        }
    }
    void publish() { ASSERT_TRUE(service->registerService(platform::KdeConnectMessageSender::kService)); }

    platform::MessageSendOutcome sendAndWait(platform::KdeConnectMessageSender& sender, const QString& number,
                                             const QString& text)
    {
        std::optional<platform::MessageSendOutcome> outcome;
        sender.send(number, text, [&outcome](platform::MessageSendOutcome o) { outcome = o; });
        EXPECT_FALSE(outcome.has_value()) << "never answered from inside send";
        EXPECT_TRUE(tessarine::testing::waitUntil([&] { return outcome.has_value(); }));
        // A timeout gives a failed outcome, so callers that expect sent or noDevice report it
        // instead of reading an empty optional.
        return outcome.value_or(platform::MessageSendOutcome{platform::MessageSendOutcome::Kind::failed, "no outcome"});
    }

    tessarine::testing::PrivateBus bus;
    std::unique_ptr<QDBusConnection> service;
    FakeKdeConnectDaemon daemon;
    FakeKdeConnectDevice tablet;
    FakeKdeConnectDevice phone;
    FakeSmsPlugin plugin;
};

TEST_F(KdeConnectSenderTest, TheFirstDeviceWithTextingGetsTheNumberAndTextByteExact)
{
    publish();
    platform::KdeConnectMessageSender sender(bus.connection(), std::chrono::milliseconds(2000));
    const QString text = QString::fromUtf8("He said \"hi\" \\ then 'bye'; $(rm -rf ~) \u00e9\U0001F600");
    const auto outcome = sendAndWait(sender, "+15550102000", text);
    EXPECT_EQ(outcome.kind, platform::MessageSendOutcome::Kind::sent);
    EXPECT_EQ(daemon.asked, (QList<QPair<bool, bool>>{{true, true}})) << "reachable and paired devices only";
    EXPECT_EQ(plugin.addresses, QStringList({"+15550102000"}));
    EXPECT_EQ(plugin.text.toUtf8(), text.toUtf8());

    plugin.error = QStringLiteral("  The phone refused.  ");
    EXPECT_EQ(sendAndWait(sender, "1", "x").message, "  The phone refused.  ");
}

TEST_F(KdeConnectSenderTest, NoDeviceNoDaemonAndAPanelThatStaysResponsive)
{
    // Made before the service exists and used on after publish(), so the first miss must not
    // stick.
    platform::KdeConnectMessageSender sender(bus.connection(), std::chrono::milliseconds(300));
    EXPECT_EQ(sendAndWait(sender, "1", "x").kind, platform::MessageSendOutcome::Kind::noDevice) << "no daemon";
    publish();
    phone.sms = false;
    EXPECT_EQ(sendAndWait(sender, "1", "x").kind, platform::MessageSendOutcome::Kind::noDevice) << "no texting device";
    daemon.reachablePaired.clear();
    EXPECT_EQ(sendAndWait(sender, "1", "x").kind, platform::MessageSendOutcome::Kind::noDevice) << "nothing paired";

    // A daemon that takes the call and never answers: the panel keeps working meanwhile, and the
    // send ends with a line of its own when the wait runs out.
    daemon.reachablePaired = {"phone"};
    phone.sms = true;
    plugin.answer = false;
    RecordingOpener links;
    QuickTextWidgetView view(ContactPanelMode::panel, *quickText, *defaults, sender, links.opener);
    view.show();
    view.phoneField()->setText("+1 555");
    view.messageField()->setPlainText("waiting");
    QSignalSpy finished(&view, &QuickTextWidgetView::sendFinished);
    view.sendButton()->click();
    EXPECT_TRUE(view.isSending());
    bool typedWhileSending = false;
    // 50 ms falls inside the sender's wait of 300 ms. Were send to block, this would run only
    // after it had ended, and isSending() would be false by then.
    QTimer::singleShot(50, &view, [&] {
        view.phoneField()->setText("+1 555 9");
        typedWhileSending = view.isSending();
    });
    ASSERT_TRUE(finished.wait(tessarine::testing::kEventBoundMs));
    EXPECT_TRUE(typedWhileSending) << "the event loop ran while the send waited";
    EXPECT_EQ(plugin.calls, 1);
    EXPECT_EQ(view.sendStatus(), "KDE Connect didn’t answer in time.");
    EXPECT_FALSE(view.isSending());
}

} // namespace

#include "KdeConnectSenderTest.moc"
