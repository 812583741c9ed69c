#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusUnixFileDescriptor>
#include <QDBusVariant>
#include <QMutex>
#include <QObject>
#include <QSet>
#include <QString>
#include <QThread>

#include <atomic>

namespace tessarine::testing {

// Desktop services speaking their real D-Bus interfaces, each on a bus connection of its own, as the
// real service is another process. Run them in a ServiceThread when the code under test calls them
// with blocking calls.

// The desktop portal's Settings interface, serving only the colour scheme.
class FakePortal : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    explicit FakePortal(const QString& service);
    ~FakePortal() override;

    std::atomic<uint> scheme = 0;
    std::atomic<bool> knowsReadOne = true;

    // Sets the scheme and announces it as the portal does.
    void change(uint value, const QString& key = QStringLiteral("color-scheme"));

public slots:
    QDBusVariant ReadOne(const QString& nameSpace, const QString& key);
    // The older method wraps the value once more.
    QDBusVariant Read(const QString& nameSpace, const QString& key);

private:
    bool known(const QString& nameSpace, const QString& key);
    QDBusConnection m_bus;
};

// The session's screen saver inhibition: hands out cookies and remembers which are held.
class FakeScreenSaver : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public:
    explicit FakeScreenSaver(const QString& service);
    ~FakeScreenSaver() override;

    QSet<uint> held() const;

public slots:
    uint Inhibit(const QString& applicationName, const QString& reason);
    void UnInhibit(uint cookie);

private:
    QDBusConnection m_bus;
    mutable QMutex m_mutex;
    QSet<uint> m_held;
    uint m_nextCookie = 41;
};

// login1's inhibitor locks: Inhibit hands out the write end of a pipe, and the lock counts as held
// until every copy of that end is closed.
class FakeLogin1 : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public:
    explicit FakeLogin1(const QString& service);
    ~FakeLogin1() override;

    // What the last Inhibit asked for: what, who, why and mode.
    QStringList lastRequest() const;
    // True while the last lock handed out is still open somewhere.
    bool lockHeld() const;

public slots:
    QDBusUnixFileDescriptor Inhibit(const QString& what, const QString& who, const QString& why, const QString& mode);

private:
    QDBusConnection m_bus;
    mutable QMutex m_mutex;
    QStringList m_lastRequest;
    int m_readEnd = -1;
};

// Runs a fake service on a thread of its own, so a blocking call from the test's thread is answered.
template <typename Service>
class ServiceThread {
public:
    explicit ServiceThread(const QString& service) : m_service(new Service(service))
    {
        m_thread.start();
        m_service->moveToThread(&m_thread);
    }
    ~ServiceThread()
    {
        QMetaObject::invokeMethod(
            m_service, [s = m_service] { delete s; }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    ServiceThread(const ServiceThread&) = delete;
    ServiceThread& operator=(const ServiceThread&) = delete;
    Service* operator->() const { return m_service; }

private:
    QThread m_thread;
    Service* m_service;
};

} // namespace tessarine::testing
