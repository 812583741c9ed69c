#pragma once

#include <QDBusConnection>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace tessarine::platform {

// Whether a menu item's title, as a program reports it, is the title a person typed: compared as the
// menu reads on screen, so padding, mnemonic marks ("_File", "&File"), accelerator text after a tab
// or a wide gap ("New Window      Ctrl+N"), "..." for "…" and letter case do not matter.
bool menuTitleMatches(const QString& reported, const QString& typed);

// How a menu click ended.
enum class MenuClickResult {
    clicked,
    // The session has no accessibility bus (at-spi2-core is not installed or not running).
    noAccessibilityBus,
    // The program is not on the accessibility bus: its toolkit exposes nothing.
    programNotAccessible,
    // The program is not on the accessibility bus and started before the session's accessibility was
    // turned on: its toolkit looked once, at its start (Qt 6.4 and older), and reopening it helps.
    programStartedEarlier,
    // The program is there but shows no menu bar (GTK 4, a program without one).
    noMenuBar,
    // A title on the way was not found.
    noSuchItem,
    // The item was found but did not take the click.
    notActivated,
};

// Clicks an item in another program's menu bar by the titles on the way to it.
class MenuInvoker {
public:
    virtual ~MenuInvoker() = default;
    // The program's shared instance: AT-SPI on the session's accessibility bus.
    static MenuInvoker& shared();
    // Turns the session's accessibility on, as the desktops' own settings do, so programs started
    // from now on (and running ones whose toolkit follows the switch) expose their menus. Returns at
    // once, never waiting on the bus: call it from the main thread when a menu command is set up.
    virtual void prepare() {}
    // Finds the program with this process id, its menu bar, then one item per component by its title
    // (the first names a menu of the bar, the last the item to activate), and activates the last.
    // Anything but `clicked` leaves the program as it was. It waits on another program: call it off
    // the main thread; calls may come from several threads.
    virtual MenuClickResult invoke(qint64 pid, const QStringList& components) = 0;
};

// The menu click over AT-SPI 2: the accessibility bus's address from the session bus (org.a11y.Bus),
// the registry's applications, each one's process through the bus daemon, its menu bar by role, and
// the Action interface of the last item. Titles travel as D-Bus data; every call has a time limit.
//
// Toolkits expose their programs only while the session's accessibility is on: the org.a11y.Status
// IsEnabled property of the bus launcher, which GNOME's and KDE's settings set and which the launcher
// keeps in the desktop's settings. This invoker sets it before its first click (and at prepare()).
class AtSpiMenuInvoker final : public MenuInvoker {
public:
    struct Options {
        std::function<QDBusConnection()> sessionBus = [] { return QDBusConnection::sessionBus(); };
        // For each call, and for one whole click: a program that answers slowly cannot hold a worker.
        int timeoutMs = 2000;
        int totalTimeoutMs = 6000;
        // How long after turning accessibility on a program missing from the bus is looked for again:
        // toolkits that follow the switch (Qt 6.5 and later) register a moment after it.
        int registrationWaitMs = 3000;
        // When a process started, in nanoseconds since boot (CLOCK_BOOTTIME); none when unknown.
        std::function<std::optional<qint64>(qint64 pid)> processStart = processStartSinceBoot;
    };
    AtSpiMenuInvoker() : AtSpiMenuInvoker(Options{}) {}
    explicit AtSpiMenuInvoker(Options options);
    ~AtSpiMenuInvoker() override;

    void prepare() override;
    MenuClickResult invoke(qint64 pid, const QStringList& components) override;

    // Whether this invoker turned the session's accessibility on (it was off when first asked).
    bool turnedAccessibilityOn() const { return m_switch->enabledAt.load() >= 0; }

    // /proc/<pid>/stat's start time, in nanoseconds since boot.
    static std::optional<qint64> processStartSinceBoot(qint64 pid);

private:
    // The accessibility bus, connected on first use; none when the session has none.
    std::optional<QDBusConnection> accessibilityBus();
    // Sets IsEnabled when it is off, waiting for the answers (off the main thread only).
    void enableAccessibility();
    // Logs each kind of failure once.
    void reportOnce(const QString& what);

    Options m_options;
    QString m_connectionName;
    QMutex m_mutex;
    QStringList m_reported;
    // Shared with the answers prepare() waits for, which may come after the invoker is gone.
    struct Switch {
        // Whether the session's accessibility is known to be on (by anyone).
        std::atomic<bool> enabled{false};
        std::atomic<bool> enabling{false};
        // When this invoker turned it on, in nanoseconds since boot; -1 when it did not.
        std::atomic<qint64> enabledAt{-1};
        void noteEnabled(bool wasOn);
    };
    std::shared_ptr<Switch> m_switch = std::make_shared<Switch>();
};

} // namespace tessarine::platform
