#include "app/TrayMenuContent.h"

#include "platform/symbols/SymbolMap.h"
#include "platform/workspace/RunningApplications.h"
#include "settings/FocusGroupManager.h"

#include <QAction>
#include <QCoreApplication>
#include <QFileInfo>
#include <QFontMetrics>
#include <QKeySequence>
#include <QMenu>

namespace tessarine::app {

namespace {

// An application is one that has a desktop entry file; anything else (a command-line tool, a window
// without an entry) cannot go into the launcher.
bool isApplicationFile(const QString& path)
{
    return QFileInfo(path).suffix() == QLatin1String("desktop");
}

TrayMenuEntry makeEntry(TrayMenuEntry::Kind kind, QString title = {}, QString groupId = {}, bool checked = false)
{
    TrayMenuEntry entry;
    entry.kind = kind;
    entry.title = std::move(title);
    entry.groupId = std::move(groupId);
    entry.checked = checked;
    return entry;
}

QString escapedForMenu(QString text)
{
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// An item made of the user's text: a long name is cut short in the middle, so the menu stays as wide as
// a menu is (a tray menu the width of the screen cannot be read); the whole of it is in the tooltip.
QAction* addUserTextAction(QMenu& menu, const QString& title)
{
    const QString shown = QFontMetrics(menu.font()).elidedText(title, Qt::ElideMiddle, kTrayMenuTextWidth);
    QAction* action = menu.addAction(escapedForMenu(shown));
    if (shown != title) {
        action->setToolTip(title);
        action->setProperty("fullTitle", title);
    }
    return action;
}

} // namespace

FrontmostApplication frontmostApplicationFrom(const platform::RunningApplication& running, qint64 ownPid,
                                              const QString& ownId)
{
    FrontmostApplication app;
    if (running.pid > 0 && running.pid == ownPid) {
        app.localizedName = QCoreApplication::applicationName();
        app.bundleIdentifier = ownId;
        return app;
    }
    app.localizedName = running.localizedName();
    app.bundleIdentifier = running.desktopId();
    app.bundlePath = running.desktopFilePath();
    return app;
}

QString addAppTitle(const FrontmostApplication& app, const QString& groupName)
{
    QString name = app.localizedName;
    if (name.isEmpty() && app.bundlePath)
        name = QFileInfo(*app.bundlePath).completeBaseName();
    return QStringLiteral("Add \"%1\" to %2").arg(name, groupName);
}

QList<TrayMenuEntry> trayMenuEntries(const TrayMenuInputs& in)
{
    using Kind = TrayMenuEntry::Kind;
    QList<TrayMenuEntry> entries;
    if (in.useFocusGroups) {
        entries.append(makeEntry(Kind::section, QStringLiteral("Focus Group")));
        for (const auto& group : in.focusGroups)
            entries.append(makeEntry(Kind::focusGroup, group.name, group.id, group.id == in.activeFocusGroupId));

        const settings::FocusGroup* target = nullptr;
        for (const auto& group : in.focusGroups) {
            if (group.id == in.activeFocusGroupId) {
                target = &group;
                break;
            }
        }
        const auto& app = in.frontmost;
        if (in.appLauncherAppsByFocusGroup && target && app && app->bundlePath && isApplicationFile(*app->bundlePath)
            && app->bundleIdentifier != in.ownBundleIdentifier) {
            entries.append(makeEntry(Kind::section, QStringLiteral("App Launcher")));
            TrayMenuEntry add = makeEntry(Kind::addApp, addAppTitle(*app, target->name));
            add.applicationPath = *app->bundlePath;
            entries.append(add);
        }
    }
    entries.append(makeEntry(Kind::divider));
    entries.append(makeEntry(Kind::focusStrip, QStringLiteral("Focus the Strip")));
    entries.append(makeEntry(Kind::configure, QStringLiteral("Configure Tessarine...")));
    entries.append(makeEntry(Kind::divider));
    entries.append(makeEntry(Kind::quit, QStringLiteral("Quit")));
    return entries;
}

void populateTrayMenu(QMenu& menu, const QList<TrayMenuEntry>& entries, const TrayMenuActions& actions)
{
    using Kind = TrayMenuEntry::Kind;
    // One of the program's own commands: a fixed title, and an action that may be unset.
    const auto addCommand = [&menu](const QString& title, const QString& name, const std::function<void()>& fn) {
        QAction* action = menu.addAction(title);
        action->setObjectName(name);
        QObject::connect(action, &QAction::triggered, &menu, [fn] {
            if (fn)
                fn();
        });
        return action;
    };
    menu.clear();
    for (const auto& entry : entries) {
        switch (entry.kind) {
        case Kind::section: {
            // A disabled item rather than a menu section: tray hosts draw exported sections as bare
            // separators, and the title would be lost.
            QAction* title = addUserTextAction(menu, entry.title);
            title->setObjectName(QStringLiteral("section:") + entry.title);
            title->setEnabled(false);
            QFont bold = title->font();
            bold.setBold(true);
            title->setFont(bold);
            break;
        }
        case Kind::divider:
            menu.addSeparator();
            break;
        case Kind::focusGroup: {
            QAction* action = addUserTextAction(menu, entry.title);
            action->setObjectName(QStringLiteral("focusGroup:") + entry.groupId);
            action->setData(entry.groupId);
            if (entry.checked) {
                // A check mark after the name; a checkable action would also draw a box on the others.
                action->setIcon(platform::symbolIcon(QStringLiteral("checkmark")));
                action->setIconVisibleInMenu(true);
                action->setProperty("activeGroup", true);
            }
            const QString groupId = entry.groupId;
            QObject::connect(action, &QAction::triggered, &menu, [groupId, fn = actions.activateFocusGroup] {
                if (fn)
                    fn(groupId);
            });
            break;
        }
        case Kind::addApp: {
            QAction* action = addUserTextAction(menu, entry.title);
            action->setObjectName(QStringLiteral("addApp"));
            const QString path = entry.applicationPath;
            QObject::connect(action, &QAction::triggered, &menu, [path, fn = actions.addApp] {
                if (fn)
                    fn(path);
            });
            break;
        }
        case Kind::focusStrip: {
            QAction* action = addCommand(entry.title, QStringLiteral("focusStripAction"), actions.focusStrip);
            // Shown beside the title so the menu teaches the key; the grab, not the menu, answers it.
            action->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Space));
            action->setShortcutContext(Qt::WidgetShortcut);
            break;
        }
        case Kind::configure:
            addCommand(entry.title, QStringLiteral("configureAction"), actions.openSettings);
            break;
        case Kind::quit:
            addCommand(entry.title, QStringLiteral("quitAction"), actions.quit);
            break;
        }
    }
}

} // namespace tessarine::app
