/*
 * Clicks a menu item of another program through the accessibility bus, given the program's pid and
 * the titles from the menu bar down. A click makes sure the session's accessibility is on,
 * connects to its bus, then lets a Walker find the application, its menu bar and one element per
 * title, and triggers the last one. prepare() switches accessibility on ahead of time without
 * waiting. Both routes record the result in one shared Switch, whose time stamp later tells a
 * program that may still be registering from one that started too early.
 */
#include "platform/accessibility/MenuInvoker.h"

#include "platform/workspace/ProcessFactsReader.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QThread>
#include <QUuid>

#include <algorithm>

#include <time.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcMenuInvoker, "tessarine.menus", QtInfoMsg)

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

const QString kA11yLauncher = QStringLiteral("org.a11y.Bus");
const QString kA11yLauncherPath = QStringLiteral("/org/a11y/bus");
const QString kA11yStatus = QStringLiteral("org.a11y.Status");
const QString kPropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

// CLOCK_BOOTTIME counts from boot and includes time spent suspended, as the kernel's process start
// times do. That makes this value comparable with processStartSinceBoot(); a wall clock could jump
// between the two readings.
qint64 nowSinceBoot()
{
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

QDBusMessage statusQuery()
{
    // GetAll brings both switches that statusIsOn() looks at in one round trip.
    QDBusMessage message = QDBusMessage::createMethodCall(kA11yLauncher, kA11yLauncherPath, kPropertiesInterface,
                                                          QStringLiteral("GetAll"));
    message.setArguments({kA11yStatus});
    return message;
}

QDBusMessage enableRequest()
{
    QDBusMessage message =
        QDBusMessage::createMethodCall(kA11yLauncher, kA11yLauncherPath, kPropertiesInterface, QStringLiteral("Set"));
    // Properties.Set takes its value as a D-Bus variant, so the bool is wrapped; a bare true would
    // give the call the wrong signature.
    message.setArguments({kA11yStatus, QStringLiteral("IsEnabled"), QVariant::fromValue(QDBusVariant(true))});
    return message;
}

// Whether the launcher's answer says toolkits expose their programs now: either switch does it.
std::optional<bool> statusIsOn(const QDBusMessage& reply)
{
    // An error or an empty answer is "unknown", not "off": callers then leave the switch alone
    // instead of turning it on blindly.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    const QVariantMap status = qdbus_cast<QVariantMap>(reply.arguments().constFirst());
    return status.value(QStringLiteral("IsEnabled")).toBool()
           || status.value(QStringLiteral("ScreenReaderEnabled")).toBool();
}

// The title as it reads on screen: accelerator text and padding dropped, mnemonic marks taken out.
QString readableTitle(QString title)
{
    if (const qsizetype tab = title.indexOf(QLatin1Char('\t')); tab >= 0)
        title.truncate(tab);
    // Trimming has to come before the gap search: leading spaces would otherwise count as the gap
    // and cut the title down to nothing.
    title = title.trimmed();
    // Toolkits that lay the accelerator out with spaces leave a gap of several between the two.
    static const QRegularExpression kGap(QStringLiteral("\\s{2,}"));
    // "Save   Ctrl+S" becomes "Save", while the single space in "Save As" is kept.
    if (const QRegularExpressionMatch gap = kGap.match(title); gap.hasMatch())
        title.truncate(gap.capturedStart());
    QString readable;
    readable.reserve(title.size());
    // "_File" gives "File", "R&&D" gives "R&D", and "Cut & Paste" keeps its sign because a space
    // follows it.
    for (qsizetype i = 0; i < title.size(); ++i) {
        const QChar c = title.at(i);
        if ((c == QLatin1Char('_') || c == QLatin1Char('&')) && i + 1 < title.size()) {
            const QChar next = title.at(i + 1);
            // "__" and "&&" stand for the character itself; before a letter or digit the mark only
            // underlines it; anywhere else it is the character.
            if (next == c || next.isLetterOrNumber()) {
                readable.append(next);
                ++i;
                continue;
            }
        }
        readable.append(c);
    }
    // The one-character ellipsis becomes three dots, so "Open…" and "Open..." compare equal.
    readable.replace(QChar(0x2026), QLatin1String("..."));
    return readable.simplified();
}

// Reads one program's element tree with blocking calls, under two limits shared by the whole walk:
// a total time, counted from construction, and a number of child lists read. Once either is spent,
// lookups come back empty, which callers see as "not found". Make a new one for each click.
class Walker {
public:
    Walker(QDBusConnection bus, int timeoutMs, int totalTimeoutMs)
        : m_bus(std::move(bus)), m_timeoutMs(timeoutMs), m_totalTimeoutMs(totalTimeoutMs)
    {
        m_clock.start();
    }

    std::optional<QDBusMessage> call(const QString& service, const QString& path, const QString& interface,
                                     const QString& method, const QVariantList& arguments = {})
    {
        // A call waits for its own timeout or for what is left of the total, whichever is shorter:
        // with 500 ms per call and 200 ms left, it waits 200 ms at most.
        const qint64 left = m_totalTimeoutMs - m_clock.elapsed();
        if (left <= 0)
            return std::nullopt;
        QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
        message.setArguments(arguments);
        const QDBusMessage reply = m_bus.call(message, QDBus::Block, int(std::min<qint64>(m_timeoutMs, left)));
        // A reply without arguments counts as a failure, which is what lets the callers below use
        // constFirst() unchecked.
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return std::nullopt;
        return reply;
    }

    bool hasTimeLeft() const { return m_clock.elapsed() < m_totalTimeoutMs; }

    QList<Element> children(const Element& element)
    {
        QList<Element> result;
        // Counted per list asked for, not per child found; request 401 and later ones return empty
        // without touching the bus. Name and role calls are held back by the time limit alone.
        if (++m_read > kMaxElementsRead)
            return result;
        const auto reply = call(element.service, element.path, kAccessible, QStringLiteral("GetChildren"));
        if (!reply)
            return result;
        const QVariant first = reply->arguments().constFirst();
        if (!first.canConvert<QDBusArgument>())
            return result;
        const QDBusArgument argument = first.value<QDBusArgument>();
        // The loop below streams a string and an object path per entry, so an answer of any other
        // shape is turned away before reading starts.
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
        // Properties.Get wraps the value in a variant, which has to be opened before the text can
        // be read.
        return reply->arguments().constFirst().value<QDBusVariant>().variant().toString();
    }

    std::optional<qint64> pidOf(const QString& service)
    {
        const auto reply =
            call(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                 QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetConnectionUnixProcessID"), {service});
        if (!reply)
            return std::nullopt;
        return qint64(reply->arguments().constFirst().toUInt());
    }

    std::optional<Element> application(qint64 pid)
    {
        // The registry's root lists the running accessible applications, each with its bus name.
        // The bus daemon tells which process owns that name; a failed lookup is an empty optional,
        // which equals no pid.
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
        // Four rounds read the children of the root and of the three levels under it, so a menu
        // bar is found at most four levels below the root.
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

    // The child titled `title`, the exact title first, else the first that reads the same. Toolkits put
    // a menu element between an item and its entries (titled like the item, or not at all): when no
    // child has the title, the children's own children are looked through, one level deep.
    std::optional<Element> item(const Element& parent, const QString& title)
    {
        const QList<Element> direct = children(parent);
        QList<std::pair<Element, QString>> named;
        for (const Element& child : direct)
            named.append({child, name(child)});
        // The deeper look costs more calls per menu, so it is made only when no direct child fits.
        if (auto found = pick(named, title))
            return found;
        named.clear();
        for (const Element& child : direct) {
            // Only menu-like children are opened. A role that could not be read is an empty
            // optional, which differs from both numbers, so that child is skipped.
            const auto role = this->role(child);
            if (role != kRoleMenu && role != kRolePopupMenu)
                continue;
            for (const Element& entry : children(child))
                named.append({entry, name(entry)});
        }
        return pick(named, title);
    }

    // Two passes, so an exact title wins even when a looser match stands before it: for "Save", an
    // element named "Save" is taken ahead of an earlier "_Save".
    static std::optional<Element> pick(const QList<std::pair<Element, QString>>& named, const QString& title)
    {
        for (const auto& [element, name] : named) {
            if (name == title)
                return element;
        }
        for (const auto& [element, name] : named) {
            if (menuTitleMatches(name, title))
                return element;
        }
        return std::nullopt;
    }

    bool activate(const Element& element)
    {
        // Action 0 is the element's first action. The answer is a bool, so a program can reply
        // properly and still report that nothing was done.
        const auto reply = call(element.service, element.path, QStringLiteral("org.a11y.atspi.Action"),
                                QStringLiteral("DoAction"), {QVariant::fromValue(qint32(0))});
        return reply && reply->arguments().constFirst().toBool();
    }

private:
    QDBusConnection m_bus;
    int m_timeoutMs;
    int m_totalTimeoutMs;
    QElapsedTimer m_clock;
    int m_read = 0;
};

} // namespace

// Both titles go through the same reduction, so "_Save As…" matches "save as...". A typed title
// that reduces to nothing matches no element here.
bool menuTitleMatches(const QString& reported, const QString& typed)
{
    const QString wanted = readableTitle(typed);
    return !wanted.isEmpty() && readableTitle(reported).compare(wanted, Qt::CaseInsensitive) == 0;
}

MenuInvoker& MenuInvoker::shared()
{
    static AtSpiMenuInvoker instance;
    return instance;
}

AtSpiMenuInvoker::AtSpiMenuInvoker(Options options)
    : m_options(std::move(options))
    , m_connectionName(QStringLiteral("tessarine-a11y-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
{
}

AtSpiMenuInvoker::~AtSpiMenuInvoker()
{
    // Qt keeps named connections in a process-wide table; without this the entry would outlive the
    // invoker.
    QDBusConnection::disconnectFromBus(m_connectionName);
}

std::optional<qint64> AtSpiMenuInvoker::processStartSinceBoot(qint64 pid)
{
    const std::optional<quint64> ticks = ProcessFactsReader().startTime(pid);
    const long perSecond = sysconf(_SC_CLK_TCK);
    if (!ticks || perSecond <= 0)
        return std::nullopt;
    // At 100 ticks per second a tick is 10,000,000 ns, so a start at tick 12345 becomes 123.45
    // seconds after boot, in nanoseconds.
    return qint64(*ticks) * (1'000'000'000 / perSecond);
}

void AtSpiMenuInvoker::Switch::noteEnabled(bool wasOn)
{
    if (!wasOn) {
        qint64 unset = -1;
        // Only the first caller to turn it on sets the time; a second one, from prepare() or a
        // click, leaves it as it is. When accessibility was already on, the stamp stays at -1, and
        // invoke() then neither waits nor blames the start time.
        if (enabledAt.compare_exchange_strong(unset, nowSinceBoot()))
            qCInfo(lcMenuInvoker) << "Turned the session's accessibility on, so programs expose their menus";
    }
    enabled = true;
}

// Returns at once and needs a running event loop in the calling thread for its answers. Repeated
// calls are cheap: it stops when the switch is known to be on or a request is under way.
void AtSpiMenuInvoker::prepare()
{
    const std::shared_ptr<Switch> state = m_switch;
    if (state->enabled.load() || state->enabling.exchange(true))
        return;
    const QDBusConnection session = m_options.sessionBus();
    if (!session.isConnected()) {
        state->enabling = false;
        return;
    }
    // Asked and set without waiting: each answer comes back to this thread's event loop.
    const int timeout = m_options.timeoutMs;
    auto* query = new QDBusPendingCallWatcher(session.asyncCall(statusQuery(), timeout));
    // The callbacks hold the shared Switch and not the invoker, so an answer that arrives after
    // the invoker's destruction still has valid state to write to.
    QObject::connect(
        query, &QDBusPendingCallWatcher::finished, query, [state, session, timeout](QDBusPendingCallWatcher* watcher) {
            watcher->deleteLater();
            const std::optional<bool> on = statusIsOn(watcher->reply());
            // With no answer, enabled stays false, so a later prepare() or click asks again. The
            // enabling flag has to be cleared on every way out, or prepare() would stay blocked
            // for good.
            if (!on || *on) {
                if (on)
                    state->noteEnabled(true);
                state->enabling = false;
                return;
            }
            auto* set = new QDBusPendingCallWatcher(session.asyncCall(enableRequest(), timeout));
            QObject::connect(set, &QDBusPendingCallWatcher::finished, set, [state](QDBusPendingCallWatcher* done) {
                done->deleteLater();
                if (!done->isError())
                    state->noteEnabled(false);
                state->enabling = false;
            });
        });
}

// The waiting counterpart of prepare(), run by each click until the switch is known to be on. If
// the query or the request fails it just returns; the click goes on, and the next one tries again.
void AtSpiMenuInvoker::enableAccessibility()
{
    if (m_switch->enabled.load())
        return;
    const QDBusConnection session = m_options.sessionBus();
    if (!session.isConnected())
        return;
    const std::optional<bool> on = statusIsOn(session.call(statusQuery(), QDBus::Block, m_options.timeoutMs));
    if (!on)
        return;
    if (*on) {
        m_switch->noteEnabled(true);
        return;
    }
    if (session.call(enableRequest(), QDBus::Block, m_options.timeoutMs).type() == QDBusMessage::ReplyMessage)
        m_switch->noteEnabled(false);
}

// The text itself is the key, so a message is logged once per invoker however many programs it
// applies to.
void AtSpiMenuInvoker::reportOnce(const QString& what)
{
    // Called with m_mutex held.
    if (m_reported.contains(what))
        return;
    m_reported.append(what);
    qCWarning(lcMenuInvoker).noquote() << what;
}

// Reuses the open connection, or asks the session bus for the accessibility bus's address and
// connects there. Callers hold the mutex, since failures go through reportOnce().
std::optional<QDBusConnection> AtSpiMenuInvoker::accessibilityBus()
{
    // Looks the connection up by name without opening one; an unknown name gives an object that is
    // not connected.
    QDBusConnection existing(m_connectionName);
    if (existing.isConnected())
        return existing;
    const QDBusConnection session = m_options.sessionBus();
    if (!session.isConnected()) {
        reportOnce(QStringLiteral("No session bus: menu commands have no effect"));
        return std::nullopt;
    }
    QDBusMessage message =
        QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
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
        // Frees the name, because connectToBus() returns the connection already stored under a
        // name: later clicks would keep getting the dead one.
        QDBusConnection::disconnectFromBus(m_connectionName);
        reportOnce(QStringLiteral("Cannot reach the accessibility bus: menu commands have no effect"));
        return std::nullopt;
    }
    return bus;
}

// Blocks the calling thread until the click is done or a limit is reached. The order of checks
// decides the result, from the bus through the program and its menu bar to the item, so the first
// obstacle is the one reported.
MenuClickResult AtSpiMenuInvoker::invoke(qint64 pid, const QStringList& components)
{
    if (pid <= 0 || components.isEmpty())
        return MenuClickResult::noSuchItem;
    // One click at a time: they run in the order they were asked for, and share the log's memory.
    const QMutexLocker lock(&m_mutex);
    enableAccessibility();
    const std::optional<QDBusConnection> bus = accessibilityBus();
    if (!bus)
        return MenuClickResult::noAccessibilityBus;
    // The total time starts here; the status, enable and address calls made before it have their
    // own timeouts on top.
    Walker walker(*bus, m_options.timeoutMs, m_options.totalTimeoutMs);
    std::optional<Element> app = walker.application(pid);
    // Toolkits that follow the switch register a moment after it was turned on.
    const qint64 enabledAt = m_switch->enabledAt.load();
    if (!app && enabledAt >= 0) {
        // The wait is counted from the moment of switching on, not from this click: with a wait of
        // 2000 ms, a click 1.5 s after it polls for up to half a second more, and a click a minute
        // later does not poll at all.
        const qint64 waitUntil = enabledAt + qint64(m_options.registrationWaitMs) * 1'000'000;
        while (!app && nowSinceBoot() < waitUntil && walker.hasTimeLeft()) {
            QThread::msleep(150);
            app = walker.application(pid);
        }
    }
    if (!app) {
        const std::optional<qint64> started = m_options.processStart(pid);
        // Applies only when this process turned accessibility on: a program already running by
        // then may have missed the switch, and reopening it helps. A start time that cannot be
        // read falls through to the general answer.
        if (enabledAt >= 0 && started && *started < enabledAt) {
            reportOnce(QStringLiteral(
                "A program started before accessibility was turned on: it must be reopened for its menu commands"));
            return MenuClickResult::programStartedEarlier;
        }
        reportOnce(
            QStringLiteral("A program is not accessible (its accessibility is off): its menu commands have no effect"));
        return MenuClickResult::programNotAccessible;
    }
    std::optional<Element> current = walker.menuBar(*app);
    if (!current) {
        reportOnce(QStringLiteral("A program shows no accessible menu bar: its menu commands have no effect"));
        return MenuClickResult::noMenuBar;
    }
    for (const QString& component : components) {
        // Each title is searched for under the element found before it: for "File", "Save", first
        // in the menu bar, then in File. One missing title ends the click before anything is
        // activated.
        current = walker.item(*current, component);
        if (!current) {
            qCDebug(lcMenuInvoker) << "No menu item" << component << "in the program" << pid;
            return MenuClickResult::noSuchItem;
        }
    }
    return walker.activate(*current) ? MenuClickResult::clicked : MenuClickResult::notActivated;
}

} // namespace tessarine::platform
