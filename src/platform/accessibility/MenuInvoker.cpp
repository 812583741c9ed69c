#include "platform/accessibility/MenuInvoker.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QLoggingCategory>
#include <QUuid>

Q_LOGGING_CATEGORY(lcMenuInvoker, "tessarine.menus")

namespace tessarine::platform {

namespace {

const QString kAccessible = QStringLiteral("org.a11y.atspi.Accessible");
const QString kRootPath = QStringLiteral("/org/a11y/atspi/accessible/root");
constexpr quint32 kRoleMenu = 33;
constexpr quint32 kRoleMenuBar = 34;
constexpr quint32 kRolePopupMenu = 41;
// How far below an application's root its menu bar may sit (application, window, menu bar...), and
// how many elements a search reads at most, so a huge tree cannot hold the program up.
constexpr int kMenuBarDepth = 4;
constexpr int kMaxElementsRead = 400;

struct Element {
    QString service;
    QString path;
};

class Walker {
public:
    Walker(QDBusConnection bus, int timeoutMs) : m_bus(std::move(bus)), m_timeoutMs(timeoutMs) {}

    std::optional<QDBusMessage> call(const QString& service, const QString& path, const QString& interface,
                                     const QString& method, const QVariantList& arguments = {})
    {
        QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
        message.setArguments(arguments);
        const QDBusMessage reply = m_bus.call(message, QDBus::Block, m_timeoutMs);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return std::nullopt;
        return reply;
    }

    QList<Element> children(const Element& element)
    {
        QList<Element> result;
        if (++m_read > kMaxElementsRead)
            return result;
        const auto reply = call(element.service, element.path, kAccessible, QStringLiteral("GetChildren"));
        if (!reply)
            return result;
        const QVariant first = reply->arguments().constFirst();
        if (!first.canConvert<QDBusArgument>())
            return result;
        const QDBusArgument argument = first.value<QDBusArgument>();
        if (argument.currentSignature() != QLatin1String("a(so)"))
            return result;
        argument.beginArray();
        while (!argument.atEnd()) {
            QString service;
            QDBusObjectPath path;
            argument.beginStructure();
            argument >> service >> path;
            argument.endStructure();
            result.append({service, path.path()});
        }
        argument.endArray();
        return result;
    }

    std::optional<quint32> role(const Element& element)
    {
        const auto reply = call(element.service, element.path, kAccessible, QStringLiteral("GetRole"));
        if (!reply)
            return std::nullopt;
        return reply->arguments().constFirst().toUInt();
    }

    QString name(const Element& element)
    {
        const auto reply = call(element.service, element.path, QStringLiteral("org.freedesktop.DBus.Properties"),
                                QStringLiteral("Get"), {kAccessible, QStringLiteral("Name")});
        if (!reply)
            return {};
        return reply->arguments().constFirst().value<QDBusVariant>().variant().toString();
    }

    std::optional<qint64> pidOf(const QString& service)
    {
        const auto reply = call(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetConnectionUnixProcessID"),
                                {service});
        if (!reply)
            return std::nullopt;
        return qint64(reply->arguments().constFirst().toUInt());
    }

    std::optional<Element> application(qint64 pid)
    {
        for (const Element& app : children({QStringLiteral("org.a11y.atspi.Registry"), kRootPath})) {
            if (pidOf(app.service) == pid)
                return app;
        }
        return std::nullopt;
    }

    // Breadth first, so the window's own menu bar is found before anything nested deeper.
    std::optional<Element> menuBar(const Element& root)
    {
        QList<Element> level{root};
        for (int depth = 0; depth < kMenuBarDepth && !level.isEmpty(); ++depth) {
            QList<Element> next;
            for (const Element& element : std::as_const(level)) {
                for (const Element& child : children(element)) {
                    if (role(child) == kRoleMenuBar)
                        return child;
                    next.append(child);
                }
            }
            level = next;
        }
        return std::nullopt;
    }

