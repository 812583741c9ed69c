#pragma once

#include "platform/defaults/StoredRecords.h"
#include "platform/paths/OwnedFiles.h"
#include "platform/work/InFlight.h"
#include "platform/workspace/RunningApplications.h"
#include "widgets/launcher/FavouriteApp.h"

#include <QDateTime>
#include <QHash>
#include <QIcon>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>

#include <optional>

namespace tessarine::platform {
class Clock;
class UserDefaults;
class Workspace;
} // namespace tessarine::platform

namespace tessarine::settings {
class FocusGroupManager;
class WidgetSettingsStore;
struct WidgetServices;
} // namespace tessarine::settings

namespace tessarine::widgets::launcher {

// The app launcher's favourites: one global list and one list per focus group, kept in the
// preferences as JSON, and the set of applications running now, which marks running favourites.
// Also what is done to one favourite: open it, bring it forward, quit it, show it in the file manager,
// and give it a picture of the user's own.
//
// An optional group id names the list an operation works on: none is the global list.
class AppLauncherManager : public QObject {
    Q_OBJECT
    Q_PROPERTY(tessarine::widgets::launcher::FavouriteList apps READ apps NOTIFY appsChanged)
    Q_PROPERTY(
        tessarine::widgets::launcher::FavouritesByGroup appsByGroupId READ appsByGroupId NOTIFY appsByGroupIdChanged)
    Q_PROPERTY(QSet<QString> runningBundleIds READ runningBundleIds NOTIFY runningBundleIdsChanged)
public:
    static inline const QString kKey = QStringLiteral("tessarine_applauncher_apps");
    static inline const QString kKeyByGroup = QStringLiteral("tessarine_applauncher_apps_by_group");
    static constexpr qsizetype kMaxApps = 24;
    static constexpr int kRefreshIntervalMs = 2000;
    // A launch is under way until the application is seen running, or this long at most.
    static constexpr int kLaunchSettleMs = 10000;

    AppLauncherManager(platform::UserDefaults& defaults, settings::WidgetSettingsStore& store,
                       settings::FocusGroupManager& focusGroups, platform::Workspace& workspace,
                       const platform::Clock& clock, QString iconFolder = defaultIconFolder(),
                       QObject* parent = nullptr);

    // The running program's store, created on first use and kept for the life of the process.
    static AppLauncherManager& shared();
    // The one manager over the services' store, made on first use and released with the store.
    static AppLauncherManager& forServices(const settings::WidgetServices& services);
    // Where custom icons live: $XDG_DATA_HOME/Tessarine/CustomAppIcons.
    static QString defaultIconFolder();

    FavouriteList apps() const { return m_apps; }
    FavouritesByGroup appsByGroupId() const { return m_appsByGroupId; }
    QSet<QString> runningBundleIds() const { return m_runningBundleIds; }
    QTimer* refreshTimer() { return &m_refreshTimer; }
    QString iconFolder() const { return m_iconFolder; }

    // The list shown now: the active focus group's list while focus groups and per-group lists are
    // both on (empty when that group has none), else the global list.
    FavouriteList currentApps() const;
    // The group id of the list shown now (none for the global list).
    std::optional<QString> currentGroupId() const;

    void addApp(const QString& path, const std::optional<QString>& groupId = std::nullopt);
    void removeApp(const QUuid& id, const std::optional<QString>& groupId = std::nullopt);
    void moveApp(qsizetype from, qsizetype to, const std::optional<QString>& groupId = std::nullopt);
    void replaceApp(const FavouriteApp& app, const FavouriteApp& updated,
                    const std::optional<QString>& groupId = std::nullopt);
    void refreshRunningApps();

    // The desktop-file id of the favourite's entry; none when no entry opens there, or while it is read
    // on a worker (iconsChanged when it is in).
    std::optional<QString> bundleIdentifier(const FavouriteApp& app) const;
    // The entry's name in the user's language, else the file name without its extension.
    QString displayName(const FavouriteApp& app) const;
    bool matchesRunningApplication(const FavouriteApp& app, const platform::RunningApplication& running) const;
    bool isRunning(const FavouriteApp& app) const;

