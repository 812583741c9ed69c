#pragma once

#include "platform/accessibility/MenuInvoker.h"
#include "platform/paths/OwnedFiles.h"
#include "platform/workspace/RunningApplications.h"
#include "widgets/quickactions/QuickActionRecords.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <optional>

namespace tessarine::platform {
class KeyInjector;
class UserDefaults;
class WindowSystem;
class Workspace;
} // namespace tessarine::platform

namespace tessarine::settings {
struct WidgetServices;
} // namespace tessarine::settings

namespace tessarine::widgets::quickactions {

// What running an action reaches out to: synthetic keys, other programs' menus, and the shell.
struct QuickActionBackends {
    platform::KeyInjector* keys = nullptr;
    platform::MenuInvoker* menus = nullptr;
    // Starts the user's command line through the shell, detached and never awaited.
    std::function<bool(const QString& command)> startShell;
};

// The quick actions widget's one store: the configured applications with their actions, kept in the
// preferences as JSON and saved on every change; their custom pictures; which configured application
// is in front; and running an action against it.
class QuickActionManager : public QObject {
    Q_OBJECT
    Q_PROPERTY(tessarine::widgets::quickactions::QuickActionAppList apps READ apps NOTIFY appsChanged)
    Q_PROPERTY(std::optional<QString> frontmostBundleId READ frontmostBundleId NOTIFY frontmostBundleIdChanged)
public:
    static inline const QString kKey = QStringLiteral("tessarine_quickactions_apps");
    static constexpr int kRefreshIntervalMs = 2000;
    static constexpr int kMenuClickDelayMs = 250;

    QuickActionManager(platform::UserDefaults& defaults, platform::Workspace& workspace,
                       platform::WindowSystem& windows, QuickActionBackends backends,
                       QString iconFolder = defaultIconFolder(), qint64 ownPid = currentPid(),
                       QObject* parent = nullptr);

    // The running program's store, created on first use and kept for the life of the process.
    static QuickActionManager& shared();
    // The one manager over the services' preferences, made on first use and kept as long as their
    // store.
    static QuickActionManager& forServices(const settings::WidgetServices& services);
    // Where custom icons live: $XDG_DATA_HOME/Tessarine/QuickActionIcons.
    static QString defaultIconFolder();
    static qint64 currentPid();

    QuickActionAppList apps() const { return m_apps; }
    // Every assignment saves; only a different list notifies.
    void setApps(const QuickActionAppList& apps);
    std::optional<QString> frontmostBundleId() const { return m_frontmostBundleId; }
    QString iconFolder() const { return m_iconFolder; }
    QTimer* refreshTimer() { return &m_refreshTimer; }
    platform::Workspace& workspace() const { return m_workspace; }

    // Adds the application of a desktop entry file at the front, once its entry is read on a worker;
    // nothing for a path that is no existing ".desktop" file or that is listed already, and an
    // appNotAdded message for one whose entry cannot be read.
    void addApp(const QString& path);
    void removeApp(const QuickActionApp& app);
    void addShortcut(const QuickActionApp& app);
    void updateShortcut(const QuickActionShortcut& shortcut, const QuickActionApp& app);
    void removeShortcut(const QuickActionShortcut& shortcut, const QuickActionApp& app);
    // Copies the picture into the icon folder as "<UUID>.<ext>" on a worker, under a temporary name
    // renamed into place; the application points at it, and the old picture goes, only after that, so a
    // failed copy changes nothing. The last pick wins; removing the icon meanwhile drops the copy.
    void setCustomIcon(const QuickActionApp& app, const QString& imagePath);
    void removeCustomIcon(const QuickActionApp& app);
    // A picked picture is being copied.
    bool isCopyingIcon() const { return m_iconCopies.isBusy(); }

    void updateFrontmostBundleId();
    // The program in front now, when it is not this program (whose windows never have actions).
    std::optional<platform::RunningApplication> frontmostOtherApplication() const;
    // The configured application that is in front now, or none.
    std::optional<QuickActionApp> frontmostApp() const;

    // Runs the action against the program in front: keys on the next turn of the event loop (after a
    // popover that ran it has closed and let go of the keyboard), a menu item a quarter second after
    // bringing its program forward, a shell command at once.
    void run(const QuickActionShortcut& shortcut);
    void performMenuCommand(const QuickActionShortcut& shortcut);
    void runShellCommand(const QuickActionShortcut& shortcut);

signals:
    void appsChanged();
    void frontmostBundleIdChanged();
    // Another program came to the front, with or without an id of its own: what the views show of the
    // frontmost program may have changed.
    void frontmostApplicationChanged();
    // A menu click ran in the other program; `clicked` when the item was found and activated.
    void menuClickFinished(bool clicked);
    // A menu click could not be done, in words for the strip: the program must be reopened, shows
    // no menus, lacks the item...
    void menuClickProblem(const QString& message);
    // An application the user picked was not added, in words for the strip.
    void appNotAdded(const QString& message);

private:
    void load();
    void save();
    void startMonitoring();
    void postKeys(const QuickActionShortcut& shortcut);
    void queueMenuClick(qint64 pid, const QString& programName, const QStringList& components);
    // Turns the session's accessibility on once a menu command is set up, so programs started from
    // then on expose their menus before the first click.
    void prepareMenuClicksIfNeeded();
    void startNextMenuClick();
    QuickActionApp* find(const QUuid& id);
    bool isOwn(const platform::RunningApplication& running) const { return running.pid == m_ownPid; }

    platform::UserDefaults& m_defaults;
    platform::Workspace& m_workspace;
    platform::WindowSystem& m_windows;
    QuickActionBackends m_backends;
    QString m_iconFolder;
    platform::OwnedFileCopies m_iconCopies;
    qint64 m_ownPid;

    QuickActionAppList m_apps;
    std::optional<QString> m_frontmostBundleId;
    QStringList m_frontmostIdentity;
    bool m_storedUnreadable = false;
    QTimer m_refreshTimer;
    struct PendingMenuClick {
        qint64 pid = 0;
        QString programName;
        QStringList components;
    };
    QList<PendingMenuClick> m_pendingMenuClicks;
    bool m_menuClickRunning = false;
};

// What the strip says when a menu click in `programName` ends as `result`; none for a click that worked.
std::optional<QString> menuClickProblemText(platform::MenuClickResult result, const QString& programName,
                                            const QStringList& components);

// The script-like reference of a menu click, for the log: every name (the program's too) escaped the
// same way, backslashes doubled before quotes are escaped, so no name can end its string early.
QString menuClickReference(const QString& processName, const QStringList& components);

} // namespace tessarine::widgets::quickactions
