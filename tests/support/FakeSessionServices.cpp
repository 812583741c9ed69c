#include "support/FakeSessionServices.h"

#include <QDBusMessage>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace tessarine::testing {

namespace {

const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kAppearanceNamespace = QStringLiteral("org.freedesktop.appearance");

} // namespace

// Qt returns the existing connection when the name is already in use, so fakes alive together need
// different service names to have connections of their own.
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
    // Set before the signal is sent, so a listener that reads back at once gets the new value.
    scheme = value;
    QDBusMessage signal = QDBusMessage::createSignal(kPortalPath, QStringLiteral("org.freedesktop.portal.Settings"),
                                                     QStringLiteral("SettingChanged"));
    signal << kAppearanceNamespace << key << QVariant::fromValue(QDBusVariant(QVariant::fromValue(value)));
    m_bus.send(signal);
}

QDBusVariant FakePortal::ReadOne(const QString& nameSpace, const QString& key)
{
    // With knowsReadOne off, this answers as a portal lacking the method would, while Read still
    // works, so a client's fallback can be tested.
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
    sendErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                   QStringLiteral("Requested setting not found"));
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

// Returns a copy made under the lock, so the caller can look through it while further calls
// arrive.
QSet<uint> FakeScreenSaver::held() const
{
    const QMutexLocker lock(&m_mutex);
    return m_held;
}

uint FakeScreenSaver::Inhibit(const QString&, const QString&)
{
    const QMutexLocker lock(&m_mutex);
    // Each call gets its own cookie, so two inhibitions by one program are held, and must be
    // released, separately.
    const uint cookie = m_nextCookie++;
    m_held.insert(cookie);
    return cookie;
}

void FakeScreenSaver::UnInhibit(uint cookie)
{
    const QMutexLocker lock(&m_mutex);
    m_held.remove(cookie);
}

FakeLogin1::FakeLogin1(const QString& service)
    : m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, service))
{
    m_bus.registerObject(QStringLiteral("/org/freedesktop/login1"), this, QDBusConnection::ExportAllSlots);
    m_bus.registerService(service);
}

FakeLogin1::~FakeLogin1()
{
    QDBusConnection::disconnectFromBus(m_bus.name());
    if (m_readEnd >= 0)
        ::close(m_readEnd);
}

QStringList FakeLogin1::lastRequest() const
{
    const QMutexLocker lock(&m_mutex);
    return m_lastRequest;
}

// Polls without waiting: 0 means no event, so a write end is still open somewhere and the lock is
// held. A hang-up is reported even though only POLLIN is asked for, and makes the result 1, hence
// false.
bool FakeLogin1::lockHeld() const
{
    const QMutexLocker lock(&m_mutex);
    if (m_readEnd < 0)
        return false;
    // The read end reports a hang-up once no write end is left open.
    pollfd check{m_readEnd, POLLIN, 0};
    return ::poll(&check, 1, 0) == 0;
}

// Hands the caller the write end of a new pipe and keeps the read end, so the lock lasts until the
// last copy of the write end is closed.
QDBusUnixFileDescriptor FakeLogin1::Inhibit(const QString& what, const QString& who, const QString& why,
                                            const QString& mode)
{
    const QMutexLocker lock(&m_mutex);
    m_lastRequest = {what, who, why, mode};
    int ends[2];
    // Close-on-exec keeps programs started meanwhile from inheriting the write end and so
    // prolonging the lock.
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return {};
    // Only the newest lock is followed; after a second call lockHeld() says nothing about the
    // first.
    if (m_readEnd >= 0)
        ::close(m_readEnd);
    m_readEnd = ends[0];
    // The local write end must be closed after the copy is made, or this process would hold the
    // lock open itself and no hang-up would ever come.
    QDBusUnixFileDescriptor handed(ends[1]); // takes a copy of the descriptor
    ::close(ends[1]);
    return handed;
}

} // namespace tessarine::testing

#include "moc_FakeSessionServices.cpp"
