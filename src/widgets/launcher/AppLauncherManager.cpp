/*
 * Keeps the favourites, one general list and one for each focus group, stores them, tracks which
 * are running, and launches, activates and quits them. An edit usually copies a list with listFor,
 * changes the copy and gives it to storeList, which replaces the member, emits the signal and
 * writes the stored value. Names, ids and file presence come from the cache behind entryFacts,
 * which refreshRunningApps checks for changed files on a timer and on workspace changes.
 * Launching, activating and quitting ask the disk and the workspace afresh instead.
 */
#include "widgets/launcher/AppLauncherManager.h"

#include "platform/clock/Clock.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/workspace/Workspace.h"
#include "settings/FocusGroupManager.h"
#include "settings/WidgetRegistrar.h"
#include "settings/WidgetSettingsStore.h"
#include "strip/EntryCache.h"
#include "strip/TessarineNotificationManager.h"

#include <QDir>
#include <QTimer>
#include <QFileInfo>
#include <QHash>
#include <QLoggingCategory>
#include <QPointer>
#include <QStandardPaths>

#include <algorithm>

// Defined outside the namespace because AppLauncherManager+Icons.cpp declares it at global scope.
// QtInfoMsg leaves debug messages off by default.
Q_LOGGING_CATEGORY(lcAppLauncher, "tessarine.applauncher", QtInfoMsg)

