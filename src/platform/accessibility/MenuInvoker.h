#pragma once

#include <QDBusConnection>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace tessarine::platform {

// Whether a menu item's title, as a program reports it, is the title a person typed: compared as the
// menu reads on screen, so padding, mnemonic marks ("_File", "&File"), accelerator text after a tab
// or a wide gap ("New Window      Ctrl+N"), "..." for "…" and letter case do not matter.
bool menuTitleMatches(const QString& reported, const QString& typed);

// Clicks an item in another program's menu bar by the titles on the way to it.
class MenuInvoker {
public:
    virtual ~MenuInvoker() = default;
    // The program's shared instance: AT-SPI on the session's accessibility bus.
    static MenuInvoker& shared();
    // Finds the program with this process id, its menu bar, then one item per component by its title
    // (the first names a menu of the bar, the last the item to activate), and activates the last.
    // False, without effect, when any step finds nothing. It waits on another program: call it off
    // the main thread; calls may come from several threads.
    virtual bool invoke(qint64 pid, const QStringList& components) = 0;
};

// The menu click over AT-SPI 2: the accessibility bus's address from the session bus (org.a11y.Bus),
// the registry's applications, each one's process through the bus daemon, its menu bar by role, and
// the Action interface of the last item. Titles travel as D-Bus data; every call has a time limit.
class AtSpiMenuInvoker final : public MenuInvoker {
public:
    struct Options {
        std::function<QDBusConnection()> sessionBus = [] { return QDBusConnection::sessionBus(); };
        // For each call, and for one whole click: a program that answers slowly cannot hold a worker.
        int timeoutMs = 2000;
        int totalTimeoutMs = 6000;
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
    QMutex m_mutex;
    QStringList m_reported;
};

} // namespace tessarine::platform
