/*
 * Keeps the stored list of applications with their actions, follows which program is in front and
 * carries out an action when asked. Changes to the list are made on a copy that goes through
 * setApps, which stores it and announces it if it differs. The front program is re-read on window
 * changes, on changes among running programs and on a timer. Key presses are posted from the event
 * loop, menu clicks wait in a queue served one at a time by a worker, and shell commands go
 * straight to the backend.
 */
#include "widgets/quickactions/QuickActionManager.h"

#include "platform/accessibility/MenuInvoker.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/paths/AppPaths.h"
#include "platform/paths/OwnedFiles.h"
#include "platform/workspace/DesktopEntry.h"
#include "platform/work/WorkerPool.h"
#include "platform/workspace/Workspace.h"
#include "platform/x11/KeyInjector.h"
#include "platform/x11/WindowSystem.h"
#include "settings/WidgetRegistrar.h"
#include "settings/WidgetSettingsStore.h"
#include "strip/EntryCache.h"
#include "strip/ImageHelpers.h"
#include "strip/PictureCache.h"
#include "strip/TessarineNotificationManager.h"
#include "widgets/quickactions/ShellCommand.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>
#include <QLoggingCategory>
#include <QPointer>
#include <QStandardPaths>

Q_LOGGING_CATEGORY(lcQuickActions, "tessarine.quickactions", QtInfoMsg)