    // The child titled `title`. Toolkits put a menu element between an item and its entries (titled
    // like the item, or not at all): when no child has the title, the children's own children are
    // looked through, one level deep.
    std::optional<Element> item(const Element& parent, const QString& title)
    {
        const QList<Element> direct = children(parent);
        for (const Element& child : direct) {
            if (name(child) == title)
                return child;
        }
        for (const Element& child : direct) {
            const auto role = this->role(child);
            if (role != kRoleMenu && role != kRolePopupMenu)
                continue;
            for (const Element& entry : children(child)) {
                if (name(entry) == title)
                    return entry;
            }
        }
        return std::nullopt;
    }

    bool activate(const Element& element)
    {
        const auto reply = call(element.service, element.path, QStringLiteral("org.a11y.atspi.Action"),
                                QStringLiteral("DoAction"), {QVariant::fromValue(qint32(0))});
        return reply && reply->arguments().constFirst().toBool();
    }

private:
    QDBusConnection m_bus;
    int m_timeoutMs;
    int m_read = 0;
};

} // namespace

MenuInvoker& MenuInvoker::shared()
{
    static AtSpiMenuInvoker instance;
    return instance;
}

AtSpiMenuInvoker::AtSpiMenuInvoker(Options options)
    : m_options(std::move(options)),
      m_connectionName(QStringLiteral("tessarine-a11y-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
{
}

AtSpiMenuInvoker::~AtSpiMenuInvoker()
{
    QDBusConnection::disconnectFromBus(m_connectionName);
}

void AtSpiMenuInvoker::reportOnce(const QString& what)
{
    if (m_reported.contains(what))
        return;
    m_reported.append(what);
    qCWarning(lcMenuInvoker).noquote() << what;
}

std::optional<QDBusConnection> AtSpiMenuInvoker::accessibilityBus()
{
    QDBusConnection existing(m_connectionName);
    if (existing.isConnected())
        return existing;
    const QDBusConnection session = m_options.sessionBus();
    if (!session.isConnected()) {
        reportOnce(QStringLiteral("No session bus: menu commands have no effect"));
        return std::nullopt;
    }
    QDBusMessage message = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                                          QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"));
    const QDBusMessage reply = session.call(message, QDBus::Block, m_options.timeoutMs);
    const QString address = reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
                                ? reply.arguments().constFirst().toString()
                                : QString();
    if (address.isEmpty()) {
        reportOnce(QStringLiteral("No accessibility bus in this session: menu commands have no effect"));
        return std::nullopt;
    }
    QDBusConnection bus = QDBusConnection::connectToBus(address, m_connectionName);
    if (!bus.isConnected()) {
        QDBusConnection::disconnectFromBus(m_connectionName);
        reportOnce(QStringLiteral("Cannot reach the accessibility bus: menu commands have no effect"));
        return std::nullopt;
    }
    return bus;
}

bool AtSpiMenuInvoker::invoke(qint64 pid, const QStringList& components)
{
    if (pid <= 0 || components.isEmpty())
        return false;
    const std::optional<QDBusConnection> bus = accessibilityBus();
    if (!bus)
        return false;
    Walker walker(*bus, m_options.timeoutMs);
    const std::optional<Element> app = walker.application(pid);
    if (!app) {
        reportOnce(QStringLiteral("A program is not accessible (its accessibility is off): its menu commands have no effect"));
        return false;
    }
    std::optional<Element> current = walker.menuBar(*app);
    if (!current) {
        reportOnce(QStringLiteral("A program shows no accessible menu bar: its menu commands have no effect"));
        return false;
    }
    for (const QString& component : components) {
        current = walker.item(*current, component);
        if (!current) {
            qCDebug(lcMenuInvoker) << "No menu item" << component << "in the program" << pid;
            return false;
        }
    }
    return walker.activate(*current);
}

} // namespace tessarine::platform