    // Opening, bringing forward and quitting first check that the entry file still exists; when it
    // does not, the favourite is removed from the global list (a group's favourite stays listed).
    // An application launched and not yet seen running is not launched again: a double click starts it
    // once.
    void launchApp(const FavouriteApp& app);
    // Whether a launch of the favourite is under way.
    bool isLaunching(const FavouriteApp& app) const { return m_launches.isRunning(app.path); }
    void activateApp(const FavouriteApp& app);
    void quitApp(const FavouriteApp& app);
    void revealInFileManager(const FavouriteApp& app);

    // Copies the chosen picture into the icon folder as "<UUID>.<png|jpg|jpeg|icns>" on a worker and
    // then points the favourite at it. The copy lands under a temporary name and is renamed into place;
    // the old picture goes only after that, so a failed copy changes nothing. The last pick wins;
    // removing the icon meanwhile drops the copy.
    void setCustomIcon(const FavouriteApp& app, const QString& imagePath,
                       const std::optional<QString>& groupId = std::nullopt);
    void removeCustomIcon(const FavouriteApp& app, const std::optional<QString>& groupId = std::nullopt);
    // A picked picture is being copied.
    bool isCopyingIcon() const { return m_iconCopies.isBusy(); }
    // The custom picture when it loads, else the application's own icon. Entry files are read once and
    // again only when they change, and a custom picture is decoded once, on a worker: until it
    // arrives (iconsChanged) the application's own icon stands in.
    QIcon icon(const FavouriteApp& app) const;
    // Whether the entry file was there when last looked at (at most one refresh ago): what a view
    // draws. Opening, bringing forward and quitting look at the file itself.
    bool hasApplicationFile(const FavouriteApp& app) const;

signals:
    void appsChanged();
    void appsByGroupIdChanged();
    void runningBundleIdsChanged();
    // The list currentApps() returns may have changed (a list, focus groups, or the per-group switch).
    void currentAppsChanged();
    // A favourite's picture or name changed: a custom picture arrived, an entry was read, or an entry
    // file was edited.
    void iconsChanged();
    // What the user asked of a favourite could not be done, in words for the strip.
    void appProblem(const QString& message);

private:
    void load();
    void save();
    void saveGroups();
    void setApps(const FavouriteList& apps);
    void setAppsByGroupId(const FavouritesByGroup& map);
    FavouriteList listFor(const std::optional<QString>& groupId) const;
    void storeList(const FavouriteList& list, const std::optional<QString>& groupId);
    // The running applications matching a favourite, read now.
    QList<platform::RunningApplication> matchingApplications(const FavouriteApp& app) const;
    // Removes a file only when it is a regular file directly inside the icon folder.
    bool removeIconFile(const QString& path) const;
    bool ensureExists(const FavouriteApp& app);
    // What an entry file says, read on a worker once per version of the file.
    struct EntryFacts {
        QDateTime modified;
        bool exists = false;
        std::optional<platform::DesktopEntry> entry;
        QIcon icon;
    };
    EntryFacts entryFacts(const QString& path) const;
    // Forgets what was read of files that changed since; true when anything was forgotten.
    bool forgetChangedEntries();
    void loadCustomIcon(const QString& path) const;

    platform::UserDefaults& m_defaults;
    settings::WidgetSettingsStore& m_store;
    settings::FocusGroupManager& m_focusGroups;
    platform::Workspace& m_workspace;
    const platform::Clock& m_clock;
    QString m_iconFolder;
    platform::OwnedFileCopies m_iconCopies;
    // Keeps an unreadable stored list once under "<key>.unreadable" before the first overwrite.
    platform::UnreadableValueKeeper m_unreadable;

    FavouriteList m_apps;
    FavouritesByGroup m_appsByGroupId;
    QSet<QString> m_runningBundleIds;
    QSet<QString> m_runningCandidateIds;
    QList<platform::RunningApplication> m_runningApps;
    // The launches under way, by entry file: each held until its application is seen running.
    platform::InFlight m_launches;
    QHash<QString, platform::InFlight::Hold> m_launching;
    QTimer m_refreshTimer;
    mutable QHash<QString, EntryFacts> m_entryFacts;
    // Decoded custom pictures by file; a null icon for one that did not decode.
    mutable QHash<QString, QIcon> m_customIcons;
    mutable QSet<QString> m_loadingIcons;
};

} // namespace tessarine::widgets::launcher
