#include "platform/x11/AppearanceSource.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QPalette>
#include <QSignalSpy>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>

using tessarine::platform::Appearance;
using tessarine::platform::AppearanceSource;

namespace {

// The desktop portal's Settings interface, serving only the colour scheme. Runs on a bus connection
// of its own, as the real portal is another process.
class FakePortal : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    explicit FakePortal(const QString& service) : m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, service))
    {
        m_bus.registerObject(QString::fromLatin1(AppearanceSource::kPortalPath), this, QDBusConnection::ExportAllSlots);
        m_bus.registerService(service);
    }
    ~FakePortal() override { QDBusConnection::disconnectFromBus(m_bus.name()); }

    std::atomic<uint> scheme = 0;
    std::atomic<bool> knowsReadOne = true;

    void change(uint value, const QString& key = QString::fromLatin1(AppearanceSource::kKey))
    {
        scheme = value;
        QDBusMessage signal = QDBusMessage::createSignal(QString::fromLatin1(AppearanceSource::kPortalPath),
                                                         QString::fromLatin1(AppearanceSource::kSettingsInterface),
                                                         QStringLiteral("SettingChanged"));
        signal << QString::fromLatin1(AppearanceSource::kNamespace) << key
               << QVariant::fromValue(QDBusVariant(QVariant::fromValue(value)));
        m_bus.send(signal);
    }

public slots:
    QDBusVariant ReadOne(const QString& nameSpace, const QString& key)
    {
        if (!knowsReadOne) {
            sendErrorReply(QDBusError::UnknownMethod, QStringLiteral("No such method"));
            return {};
        }
        if (!known(nameSpace, key))
            return {};
        return QDBusVariant(QVariant::fromValue(scheme.load()));
    }
    // The older method wraps the value once more.
    QDBusVariant Read(const QString& nameSpace, const QString& key)
    {
        if (!known(nameSpace, key))
            return {};
        return QDBusVariant(QVariant::fromValue(QDBusVariant(QVariant::fromValue(scheme.load()))));
    }

private:
    bool known(const QString& nameSpace, const QString& key)
    {
        if (nameSpace == QLatin1String(AppearanceSource::kNamespace) && key == QLatin1String(AppearanceSource::kKey))
            return true;
        sendErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"), QStringLiteral("Requested setting not found"));
        return false;
    }

    QDBusConnection m_bus;
};

QPalette paletteWithWindow(const QColor& color)
{
    QPalette palette = QGuiApplication::palette();
    palette.setColor(QPalette::Window, color);
    return palette;
}

// The portal answers on a thread of its own: the source's blocking call would otherwise wait on the
// very thread that has to answer it.
class PortalThread {
public:
    explicit PortalThread(const QString& service) : portal(new FakePortal(service))
    {
        thread.start();
        portal->moveToThread(&thread);
    }
    ~PortalThread()
    {
        QMetaObject::invokeMethod(portal, [p = portal] { delete p; }, Qt::BlockingQueuedConnection);
        thread.quit();
        thread.wait();
    }
    FakePortal* operator->() const { return portal; }

private:
    QThread thread;
    FakePortal* portal;
};

class AppearanceSourceTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(bus.isConnected()) << "needs a session bus"; }
    void TearDown() override { QGuiApplication::setPalette(original); }

    // A distinct name per test, so no test sees another's portal.
    QString service = QStringLiteral("org.tessarine.test.Portal%1")
                          .arg(::testing::UnitTest::GetInstance()->current_test_info()->line());
    QPalette original = QGuiApplication::palette();
    QDBusConnection bus = QDBusConnection::sessionBus();
};

TEST_F(AppearanceSourceTest, PortalPreferenceWinsOverThePalette)
{
    QGuiApplication::setPalette(paletteWithWindow(Qt::white));
    PortalThread portal(service);
    struct Case {
        uint scheme;
        bool readOne;
        Appearance expected;
    } cases[] = {
        {1, true, Appearance::Dark},
        {2, true, Appearance::Light},
        {0, true, Appearance::Light},  // no preference: the light palette decides
        {1, false, Appearance::Dark},  // a portal that has only the older Read
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "scheme " << c.scheme << " ReadOne " << c.readOne);
        portal->scheme = c.scheme;
        portal->knowsReadOne = c.readOne;
        AppearanceSource source(bus, service);
        EXPECT_EQ(source.portalColorScheme(), c.scheme);
        EXPECT_EQ(source.appearance(), c.expected);
    }
}

TEST_F(AppearanceSourceTest, PortalChangesArriveAsSignals)
{
    PortalThread portal(service);
    portal->scheme = 2;
    AppearanceSource source(bus, service);
    ASSERT_EQ(source.appearance(), Appearance::Light);
    QSignalSpy changed(&source, &AppearanceSource::appearanceChanged);

    portal->change(1);
    ASSERT_TRUE(changed.wait(3000));
    EXPECT_EQ(source.appearance(), Appearance::Dark);

    // Another key of the same namespace says nothing about the colour scheme.
    portal->change(2, QStringLiteral("accent-color"));
    EXPECT_FALSE(changed.wait(300));
    EXPECT_EQ(source.appearance(), Appearance::Dark);
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(AppearanceSourceTest, WithoutAPortalThePaletteDecides)
{
    QGuiApplication::setPalette(paletteWithWindow(QColor(245, 245, 245)));
    AppearanceSource source(bus, QStringLiteral("org.tessarine.test.NobodyHere"));
    EXPECT_EQ(source.portalColorScheme(), std::nullopt);
    EXPECT_EQ(source.appearance(), Appearance::Light);

    QSignalSpy changed(&source, &AppearanceSource::appearanceChanged);
    QGuiApplication::setPalette(paletteWithWindow(QColor(40, 40, 44)));
    EXPECT_EQ(source.appearance(), Appearance::Dark);
    EXPECT_EQ(changed.count(), 1);
}

} // namespace

#include "AppearanceSourceTest.moc"
