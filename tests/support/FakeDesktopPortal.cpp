// A stand-in for the desktop portal's Settings interface, serving only the colour scheme, for the
// program tests and for looking at the real program in the dark look:
//   tessarine_fake_portal dark|light|none
// registers org.freedesktop.portal.Desktop on the session bus and prints "serving" once it does.
// A line "dark", "light" or "none" on standard input changes the scheme and announces it; end of
// input quits.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QSocketNotifier>
#include <QTextStream>

#include <unistd.h>

namespace {

constexpr const char* kPath = "/org/freedesktop/portal/desktop";
constexpr const char* kInterface = "org.freedesktop.portal.Settings";
constexpr const char* kNamespace = "org.freedesktop.appearance";
constexpr const char* kKey = "color-scheme";

// Gives the portal's values: 1 prefers dark, 2 prefers light, 0 has no preference. Any other word,
// "none" included, gives 0.
uint schemeNamed(const QString& name)
{
    if (name == QLatin1String("dark"))
        return 1;
    if (name == QLatin1String("light"))
        return 2;
    return 0;
}

// The public slots are the D-Bus methods. QDBusContext lets known() answer the call in progress
// with an error, so it may be called only from within such a call.
class Portal : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    explicit Portal(uint scheme) : m_scheme(scheme) {}

    void change(uint scheme)
    {
        // Stored before the signal is sent, so a client that reads the setting on hearing the
        // signal gets the new value. The signal goes out even when the scheme is the same as
        // before.
        m_scheme = scheme;
        QDBusMessage signal = QDBusMessage::createSignal(QString::fromLatin1(kPath), QString::fromLatin1(kInterface),
                                                         QStringLiteral("SettingChanged"));
        signal << QString::fromLatin1(kNamespace) << QString::fromLatin1(kKey)
               << QVariant::fromValue(QDBusVariant(QVariant::fromValue(scheme)));
        QDBusConnection::sessionBus().send(signal);
    }

public slots:
    QDBusVariant ReadOne(const QString& nameSpace, const QString& key)
    {
        if (!known(nameSpace, key))
            return {};
        return QDBusVariant(QVariant::fromValue(m_scheme));
    }
    // Wraps the number in two variants where ReadOne uses one, so a caller has to unwrap the
    // answer once more.
    QDBusVariant Read(const QString& nameSpace, const QString& key)
    {
        if (!known(nameSpace, key))
            return {};
        return QDBusVariant(QVariant::fromValue(QDBusVariant(QVariant::fromValue(m_scheme))));
    }

private:
    bool known(const QString& nameSpace, const QString& key)
    {
        if (nameSpace == QLatin1String(kNamespace) && key == QLatin1String(kKey))
            return true;
        // Once an error reply is sent, Qt ignores the slot's return value, so the empty variant
        // the callers return never reaches the client.
        sendErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                       QStringLiteral("Requested setting not found"));
        return false;
    }

    uint m_scheme;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Without an argument, value(1) gives an empty string, and so the scheme 0.
    Portal portal(schemeNamed(app.arguments().value(1)));
    QDBusConnection bus = QDBusConnection::sessionBus();
    // The object comes before the name, so a client that sees the name appear finds the object
    // there. Registering the name fails when another program already owns it.
    if (!bus.registerObject(QString::fromLatin1(kPath), &portal, QDBusConnection::ExportAllSlots)
        || !bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop"))) {
        QTextStream(stderr) << "fake portal: cannot register on the session bus\n";
        return 1;
    }
    // Qt::endl flushes, so a parent reading through a pipe sees the word at once.
    QTextStream(stdout) << "serving" << Qt::endl;

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    // Keeps an unfinished line between reads: "dark\nli" changes to dark and leaves "li", which a
    // following "ght\n" completes.
    QByteArray pending;
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[64];
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        // Zero is the end of input and a negative count an error; both quit.
        if (got <= 0) {
            app.quit();
            return;
        }
        pending.append(buffer, got);
        qsizetype end;
        while ((end = pending.indexOf('\n')) >= 0) {
            portal.change(schemeNamed(QString::fromLatin1(pending.left(end)).trimmed()));
            pending.remove(0, end + 1);
        }
    });
    return app.exec();
}

#include "FakeDesktopPortal.moc"
