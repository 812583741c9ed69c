#include "platform/workspace/DesktopWorkspace.h"

#include "platform/log/LogCategories.h"
#include "platform/symbols/ThemeDesignIcon.h"
#include "platform/workspace/DetachedProcess.h"
#include "platform/workspace/ExecLine.h"
#include "platform/workspace/LaunchFailures.h"
#include "platform/x11/WindowSystem.h"
#include "platform/workspace/DesktopOpener.h"
#include "platform/work/WorkerPool.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDir>
#include <QFileInfo>
#include <QInputEvent>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QSysInfo>

#include <atomic>

#include <csignal>
#include <cstring>
#include <unistd.h>

namespace tessarine::platform {

namespace {

const QString kFileManagerService = QStringLiteral("org.freedesktop.FileManager1");
const QString kFileManagerPath = QStringLiteral("/org/freedesktop/FileManager1");
const QString kApplicationInterface = QStringLiteral("org.freedesktop.Application");
const QString kLaunchedFileVariable = QStringLiteral("GIO_LAUNCHED_DESKTOP_FILE");
const QString kLaunchedPidVariable = QStringLiteral("GIO_LAUNCHED_DESKTOP_FILE_PID");
const QString kStartupIdVariable = QStringLiteral("DESKTOP_STARTUP_ID");
const QString kActivationTokenVariable = QStringLiteral("XDG_ACTIVATION_TOKEN");

// The time of the user's last press in any of this program's windows: on X11 an input event's time
// is the server's, the clock the window manager weighs focus requests by.
class UserInputClock : public QObject {
public:
    static UserInputClock& instance()
    {
        static UserInputClock* clock = [] {
            auto* created = new UserInputClock;
            if (QCoreApplication* app = QCoreApplication::instance()) {
                created->moveToThread(app->thread());
                app->installEventFilter(created);
            }
            return created;
        }();
        return *clock;
    }
    quint32 lastPress() const { return m_last.load(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            if (const auto stamp = static_cast<QInputEvent*>(event)->timestamp(); stamp != 0)
                m_last.store(quint32(stamp));
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::atomic<quint32> m_last{0};
};

// A value in a startup-notification message: quoted, with quotes and backslashes escaped.
QByteArray startupValue(const QString& value)
{
    QByteArray text = value.toUtf8();
    text.replace('\\', "\\\\");
    text.replace('"', "\\\"");
    return '"' + text + '"';
}

// Runs `done` with whether the call was answered without an error, within the connection's timeout.
void whenAnswered(const QDBusPendingCall& call, QObject* context, std::function<void(bool)> done)
{
    auto* watcher = new QDBusPendingCallWatcher(call, context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context, [watcher, done = std::move(done)] {
        watcher->deleteLater();
        if (done)
            done(!watcher->isError());
    });
}

} // namespace

Workspace& Workspace::shared()
{
    static DesktopWorkspace instance(WindowSystem::shared());
    return instance;
}

DesktopWorkspace::DesktopWorkspace(WindowSystem& windows, Options options, QObject* parent)
    : Workspace(parent)
    , m_windows(windows)
    , m_options(std::move(options))
    , m_index(std::make_shared<LockedEntryIndex>(m_options.applicationDirs, m_options.localeKeys))
    , m_tracker(windows, m_index, ProcessFactsReader(m_options.procRoot))
{
    if (!m_options.openUrl)
        m_options.openUrl = [](const QUrl& url) { return openWithDesktopHandler(url); };
    if (!m_options.userTime) {
        UserInputClock& clock = UserInputClock::instance();
        m_options.userTime = [&clock] { return clock.lastPress(); };
    }
    connect(&m_tracker, &RunningApplicationTracker::changed, this, &Workspace::runningApplicationsChanged);
}

std::optional<DesktopEntry> DesktopWorkspace::entryForFile(const QString& path) const
{
    return readDesktopEntry(path, m_options.applicationDirs(), m_options.localeKeys);
}

QList<DesktopEntry> DesktopWorkspace::installedApplications()
{
    return m_index->whileLocked([](DesktopEntryIndex& index) {
        index.refreshIfStale();
        return index.entries();
    });
}

bool DesktopWorkspace::canSeeRunningApplications() const
{
    return m_tracker.isAvailable();
}

QList<RunningApplication> DesktopWorkspace::runningApplications()
{
    return m_tracker.applications();
}

std::optional<RunningApplication> DesktopWorkspace::frontmostApplication()
{
    return m_tracker.applicationOfWindow(m_windows.activeWindow());
}

void DesktopWorkspace::reportBroken(const QString& path, const QString& reason)
{
    if (m_reportedBroken.contains(path))
        return;
    m_reportedBroken.insert(path);
    qCWarning(lcWorkspace) << "Not launching" << path << "-" << reason;
}

QString DesktopWorkspace::makeStartupId(const DesktopEntry& entry)
{
    // "<launcher>-<its pid>-<host>-<program>-<count>_TIME<time>": unique, and the _TIME part is what
    // window managers read to let the new window take the focus.
    QString host = QSysInfo::machineHostName();
    host.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9._]")), QStringLiteral("_"));
    QString program = entry.id;
    program.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9._]")), QStringLiteral("_"));
    QString id = QStringLiteral("tessarine-%1-%2-%3-%4")
                     .arg(QCoreApplication::applicationPid())
                     .arg(host, program)
                     .arg(++m_launchCount);
    if (const quint32 time = m_options.userTime ? m_options.userTime() : 0; time != 0)
        id += QStringLiteral("_TIME") + QString::number(time);
    return id;
}

void DesktopWorkspace::announceStartup(const DesktopEntry& entry, const QString& startupId)
{
    // Only a program that says it ends the notice itself gets one: else the busy pointer would stay
    // until the window manager gives up on it.
    if (!entry.startupNotify && entry.startupWMClass.isEmpty())
        return;
    QByteArray message = "new: ID=" + startupValue(startupId) + " NAME=" + startupValue(entry.displayName())
                         + " SCREEN=0 DESKTOP=" + QByteArray::number(m_windows.currentDesktop())
                         + " APPLICATION_ID=" + startupValue(entry.filePath);
    if (!entry.icon.isEmpty())
        message += " ICON=" + startupValue(entry.icon);
    if (!entry.startupWMClass.isEmpty())
        message += " WMCLASS=" + startupValue(entry.startupWMClass);
    if (const qsizetype time = startupId.lastIndexOf(QLatin1String("_TIME")); time >= 0)
        message += " TIMESTAMP=" + startupId.mid(time + 5).toLatin1();
    m_windows.sendStartupNotification(message);
}

void DesktopWorkspace::endStartup(const QString& startupId)
{
    m_windows.sendStartupNotification("remove: ID=" + startupValue(startupId));
}

bool DesktopWorkspace::launch(const QString& desktopFilePath)
{
    // The entry is another program's file, which a hung file system or a FIFO under its name could
    // hold for good: it is read on a worker, and the press goes on when it lands. A refusal is said
    // on the strip then.
    runInBackground(
        this,
        [desktopFilePath, dirs = m_options.applicationDirs(), localeKeys = m_options.localeKeys] {
            return readDesktopEntry(desktopFilePath, dirs, localeKeys);
        },
        [this, desktopFilePath](const std::optional<DesktopEntry>& entry) { launchEntry(desktopFilePath, entry); });
    return true;
}

bool DesktopWorkspace::launchEntry(const QString& desktopFilePath, const std::optional<DesktopEntry>& entry)
{
    if (!entry || !entry->isApplication()) {
        reportBroken(desktopFilePath, QStringLiteral("not an application entry"));
        // A favourite whose application was removed since: its entry has gone with it.
        LaunchFailures::report(QFileInfo(desktopFilePath).completeBaseName(),
                               QFileInfo::exists(desktopFilePath) ? QStringLiteral("its file is not an application's")
                                                                  : QStringLiteral("it is not installed any more"));
        return false;
    }
    const QString startupId = makeStartupId(*entry);
    if (entry->dbusActivatable) {
        const std::optional<QString> busName = busNameForId(entry->id);
        if (busName && m_options.sessionBus().isConnected()) {
            announceStartup(*entry, startupId);
            activateOverBus(*entry, *busName, startupId);
            return true;
        }
    }
    announceStartup(*entry, startupId);
    return launchExec(*entry, startupId);
}

void DesktopWorkspace::activateOverBus(const DesktopEntry& entry, const QString& busName, const QString& startupId)
{
    QDBusMessage message = QDBusMessage::createMethodCall(busName, objectPathForId(entry.id), kApplicationInterface,
                                                          QStringLiteral("Activate"));
    QVariantMap platformData;
    platformData.insert(QStringLiteral("desktop-startup-id"), startupId);
    platformData.insert(QStringLiteral("activation-token"), startupId);
    message << platformData;
    // The bus starts the application when it is not running yet: that is how such entries launch.
    message.setAutoStartService(true);
    const DesktopEntry launched = entry;
    whenAnswered(m_options.sessionBus().asyncCall(message, m_options.busTimeoutMs * 5), this,
                 [this, launched, startupId](bool answered) {
                     if (answered) {
                         m_reportedBroken.remove(launched.filePath);
                         qCInfo(lcWorkspace) << "Activated" << launched.id << "over the session bus";
                         return;
                     }
                     qCInfo(lcWorkspace) << "The session bus could not activate" << launched.id
                                         << "- starting its program instead";
                     launchExec(launched, startupId);
                 });
}

bool DesktopWorkspace::refuseLaunch(const DesktopEntry& entry, const QString& startupId, const QString& reason)
{
    reportBroken(entry.filePath, reason);
    // Said on every click, not only logged once: the user clicked and nothing else would show.
    LaunchFailures::report(entry.displayName(), reason);
    endStartup(startupId);
    return false;
}

bool DesktopWorkspace::launchExec(const DesktopEntry& entry, const QString& startupId)
{
    const auto fail = [&](const QString& reason) { return refuseLaunch(entry, startupId, reason); };
    if (!entry.tryExec.isEmpty() && resolvedProgram(entry.tryExec).isEmpty())
        return fail(QStringLiteral("its TryExec program is not installed"));
    const auto args = parseExecLine(entry.exec, ExecFields{entry.icon, entry.displayName(), entry.filePath, {}});
    if (!args)
        return fail(execLineErrorText(args.error()));
    QStringList command = *args;
    if (entry.terminal) {
        // A terminal program needs a terminal to show in: without one it would start unseen.
        const std::optional<QStringList> terminal = terminalCommand(
            qEnvironmentVariable("TERMINAL"), [](const QString& name) { return QStandardPaths::findExecutable(name); });
        if (!terminal)
            return fail(QStringLiteral("it runs in a terminal, and no terminal program is installed"));
        command = *terminal + command;
    }
    const QString program =
        command.first().contains(QLatin1Char('/')) ? command.first() : QStandardPaths::findExecutable(command.first());
    if (program.isEmpty() || !QFileInfo(program).isExecutable())
        return fail(QStringLiteral("its program is not installed"));

    DetachedProcessRequest request;
    request.program = QFileInfo(program).absoluteFilePath();
    request.arguments = command.mid(1);
    request.workingDirectory = QFileInfo(entry.workingDirectory).isDir() ? entry.workingDirectory : QDir::homePath();
    request.environment = QProcessEnvironment::systemEnvironment();
    // This program's own startup id and token are not the new program's; it gets one of its own.
    request.environment.remove(kActivationTokenVariable);
    request.environment.insert(kStartupIdVariable, startupId);
    request.environment.insert(kLaunchedFileVariable, entry.filePath);
    request.ownPidVariable = kLaunchedPidVariable;
    // Its output goes where the desktop sends its programs' output, not into this program's log.
    request.journalIdentifier = entry.id;
    request.journalSocket = m_options.journalSocket;
    startDetachedInBackground(std::move(request), this,
                              [this, entry, startupId](const std::expected<qint64, int>& started) {
                                  if (!started) {
                                      refuseLaunch(entry, startupId,
                                                   QStringLiteral("it could not be started: ")
                                                       + QString::fromLocal8Bit(std::strerror(started.error())));
                                      return;
                                  }
                                  m_reportedBroken.remove(entry.filePath);
                                  qCInfo(lcWorkspace) << "Launched" << entry.id << "as process" << *started;
                              });
    return true;
}

bool DesktopWorkspace::activate(const QList<RunningApplication>& applications, bool allWindows)
{
    QSet<WindowId> wanted;
    for (const RunningApplication& app : applications) {
        for (WindowId window : app.windows)
            wanted.insert(window);
    }
    if (wanted.isEmpty() || !m_windows.isAvailable())
        return false;
    // Raised bottom to top, so the one the user last used ends up in front.
    QList<WindowId> ordered;
    for (const WindowInfo& info : m_windows.stackingOrder()) {
        if (wanted.remove(info.id))
            ordered.append(info.id);
    }
    // The order at hand may not list a window mapped just now yet: the newest go on top.
    for (const RunningApplication& app : applications) {
        for (WindowId window : app.windows) {
            if (wanted.remove(window))
                ordered.append(window);
        }
    }
    if (!allWindows)
        ordered = {ordered.last()};
    bool sent = false;
    for (WindowId window : ordered)
        sent = m_windows.activate(window) || sent;
    return sent;
}

bool DesktopWorkspace::closeWindows(const QList<RunningApplication>& applications)
{
    bool sent = false;
    for (const RunningApplication& app : applications) {
        for (WindowId window : app.windows)
            sent = m_windows.closeWindow(window) || sent;
    }
    return sent;
}

std::optional<QString> DesktopWorkspace::busNameForId(const QString& id)
{
    static const QRegularExpression kBusName(
        QStringLiteral("^[A-Za-z_-][A-Za-z0-9_-]*(\\.[A-Za-z_-][A-Za-z0-9_-]*)+$"));
    if (id.size() > 255 || !kBusName.match(id).hasMatch())
        return std::nullopt;
    return id;
}

QString DesktopWorkspace::objectPathForId(const QString& id)
{
    QString path = QStringLiteral("/") + id;
    path.replace(QLatin1Char('.'), QLatin1Char('/'));
    path.replace(QLatin1Char('-'), QLatin1Char('_'));
    return path;
}

void DesktopWorkspace::requestQuit(const DesktopEntry& entry, std::function<void(bool)> done)
{
    const std::optional<QString> busName = busNameForId(entry.id);
    QDBusConnection bus = m_options.sessionBus();
    if (!busName || !bus.isConnected()) {
        if (done)
            done(false);
        return;
    }
    QDBusMessage message = QDBusMessage::createMethodCall(*busName, objectPathForId(entry.id), kApplicationInterface,
                                                          QStringLiteral("ActivateAction"));
    message << QStringLiteral("quit") << QVariantList{} << QVariantMap{};
    // Asking an application to quit must never start it.
    message.setAutoStartService(false);
    whenAnswered(bus.asyncCall(message, m_options.busTimeoutMs), this, std::move(done));
}

void DesktopWorkspace::terminate(const QList<RunningApplication>& applications)
{
    const qint64 own = QCoreApplication::applicationPid();
    QList<std::pair<qint64, quint64>> processes;
    for (const RunningApplication& app : applications) {
        if (app.pid > 1 && app.pid != own && app.startTime != 0)
            processes.append({app.pid, app.startTime});
    }
    if (processes.isEmpty())
        return;
    // The pid may have gone to another process since the list was read; asking /proc which is a
    // read of another process's files, so it happens on a worker.
    runInBackground(
        this,
        [reader = m_tracker.processes(), processes] {
            for (const auto& [pid, startTime] : processes) {
                if (reader.startTime(pid) == startTime)
                    ::kill(static_cast<pid_t>(pid), SIGTERM);
            }
        },
        [] {});
}

void DesktopWorkspace::revealInFileManager(const QString& path)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    const QUrl folder = QUrl::fromLocalFile(QFileInfo(absolute).absolutePath());
    auto openFolder = [open = m_options.openUrl, folder] { open(folder); };
    QDBusConnection bus = m_options.sessionBus();
    if (!bus.isConnected()) {
        openFolder();
        return;
    }
    QDBusMessage message = QDBusMessage::createMethodCall(kFileManagerService, kFileManagerPath, kFileManagerService,
                                                          QStringLiteral("ShowItems"));
    message << QStringList{QUrl::fromLocalFile(absolute).toString(QUrl::FullyEncoded)} << QString();
    whenAnswered(bus.asyncCall(message, m_options.busTimeoutMs), this, [openFolder, absolute](bool answered) {
        if (!answered) {
            qCInfo(lcWorkspace) << "No file manager answered; opening the folder of" << absolute;
            openFolder();
        }
    });
}

