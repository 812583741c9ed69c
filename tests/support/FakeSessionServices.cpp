#include "support/FakeSessionServices.h"

#include <QDBusMessage>

namespace tessarine::testing {

namespace {

const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kAppearanceNamespace = QStringLiteral("org.freedesktop.appearance");

} // namespace

FakePortal::FakePortal(const QString& service)
    : m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, service))
{
    m_bus.registerObject(kPortalPath, this, QDBusConnection::ExportAllSlots);
    m_bus.registerService(service);
}

FakePortal::~FakePortal()
{
    QDBusConnection::disconnectFromBus(m_bus.name());
}

void FakePortal::change(uint value, const QString& key)
{
    scheme = value;
    QDBusMessage signal = QDBusMessage::createSignal(kPortalPath, QStringLiteral("org.freedesktop.portal.Settings"),
                                                     QStringLiteral("SettingChanged"));
    signal << kAppearanceNamespace << key << QVariant::fromValue(QDBusVariant(QVariant::fromValue(value)));
    m_bus.send(signal);
}

QDBusVariant FakePortal::ReadOne(const QString& nameSpace, const QString& key)
{
    if (!knowsReadOne) {
        sendErrorReply(QDBusError::UnknownMethod, QStringLiteral("No such method"));
        return {};
    }
    if (!known(nameSpace, key))
        return {};
    return QDBusVariant(QVariant::fromValue(scheme.load()));
}

QDBusVariant FakePortal::Read(const QString& nameSpace, const QString& key)
{
    if (!known(nameSpace, key))
        return {};
    return QDBusVariant(QVariant::fromValue(QDBusVariant(QVariant::fromValue(scheme.load()))));
}

bool FakePortal::known(const QString& nameSpace, const QString& key)
{
    if (nameSpace == kAppearanceNamespace && key == QLatin1String("color-scheme"))
        return true;
    sendErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"), QStringLiteral("Requested setting not found"));
    return false;
}

FakeScreenSaver::FakeScreenSaver(const QString& service)
    : m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, service))
{
    m_bus.registerObject(QStringLiteral("/org/freedesktop/ScreenSaver"), this, QDBusConnection::ExportAllSlots);
    m_bus.registerService(service);
}

FakeScreenSaver::~FakeScreenSaver()
{
    QDBusConnection::disconnectFromBus(m_bus.name());
}

QSet<uint> FakeScreenSaver::held() const
{
    const QMutexLocker lock(&m_mutex);
    return m_held;
}

uint FakeScreenSaver::Inhibit(const QString&, const QString&)
{
    const QMutexLocker lock(&m_mutex);
    const uint cookie = m_nextCookie++;
    m_held.insert(cookie);
    return cookie;
}

void FakeScreenSaver::UnInhibit(uint cookie)
{
    const QMutexLocker lock(&m_mutex);
    m_held.remove(cookie);
}

} // namespace tessarine::testing