namespace tessarine::widgets::quickactions {

namespace {
// Long enough to read a sentence naming a program and a menu path.
constexpr double kMenuProblemNoticeSeconds = 6;
} // namespace

// The three services are kept as references and must outlive the manager. Any backend may be
// empty; each is tested where it is used. Loading comes first, and its appsChanged reaches nobody,
// since nothing can be connected yet: a view has to read the list once itself.
QuickActionManager::QuickActionManager(platform::UserDefaults& defaults, platform::Workspace& workspace,
                                       platform::WindowSystem& windows, QuickActionBackends backends,
                                       QString iconFolder, qint64 ownPid, QObject* parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_workspace(workspace)
    , m_windows(windows)
    , m_backends(std::move(backends))
    , m_iconFolder(std::move(iconFolder))
    , m_ownPid(ownPid)
{
    load();
    startMonitoring();
}

QuickActionManager& QuickActionManager::shared()
{
    return forServices(settings::WidgetServices::program());
}

// Returns the one manager for a given store, creating it on first use. The store becomes its
// parent and deletes it.
QuickActionManager& QuickActionManager::forServices(const settings::WidgetServices& services)
{
    // A manager goes with the store of its services, which leaves a null pointer here for a store made
    // later at the same address.
    static QHash<const settings::WidgetSettingsStore*, QPointer<QuickActionManager>> managers;
    QPointer<QuickActionManager>& manager = managers[&services.store];
    if (!manager) {
        manager = new QuickActionManager(
            services.defaults, platform::Workspace::shared(), platform::WindowSystem::shared(),
            QuickActionBackends{
                &platform::KeyInjector::shared(), &platform::MenuInvoker::shared(),
                [](const QString& command) { return startShellCommand(systemShellProgram(), command); }},
            defaultIconFolder(), currentPid(), &services.store);
        // A menu command that cannot be done says so on the strip, by the actions item the user pressed.
        const auto notice = [](const QString& message) {
            strip::TessarineNotificationManager::shared().show(message, QStringLiteral("quickactions"),
                                                               kMenuProblemNoticeSeconds);
        };
        // The manager is also the context object, so both connections end with it.
        QObject::connect(manager, &QuickActionManager::menuClickProblem, manager, notice);
        QObject::connect(manager, &QuickActionManager::appNotAdded, manager, notice);
    }
    return *manager;
}

QString QuickActionManager::defaultIconFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
           + QStringLiteral("/Tessarine/QuickActionIcons");
}

qint64 QuickActionManager::currentPid()
{
    return QCoreApplication::applicationPid();
}

// --- The list -------------------------------------------------------------------------------------

void QuickActionManager::load()
{
    // With nothing stored the list stays empty and nothing is written.
    const std::optional<QByteArray> stored = m_defaults.data(kKey);
    if (!stored)
        return;
    const std::optional<QuickActionAppList> decoded = decodeQuickActionApps(*stored);
    if (!decoded) {
        // Left as it is until the next change, which keeps a copy aside first.
        m_storedUnreadable = true;
        return;
    }
    QuickActionAppList kept;
    for (const auto& app : *decoded) {
        // Applications whose desktop file has gone are left out, and setApps below writes the
        // shortened list back: of three stored with one missing, two remain in the settings.
        if (QFileInfo::exists(app.appPath))
            kept.append(app);
    }
    setApps(kept);
}

// Writes the whole list. After an unreadable value the first call copies the raw value to a second
// key before overwriting it; the flag is cleared first, so later saves leave that copy alone.
void QuickActionManager::save()
{
    if (m_storedUnreadable) {
        m_storedUnreadable = false;
        const QVariant raw = m_defaults.object(kKey);
        if (raw.isValid()) {
            const QString asideKey = kKey + QStringLiteral(".unreadable");
            // Has to come before setData below, which replaces the only other copy of the value.
            m_defaults.setObject(asideKey, raw);
            qCWarning(lcQuickActions) << "Unreadable value under" << kKey << "kept under" << asideKey;
        }
    }
    m_defaults.setData(kKey, encodeQuickActionApps(m_apps));
}

// The single way to change m_apps. It stores even an equal list but signals only a real
// difference, and by the time appsChanged goes out the new list is both in memory and stored, so
// receivers may read it or call back in.
void QuickActionManager::setApps(const QuickActionAppList& apps)
{
    const bool changed = apps != m_apps;
    m_apps = apps;
    save();
    if (changed) {
        prepareMenuClicksIfNeeded();
        emit appsChanged();
    }
}

// Readies the menu backend as soon as any action could need it, ahead of the first click. One
// action is enough, so the search stops there; a path of nothing but spaces does not count.
void QuickActionManager::prepareMenuClicksIfNeeded()
{
    if (!m_backends.menus)
        return;
    for (const QuickActionApp& app : std::as_const(m_apps)) {
        for (const QuickActionShortcut& shortcut : app.shortcuts) {
            if (shortcut.type == QuickActionType::menuCommand && !shortcut.menuPath.trimmed().isEmpty()) {
                m_backends.menus->prepare();
                return;
            }
        }
    }
}

// Null if the id is unknown. The pointer leads into m_apps and is invalid once setApps has
// replaced the list, so use it at once and don't keep it.
QuickActionApp* QuickActionManager::find(const QUuid& id)
{
    for (auto& app : m_apps) {
        if (app.id == id)
            return &app;
    }
    return nullptr;
}

// The application appears later, when its desktop entry has been read, and not on return. A path
// that is no desktop file, does not exist or is already listed is dropped silently; an entry that
// can't be read leads to appNotAdded.
void QuickActionManager::addApp(const QString& path)
{
    if (!platform::hasDesktopFileExtension(path) || !QFileInfo::exists(path))
        return;
    for (const auto& app : std::as_const(m_apps)) {
        if (app.appPath == path)
            return;
    }
    strip::EntryCache::shared().whenRead(path, this, [this, path](const std::optional<platform::DesktopEntry>& entry) {
        if (!entry) {
            emit appNotAdded(
                QStringLiteral("Could not add %1: its desktop entry cannot be read.").arg(QFileInfo(path).fileName()));
            return;
        }
        // A second press before the entry was in added it already.
        for (const auto& app : std::as_const(m_apps)) {
            if (app.appPath == path)
                return;
        }
        QuickActionApp app;
        // This id, not the path, identifies the application in the other methods and names its
        // icon file.
        app.id = QUuid::createUuid();
        app.appPath = path;
        if (!entry->id.isEmpty())
            app.bundleIdentifier = entry->id;
        // Without a display name the file name serves, less its last extension:
        // org.example.Editor.desktop gives org.example.Editor.
        app.name = !entry->displayName().isEmpty() ? entry->displayName() : QFileInfo(path).completeBaseName();
        QuickActionAppList apps = m_apps;
        // The newest application comes first, which also puts it first when frontmostApp looks for
        // a match.
        apps.prepend(app);
        setApps(apps);
    });
}

// Compares ids alone, so a caller's outdated copy of the application still removes the right one.
void QuickActionManager::removeApp(const QuickActionApp& app)
{
    QuickActionAppList apps = m_apps;
    apps.removeIf([&](const QuickActionApp& listed) { return listed.id == app.id; });
    setApps(apps);
}

void QuickActionManager::addShortcut(const QuickActionApp& app)
{
    // Editing a copy is what makes the change visible: done directly in m_apps, setApps would
    // compare the list with itself and emit nothing.
    QuickActionAppList apps = m_apps;
    for (auto& listed : apps) {
        if (listed.id == app.id) {
            listed.shortcuts.append(QuickActionShortcut::makeNew());
            setApps(apps);
            return;
        }
    }
}

// Replaces the whole action that has the same id and keeps its position. If the application or the
// action is no longer listed, nothing is stored or signalled, so a late edit can't bring a removed
// action back.
void QuickActionManager::updateShortcut(const QuickActionShortcut& shortcut, const QuickActionApp& app)
{
    QuickActionAppList apps = m_apps;
    for (auto& listed : apps) {
        if (listed.id != app.id)
            continue;
        for (auto& action : listed.shortcuts) {
            if (action.id == shortcut.id) {
                action = shortcut;
                setApps(apps);
                return;
            }
        }
        return;
    }
}

void QuickActionManager::removeShortcut(const QuickActionShortcut& shortcut, const QuickActionApp& app)
{
    QuickActionAppList apps = m_apps;
    for (auto& listed : apps) {
        if (listed.id == app.id) {
            listed.shortcuts.removeIf([&](const QuickActionShortcut& action) { return action.id == shortcut.id; });
            setApps(apps);
            return;
        }
    }
}

// --- Custom icons ---------------------------------------------------------------------------------

void QuickActionManager::setCustomIcon(const QuickActionApp& app, const QString& imagePath)
{
    if (m_iconFolder.isEmpty() || !find(app.id))
        return;
    // Named after the application's id, so each application has its own file and a new picture
    // with the same extension takes the old one's place.
    const QString destination = m_iconFolder + QLatin1Char('/') + app.idString() + QLatin1Char('.')
                                + platform::customPictureExtension(imagePath);
    // Runs on after this method returns; the application's id is the key under which
    // removeCustomIcon can cancel the copy. The callback keeps the id and not the record, which
    // may be out of date by then.
    m_iconCopies.replaceWithCopy(
        app.idString(), imagePath, destination, m_iconFolder, strip::kMaxRowReadPictureBytes,
        [this, id = app.id, imagePath, destination](bool copied) {
            if (!copied) {
                qCWarning(lcQuickActions)
                    << "Could not copy the icon" << imagePath << "- the application keeps its picture";
                return;
            }
            // Read again: the application may have been removed or changed while the copy ran.
            const QuickActionApp* current = find(id);
            if (!current) {
                // Nobody refers to the finished copy any more, so it is deleted again.
                platform::removeFileInsideFolder(destination, m_iconFolder);
                return;
            }
            const std::optional<QString> old = current->customIconPath;
            // Only a file with another path is removed, as when a .png gives way to a .jpg. With
            // equal paths the old file is already the new picture, and deleting it would lose the
            // icon.
            if (old && QFileInfo(*old).absoluteFilePath() != QFileInfo(destination).absoluteFilePath())
                platform::removeFileInsideFolder(*old, m_iconFolder);
            // The same name may now hold another picture.
            strip::PictureCache::shared().forget(destination);
            QuickActionAppList apps = m_apps;
            for (auto& listed : apps) {
                if (listed.id == id) {
                    listed.customIconPath = destination;
                    break;
                }
            }
            setApps(apps);
        });
}

void QuickActionManager::removeCustomIcon(const QuickActionApp& app)
{
    if (!find(app.id))
        return;
    // Comes first, so that a copy still under way does not set the icon again after it has been
    // removed.
    m_iconCopies.cancel(app.idString());
    if (app.customIconPath)
        platform::removeFileInsideFolder(*app.customIconPath, m_iconFolder);
    QuickActionAppList apps = m_apps;
    for (auto& listed : apps) {
        if (listed.id == app.id) {
            listed.customIconPath.reset();
            break;
        }
    }
    setApps(apps);
}

// --- The program in front -------------------------------------------------------------------------

void QuickActionManager::startMonitoring()
{
    // Called once directly, because the signals and the timer report only what happens from now
    // on.
    updateFrontmostBundleId();
    connect(&m_windows, &platform::WindowSystem::activeWindowChanged, this,
            &QuickActionManager::updateFrontmostBundleId);
    // A program seen for the first time is matched to its application on a worker: its answer is news.
    connect(&m_workspace, &platform::Workspace::runningApplicationsChanged, this,
            &QuickActionManager::updateFrontmostBundleId);
    m_refreshTimer.setInterval(kRefreshIntervalMs);
    connect(&m_refreshTimer, &QTimer::timeout, this, &QuickActionManager::updateFrontmostBundleId);
    m_refreshTimer.start();
}

// Works out the front program's id and a wider identity, and signals each only when it differs
// from the last call. Timer ticks with nothing new therefore stay silent, and it can be called
// from anywhere at any time.
void QuickActionManager::updateFrontmostBundleId()
{
    std::optional<QString> id;
    QStringList identity;
    if (const auto front = m_workspace.frontmostApplication()) {
        // The program's own windows count under its application id, whatever their window says.
        id = isOwn(*front) ? std::optional<QString>(platform::AppPaths::appId()) : front->desktopId();
        // Two programs without an entry of their own share "no id"; the views still have to follow.
        identity << QString::number(front->pid) << front->wmClass << id.value_or(QString());
        // The candidates belong to the identity, so a match that arrives later counts as a change
        // although the process is the same.
        for (const auto& candidate : front->candidates)
            identity << candidate.id;
    }
    // Example: from process 410 to process 977, neither with an id. The id stays empty, so
    // frontmostBundleIdChanged is not sent, but the identities start with 410 and 977 and
    // frontmostApplicationChanged is. Without a front program the identity is an empty list.
    const bool programChanged = identity != m_frontmostIdentity;
    m_frontmostIdentity = identity;
    if (id != m_frontmostBundleId) {
        m_frontmostBundleId = id;
        emit frontmostBundleIdChanged();
    }
    if (programChanged)
        emit frontmostApplicationChanged();
}

// Empty both when nothing is in front and when this program is, so actions are never aimed at its
// own windows.
std::optional<platform::RunningApplication> QuickActionManager::frontmostOtherApplication() const
{
    auto front = m_workspace.frontmostApplication();
    if (!front || isOwn(*front))
        return std::nullopt;
    return front;
}

std::optional<QuickActionApp> QuickActionManager::frontmostApp() const
{
    const auto front = frontmostOtherApplication();
    if (!front)
        return std::nullopt;
    // The first match in list order wins if several applications fit the same program.
    for (const auto& app : m_apps) {
        if (app.matches(*front))
            return app;
    }
    return std::nullopt;
}

// --- Running --------------------------------------------------------------------------------------

void QuickActionManager::run(const QuickActionShortcut& shortcut)
{
    switch (shortcut.type) {
    case QuickActionType::keyboardShortcut: {
        QPointer<QuickActionManager> self(this);
        // Queued, so the keys go out only after the event that triggered the action has been
        // handled. The action is captured by value, as the caller's may be gone by then.
        QMetaObject::invokeMethod(
            this,
            [self, shortcut] {
                if (self)
                    self->postKeys(shortcut);
            },
            Qt::QueuedConnection);
        break;
    }
    case QuickActionType::menuCommand:
        performMenuCommand(shortcut);
        break;
    case QuickActionType::shellCommand:
        runShellCommand(shortcut);
        break;
    }
}

void QuickActionManager::postKeys(const QuickActionShortcut& shortcut)
{
    if (!m_backends.keys)
        return;
    m_backends.keys->post(platform::KeyCombination{shortcut.keyCode, shortcut.command, shortcut.shift, shortcut.option,
                                                   shortcut.control});
}

// Clicks a menu item in the front program, provided that program is one of the listed
// applications. The checks up to the activation give up silently; only a click that was really
// tried can lead to a notice.
void QuickActionManager::performMenuCommand(const QuickActionShortcut& shortcut)
{
    if (shortcut.menuPath.isEmpty())
        return;
    const auto front = frontmostOtherApplication();
    if (!front)
        return;
    const auto app = frontmostApp();
    // frontmostApp asks for the front program a second time, so the answer is matched against the
    // one read above in case the front changed in between.
    if (!app || !app->matches(*front))
        return;
    const QStringList components = menuPathComponents(shortcut.menuPath);
    // A click needs at least a menu and an item in it, such as File and Save.
    if (components.size() < 2)
        return;
    // Used in the log and in notices; the click itself goes by process id.
    QString processName = front->localizedName();
    if (processName.isEmpty())
        processName = front->desktopId().value_or(QStringLiteral("Unknown"));
    // The program is brought forward first and the click follows after a delay, which gives it
    // time to become active. The process id is fixed here, so the click goes to the program that
    // was in front at the press, even if another one is by then.
    m_workspace.activate({*front}, false);
    const qint64 pid = front->pid;
    QPointer<QuickActionManager> self(this);
    QTimer::singleShot(kMenuClickDelayMs, this, [self, pid, processName, components] {
        if (!self || !self->m_backends.menus)
            return;
        qCDebug(lcQuickActions).noquote() << "Menu click:" << menuClickReference(processName, components);
        self->queueMenuClick(pid, processName, components);
    });
}

void QuickActionManager::queueMenuClick(qint64 pid, const QString& programName, const QStringList& components)
{
    m_pendingMenuClicks.append({pid, programName, components});
    startNextMenuClick();
}

// Starts the oldest waiting click unless one is running. m_menuClickRunning is the only lock
// needed, because it is read and changed in the manager's own thread and not in the worker.
void QuickActionManager::startNextMenuClick()
{
    // The other program is asked on a worker, one click after the other in the order they came.
    if (m_menuClickRunning || m_pendingMenuClicks.isEmpty())
        return;
    m_menuClickRunning = true;
    const PendingMenuClick click = m_pendingMenuClicks.takeFirst();
    // Taken out of the manager so that the worker function never touches it. The invoker itself
    // has to outlive the running click.
    platform::MenuInvoker* menus = m_backends.menus;
    platform::runInBackground(
        this, [menus, click] { return menus->invoke(click.pid, click.components); },
        [this, click](platform::MenuClickResult result) {
            // Cleared before the signals, so a receiver may queue another click. If that one
            // starts at once, the flag is set again and the call at the end returns without
            // starting a second.
            m_menuClickRunning = false;
            emit menuClickFinished(result == platform::MenuClickResult::clicked);
            // A failure is reported after menuClickFinished(false), and the queue moves on either
            // way: a click that fails does not hold up the ones behind it.
            if (const std::optional<QString> problem =
                    menuClickProblemText(result, click.programName, click.components))
                emit menuClickProblem(*problem);
            startNextMenuClick();
        });
}

// Hands the command over as typed and takes no notice of how it ends.
void QuickActionManager::runShellCommand(const QuickActionShortcut& shortcut)
{
    if (shortcut.shellCommand.isEmpty() || !m_backends.startShell)
        return;
    m_backends.startShell(shortcut.shellCommand);
}

// Gives the sentence to show the user for a failed click, and nothing for a successful one.
std::optional<QString> menuClickProblemText(platform::MenuClickResult result, const QString& programName,
                                            const QStringList& components)
{
    using platform::MenuClickResult;
    const QString item = components.join(QStringLiteral(" > "));
    // Has no default branch, so a compiler that checks enum switches can point out a result added
    // later; the return at the end covers a value outside the enumeration.
    switch (result) {
    case MenuClickResult::clicked:
        return std::nullopt;
    case MenuClickResult::noAccessibilityBus:
        return QStringLiteral("Menu commands need the desktop's accessibility service (at-spi2-core)");
    case MenuClickResult::programStartedEarlier:
        return QStringLiteral("Quit and reopen %1 to use its menu commands").arg(programName);
    case MenuClickResult::programNotAccessible:
        return QStringLiteral("%1 does not expose its menus, so menu commands cannot reach it").arg(programName);
    case MenuClickResult::noMenuBar:
        return QStringLiteral("%1 has no menu bar that menu commands can reach").arg(programName);
    case MenuClickResult::noSuchItem:
        // Both texts go into one arg call, which fills the places in a single pass. Chained calls
        // would take a "%2" inside a menu title for a place to fill.
        return QStringLiteral("No menu item \u201c%1\u201d in %2").arg(item, programName);
    case MenuClickResult::notActivated:
        return QStringLiteral("%1 did not take the menu command \u201c%2\u201d").arg(programName, item);
    }
    return std::nullopt;
}

// Describes a click as one line of text. performMenuCommand uses it for its debug log only; the
// click is made from the components.
QString menuClickReference(const QString& processName, const QStringList& components)
{
    const auto quoted = [](QString text) {
        // Backslashes must be doubled before quotes are escaped; the other way round, the
        // backslash added before a quote would be doubled too.
        text.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
        text.replace(QLatin1Char('"'), QStringLiteral("\\\""));
        return QLatin1Char('"') + text + QLatin1Char('"');
    };
    if (components.isEmpty())
        return {};
    QString reference =
        QStringLiteral("menu bar item ") + quoted(components.first()) + QStringLiteral(" of menu bar 1");
    // Builds from the outside in, putting each deeper item in front. File, Export, PDF gives: menu
    // item "PDF" of menu 1 of menu item "Export" of menu 1 of menu bar item "File" of menu bar 1.
    for (qsizetype i = 1; i < components.size(); ++i)
        reference = QStringLiteral("menu item ") + quoted(components[i]) + QStringLiteral(" of menu 1 of ") + reference;
    return QStringLiteral("tell process ") + quoted(processName) + QStringLiteral(" click ") + reference;
}

} // namespace tessarine::widgets::quickactions

#include "moc_QuickActionManager.cpp"