QIcon DesktopWorkspace::iconForFile(const QString&) const
{
    // Whatever the entry's Icon key names, by path or by theme name, may be a picture of any size: it is
    // never drawn here, on the caller's thread, but by the picture kit's strip::applicationIcon.
    return wholeDesignIcon(QIcon::fromTheme(QStringLiteral("application-x-executable")));
}

std::optional<QStringList> terminalCommand(const QString& terminalVariable,
                                           const std::function<QString(const QString&)>& findExecutable)
{
    // How each terminal is told to run a program, in the order they are tried after the two the
    // system names. Most take "-e"; some take the program after "--" or "-x", some as it stands.
    struct Terminal {
        const char* name;
        QStringList before;
    };
    static const QList<Terminal> kKnown{
        {"x-terminal-emulator", {QStringLiteral("-e")}},
        {"gnome-terminal", {QStringLiteral("--")}},
        {"konsole", {QStringLiteral("-e")}},
        {"xfce4-terminal", {QStringLiteral("-x")}},
        {"mate-terminal", {QStringLiteral("-x")}},
        {"tilix", {QStringLiteral("-e")}},
        {"terminator", {QStringLiteral("-x")}},
        {"lxterminal", {QStringLiteral("-e")}},
        {"qterminal", {QStringLiteral("-e")}},
        {"alacritty", {QStringLiteral("-e")}},
        {"kitty", {}},
        {"foot", {}},
        {"wezterm", {QStringLiteral("start"), QStringLiteral("--")}},
        {"urxvt", {QStringLiteral("-e")}},
        {"st", {QStringLiteral("-e")}},
        {"xterm", {QStringLiteral("-e")}},
    };
    const auto argumentsFor = [](const QString& program) {
        const QString name = QFileInfo(program).fileName();
        for (const Terminal& terminal : kKnown) {
            if (name == QLatin1String(terminal.name))
                return terminal.before;
        }
        return QStringList{QStringLiteral("-e")};
    };
    const QString chosen = terminalVariable.trimmed();
    if (!chosen.isEmpty()) {
        // A path is taken when it is an executable file; a name is looked up on the PATH.
        const QFileInfo path(chosen);
        const QString program = !chosen.contains(QLatin1Char('/'))                          ? findExecutable(chosen)
                                : path.isAbsolute() && path.isFile() && path.isExecutable() ? chosen
                                                                                            : QString();
        if (!program.isEmpty())
            return QStringList{program} + argumentsFor(program);
    }
    for (const Terminal& terminal : kKnown) {
        const QString program = findExecutable(QString::fromLatin1(terminal.name));
        if (!program.isEmpty())
            return QStringList{program} + terminal.before;
    }
    return std::nullopt;
}

} // namespace tessarine::platform

#include "moc_DesktopWorkspace.cpp"
