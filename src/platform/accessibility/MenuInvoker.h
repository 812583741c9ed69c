#pragma once

#include <QDBusConnection>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace tessarine::platform {

// Clicks an item in another program's menu bar by the titles on the way to it.
class MenuInvoker {
public:
    virtual ~MenuInvoker() = default;
    // The program's shared instance: AT-SPI on the session's accessibility bus.
    static MenuInvoker& shared();
    // Finds the program with this process id, its menu bar, then one item per component by its title
    // (the first names a menu of the bar, the last the item to activate), and activates the last.
    // False, without effect, when any step finds nothing.
    virtual bool invoke(qint64 pid, const QStringList& components) = 0;
};

// The menu click over AT-SPI 2: the accessibility bus's address from the session bus (org.a11y.Bus),
// the registry's applications, each one's process through the bus daemon, its menu bar by role, and
// the Action interface of the last item. Titles travel as D-Bus data; every call has a time limit.
class AtSpiMenuInvoker final : public MenuInvoker {
public:
    struct Options {
        std::function<QDBusConnection()> sessionBus = [] { return QDBusConnection::sessionBus(); };
        int timeoutMs = 2000;
    };
    AtSpiMenuInvoker() : AtSpiMenuInvoker(Options{}) {}
    explicit AtSpiMenuInvoker(Options options);
    ~AtSpiMenuInvoker() override;

    bool invoke(qint64 pid, const QStringList& components) override;

private:
    // The accessibility bus, connected on first use; none when the session has none.
    std::optional<QDBusConnection> accessibilityBus();
    // Logs each kind of failure once.
    void reportOnce(const QString& what);

    Options m_options;
    QString m_connectionName;
    QStringList m_reported;
};

} // namespace tessarine::platform