namespace tessarine::widgets::launcher {

namespace {

constexpr double kProblemNoticeSeconds = 6;

} // namespace

AppLauncherManager::AppLauncherManager(platform::UserDefaults& defaults, settings::WidgetSettingsStore& store,
                                       settings::FocusGroupManager& focusGroups, platform::Workspace& workspace,
                                       const platform::Clock& clock, QString iconFolder, QObject* parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_store(store)
    , m_focusGroups(focusGroups)
    , m_workspace(workspace)
    , m_clock(clock)
    , m_iconFolder(std::move(iconFolder))
    , m_unreadable(defaults)
{
    load();
    refreshRunningApps();
    // A window appearing or going away stands for an application starting or ending.
    connect(&m_workspace, &platform::Workspace::runningApplicationsChanged, this,
            &AppLauncherManager::refreshRunningApps);
    // The timer also finds entry files changed on disk, which no application starting or ending
    // would announce.
    m_refreshTimer.setInterval(kRefreshIntervalMs);
    connect(&m_refreshTimer, &QTimer::timeout, this, &AppLauncherManager::refreshRunningApps);
    m_refreshTimer.start();

    // Each source below can change what currentApps() returns: the two lists, the two settings
    // that choose between them, and the active group. The signal may also come when the shown list
    // is the same, for example after an edit to another group. These connections follow load(), so
    // the first fill does not emit it.
    connect(this, &AppLauncherManager::appsChanged, this, &AppLauncherManager::currentAppsChanged);
    connect(this, &AppLauncherManager::appsByGroupIdChanged, this, &AppLauncherManager::currentAppsChanged);
    connect(&m_store, &settings::WidgetSettingsStore::useFocusGroupsChanged, this,
            &AppLauncherManager::currentAppsChanged);
    connect(&m_store, &settings::WidgetSettingsStore::appLauncherAppsByFocusGroupChanged, this,
            &AppLauncherManager::currentAppsChanged);
    connect(&m_focusGroups, &settings::FocusGroupManager::activeFocusGroupIdChanged, this,
            &AppLauncherManager::currentAppsChanged);
    // An entry read on a worker came in, or one changed on disk: its name, id and icon are taken anew.
    connect(&strip::EntryCache::shared(), &strip::EntryCache::entriesChanged, this, [this] {
        m_entryFacts.clear();
        emit iconsChanged();
    });
}

AppLauncherManager& AppLauncherManager::shared()
{
    return forServices(settings::WidgetServices::program());
}

AppLauncherManager& AppLauncherManager::forServices(const settings::WidgetServices& services)
{
    // A manager goes with its store, which leaves a null pointer here for a store made later at the
    // same address.
    static QHash<const settings::WidgetSettingsStore*, QPointer<AppLauncherManager>> managers;
    // The lookup adds a null pointer for an unknown store, so the one test below covers both a
    // first request and a manager that has gone.
    QPointer<AppLauncherManager>& manager = managers[&services.store];
    if (!manager) {
        manager =
            new AppLauncherManager(services.defaults, services.store, services.focusGroups,
                                   platform::Workspace::shared(), services.clock, defaultIconFolder(), &services.store);
        // Only managers made here show their problems as notices; one built through the
        // constructor just emits appProblem.
        QObject::connect(manager, &AppLauncherManager::appProblem, manager, [](const QString& message) {
            strip::TessarineNotificationManager::shared().show(message, QStringLiteral("applauncher"),
                                                               kProblemNoticeSeconds);
        });
    }
    return *manager;
}

QString AppLauncherManager::defaultIconFolder()
{
    // The generic location carries no application or organisation name, so the path does not
    // depend on how the program names itself to Qt. Nothing is created here.
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
           + QStringLiteral("/Tessarine/CustomAppIcons");
}

// --- Lists ----------------------------------------------------------------------------------------

std::optional<QString> AppLauncherManager::currentGroupId() const
{
    // Both settings must be on; with either off the general list is used.
    if (m_store.useFocusGroups() && m_store.appLauncherAppsByFocusGroup())
        return m_focusGroups.activeFocusGroupId();
    return std::nullopt;
}

FavouriteList AppLauncherManager::currentApps() const
{
    // A group without a stored list gives an empty one; it does not fall back to the general list.
    if (const auto group = currentGroupId())
        return m_appsByGroupId.value(*group);
    return m_apps;
}

// Returns a copy, so changes to it have no effect until storeList puts it back.
FavouriteList AppLauncherManager::listFor(const std::optional<QString>& groupId) const
{
    return groupId ? m_appsByGroupId.value(*groupId) : m_apps;
}

// The member is replaced before the signal, so slots read the new list. The write comes last and
// encodes the member, not `list`: if a slot edits the list again, the newest state is still what
// ends up stored. Unlike setApps, this emits and writes even when nothing differs.
void AppLauncherManager::storeList(const FavouriteList& list, const std::optional<QString>& groupId)
{
    if (groupId) {
        m_appsByGroupId.insert(*groupId, list);
        emit appsByGroupIdChanged();
        saveGroups();
    } else {
        m_apps = list;
        emit appsChanged();
        save();
    }
}

// Changes memory only; load() writes the stored value itself afterwards.
void AppLauncherManager::setApps(const FavouriteList& apps)
{
    if (apps == m_apps)
        return;
    m_apps = apps;
    emit appsChanged();
}

void AppLauncherManager::setAppsByGroupId(const FavouritesByGroup& map)
{
    if (map == m_appsByGroupId)
        return;
    m_appsByGroupId = map;
    emit appsByGroupIdChanged();
}

void AppLauncherManager::addApp(const QString& path, const std::optional<QString>& groupId)
{
    if (!platform::hasDesktopFileExtension(path) || !QFileInfo::exists(path))
        return;
    FavouriteList list = listFor(groupId);
    // Adding a path already listed moves it to the front as a new favourite, with a new id and no
    // custom picture, and the list does not grow.
    list.removeIf([&](const FavouriteApp& app) { return app.path == path; });
    FavouriteApp app;
    app.id = QUuid::createUuid();
    app.path = path;
    app.addedAt = m_clock.now();
    list.prepend(app);
    // The new favourite is at the front, so a full list loses its last one.
    if (list.size() > kMaxApps)
        list.resize(kMaxApps);
    // Its name and id are read on a worker, ahead of the views drawing it.
    strip::EntryCache::shared().entry(path, strip::CacheAsk::ahead);
    storeList(list, groupId);
}

void AppLauncherManager::removeApp(const QUuid& id, const std::optional<QString>& groupId)
{
    FavouriteList list = listFor(groupId);
    list.removeIf([&](const FavouriteApp& app) { return app.id == id; });
    // A group's last removal takes the group out of the map instead of storing an empty list. An
    // icon copy that finishes afterwards then finds no favourite in listFor and stores nothing.
    if (groupId && list.isEmpty()) {
        m_appsByGroupId.remove(*groupId);
        emit appsByGroupIdChanged();
        saveGroups();
        return;
    }
    storeList(list, groupId);
}

void AppLauncherManager::moveApp(qsizetype from, qsizetype to, const std::optional<QString>& groupId)
{
    FavouriteList list = listFor(groupId);
    // QList::move needs both positions in range, and an empty list has none, so such a request is
    // dropped without a signal or a write.
    if (from < 0 || to < 0 || from >= list.size() || to >= list.size())
        return;
    // `to` is the final position, counted after the favourite was taken out: moving 0 to 2 in A B
    // C D gives B C A D.
    list.move(from, to);
    storeList(list, groupId);
}

void AppLauncherManager::replaceApp(const FavouriteApp& app, const FavouriteApp& updated,
                                    const std::optional<QString>& groupId)
{
    if (groupId && !m_appsByGroupId.contains(*groupId))
        return;
    FavouriteList list = listFor(groupId);
    for (FavouriteApp& existing : list) {
        // Matched by id, as the list may have been reordered since `app` was read. Without a match
        // nothing is stored.
        if (existing.id == app.id) {
            // The whole record is overwritten, so `updated` has to start from a current copy, as
            // in setCustomIcon, or newer fields are lost.
            existing = updated;
            storeList(list, groupId);
            return;
        }
    }
}

// --- Stored form ----------------------------------------------------------------------------------

void AppLauncherManager::load()
{
    // Favourites whose entry file is gone are dropped, and the stored value rewritten without them.
    auto present = [](FavouriteList list) {
        list.removeIf([](const FavouriteApp& app) { return !QFileInfo::exists(app.path); });
        // Their names and ids are read on a worker, ahead of the views drawing them.
        for (const FavouriteApp& app : std::as_const(list))
            strip::EntryCache::shared().entry(app.path, strip::CacheAsk::ahead);
        return list;
    };
    // A missing key leaves the list empty and writes nothing. A value that is no data or does not
    // decode is only marked, and stays in place until the next save().
    if (m_defaults.contains(kKey)) {
        const std::optional<QByteArray> data = m_defaults.data(kKey);
        const auto list = data ? decodeFavourites(*data) : std::nullopt;
        if (list) {
            setApps(present(*list));
            save();
        } else {
            m_unreadable.markUnreadable(kKey);
        }
    }
    if (m_defaults.contains(kKeyByGroup)) {
        const std::optional<QByteArray> data = m_defaults.data(kKeyByGroup);
        const auto map = data ? decodeFavouritesByGroup(*data) : std::nullopt;
        if (map) {
            FavouritesByGroup filtered;
            // Each group is filtered alone, and one whose favourites are all gone stays in the map
            // with an empty list.
            for (auto it = map->cbegin(); it != map->cend(); ++it)
                filtered.insert(it.key(), present(it.value()));
            setAppsByGroupId(filtered);
            saveGroups();
        } else {
            m_unreadable.markUnreadable(kKeyByGroup);
        }
    }
}

void AppLauncherManager::save()
{
    // Has to come before setData, which replaces the value under this key.
    m_unreadable.keepAsideBeforeWrite(kKey);
    m_defaults.setData(kKey, encodeFavourites(m_apps));
}

void AppLauncherManager::saveGroups()
{
    m_unreadable.keepAsideBeforeWrite(kKeyByGroup);
    m_defaults.setData(kKeyByGroup, encodeFavouritesByGroup(m_appsByGroupId));
}

// --- Running applications -------------------------------------------------------------------------

void AppLauncherManager::refreshRunningApps()
{
    // Runs first, so the entry facts used below are read again for files that changed.
    if (forgetChangedEntries())
        emit iconsChanged();
    m_runningApps = m_workspace.runningApplications();
    // A launch leaves m_launching as soon as its application shows up among the running ones.
    // erase() returns the next element, so the loop advances by itself only when nothing is
    // erased.
    for (auto it = m_launching.begin(); it != m_launching.end();) {
        const std::optional<platform::DesktopEntry> entry = entryFacts(it.key()).entry;
        // An empty id is passed on as none, so the match is not made on an empty string.
        const std::optional<QString> id = entry && !entry->id.isEmpty() ? std::optional(entry->id) : std::nullopt;
        const bool seen =
            std::any_of(m_runningApps.cbegin(), m_runningApps.cend(),
                        [&](const platform::RunningApplication& r) { return r.isApplication(id, it.key()); });
        it = seen ? m_launching.erase(it) : std::next(it);
    }
    QSet<QString> ids;
    QSet<QString> candidateIds;
    for (const auto& app : m_runningApps) {
        if (const auto id = app.desktopId())
            ids.insert(*id);
        for (const auto& candidate : app.candidates)
            candidateIds.insert(candidate.id);
    }
    // A program known only by the entries it may be still marks a favourite among them as running.
    const bool candidatesChanged = candidateIds != m_runningCandidateIds;
    m_runningCandidateIds = candidateIds;
    // The list of running applications is already replaced at this point; the signal goes out only
    // when a set of ids differs. A second process with the same id changes neither set and stays
    // silent.
    if (ids == m_runningBundleIds && !candidatesChanged)
        return;
    m_runningBundleIds = ids;
    emit runningBundleIdsChanged();
}

std::optional<QString> AppLauncherManager::bundleIdentifier(const FavouriteApp& app) const
{
    // While a worker still reads the entry there may be none, so a missing id can be temporary;
    // entriesChanged then has it asked again.
    const auto entry = entryFacts(app.path).entry;
    if (!entry || entry->id.isEmpty())
        return std::nullopt;
    return entry->id;
}

QString AppLauncherManager::displayName(const FavouriteApp& app) const
{
    // The file's base name stands in while the entry is being read, cannot be read or has no name.
    if (const auto entry = entryFacts(app.path).entry; entry && !entry->name.isEmpty())
        return entry->name;
    return app.fileBaseName();
}

bool AppLauncherManager::matchesRunningApplication(const FavouriteApp& app,
                                                   const platform::RunningApplication& running) const
{
    return running.isApplication(bundleIdentifier(app), app.path);
}

bool AppLauncherManager::isRunning(const FavouriteApp& app) const
{
    // The set of ids answers the common case. The loop then covers what the set cannot, such as a
    // favourite without an id, which isApplication is given by its path. Both use the state of the
    // last refresh.
    const auto id = bundleIdentifier(app);
    if (id && m_runningBundleIds.contains(*id))
        return true;
    for (const auto& running : m_runningApps) {
        if (running.isApplication(id, app.path))
            return true;
    }
    return false;
}

QList<platform::RunningApplication> AppLauncherManager::matchingApplications(const FavouriteApp& app) const
{
    QList<platform::RunningApplication> matched;
    // Asks the workspace now instead of using m_runningApps, because callers activate, close or
    // terminate what is returned and the last refresh may be out of date.
    for (const auto& running : m_workspace.runningApplications()) {
        if (matchesRunningApplication(app, running))
            matched.append(running);
    }
    return matched;
}

// --- Launching, quitting, revealing ---------------------------------------------------------------

bool AppLauncherManager::hasApplicationFile(const FavouriteApp& app) const
{
    // Answers from the cached facts, cheap enough for painting, so a deleted file may still count
    // as present until the next refresh.
    return entryFacts(app.path).exists;
}

bool AppLauncherManager::ensureExists(const FavouriteApp& app)
{
    if (QFileInfo::exists(app.path))
        return true;
    removeApp(app.id, std::nullopt);
    return false;
}

void AppLauncherManager::launchApp(const FavouriteApp& app)
{
    if (!ensureExists(app))
        return;
    // Opening an application that already runs brings it forward, as the desktop's launchers do.
    const auto running = matchingApplications(app);
    // When the windows cannot be activated, this goes on to launch; activateApp does not.
    if (!running.isEmpty() && m_workspace.activate(running, false))
        return;
    // The hold is taken before launching, and an empty one ends the attempt. If the launch fails,
    // the local hold is the last owner and is released on return.
    const platform::InFlight::Hold launch = m_launches.begin(app.path);
    if (!launch || !m_workspace.launch(app.path))
        return;
    m_launching.insert(app.path, launch);
    // Ends the hold if no refresh has done so by then. The weak pointer keeps the timer from
    // prolonging it, and the comparison protects a later launch of the same path: if the first
    // hold is gone and a second is in the map, the first timer removes nothing.
    QTimer::singleShot(kLaunchSettleMs, this, [this, path = app.path, held = std::weak_ptr(launch)] {
        if (const platform::InFlight::Hold current = held.lock(); current && m_launching.value(path) == current)
            m_launching.remove(path);
    });
}

void AppLauncherManager::activateApp(const FavouriteApp& app)
{
    if (!ensureExists(app))
        return;
    const auto running = matchingApplications(app);
    if (!running.isEmpty() && m_workspace.activate(running, true))
        return;
    // Launches only when nothing matched; a running application that could not be activated is not
    // started a second time.
    if (running.isEmpty())
        launchApp(app);
}

void AppLauncherManager::quitApp(const FavouriteApp& app)
{
    if (!ensureExists(app))
        return;
    // Taken once and passed through the later steps, so the last resort signals the processes
    // matched at the request, not ones started since. It may be empty, in which case the quit
    // action is still tried.
    const QList<platform::RunningApplication> running = matchingApplications(app);
    // First the way a person quits: close every window of the application.
    if (!running.isEmpty() && m_workspace.closeWindows(running))
        return;
    // Then the application's own quit action, once its entry is read on a worker; last, a signal to
    // the matched processes only.
    strip::EntryCache::shared().whenRead(
        app.path, this, [this, running, name = app.fileBaseName()](const std::optional<platform::DesktopEntry>& entry) {
            // Without an entry there is no quit action to request, so matched processes are
            // terminated at once. A problem is reported only when none matched either. The message
            // uses the file's base name, which needs no readable entry.
            if (!entry) {
                if (running.isEmpty())
                    emit appProblem(QStringLiteral("Could not quit %1: its desktop entry cannot be read.").arg(name));
                m_workspace.terminate(running);
                return;
            }
            // The reply may arrive after the manager is gone, so it goes through a guarded
            // pointer. Only an unanswered request leads to termination.
            QPointer<AppLauncherManager> self(this);
            m_workspace.requestQuit(*entry, [self, running](bool answered) {
                if (self && !answered)
                    self->m_workspace.terminate(running);
            });
        });
}

void AppLauncherManager::revealInFileManager(const FavouriteApp& app)
{
    // Does not go through ensureExists, so asking to reveal a missing file removes no favourite.
    m_workspace.revealInFileManager(app.path);
}

} // namespace tessarine::widgets::launcher

#include "moc_AppLauncherManager.cpp"
