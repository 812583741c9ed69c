#include "app/TrayMenuContent.h"

#include "platform/symbols/SymbolRenderings.h"
#include "platform/words/PlainText.h"
#include "platform/workspace/RunningApplications.h"
#include "settings/FocusGroupManager.h"

#include <QAction>
#include <QCoreApplication>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeySequence>
#include <QMenu>
#include <QPointer>
#include <QProxyStyle>
#include <QScreen>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOptionMenuItem>

#include <algorithm>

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

// An item made of the user's text: a long name is cut short in the middle, so the menu stays as wide as
// a menu is (a tray menu the width of the screen cannot be read); the whole of it is in the tooltip.
QAction* addUserTextAction(QMenu& menu, const QString& title)
{
    const QString shown = QFontMetrics(menu.font()).elidedText(title, Qt::ElideMiddle, kTrayMenuTextWidth);
    QAction* action = menu.addAction(platform::plainMenuText(shown));
    if (shown != title) {
        action->setToolTip(platform::plainToolTip(title));
        action->setProperty("fullTitle", title);
    }
    return action;
}

// The menu's style, with menus that scroll past the screen's height instead of opening columns
// beside each other: one style for every such menu, since a widget does not own the style it is given.
class ScrollingMenuStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        if (hint == SH_Menu_Scrollable)
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

QStyle* scrollingMenuStyle(const QStyle* base)
{
    static QPointer<QStyle> style;
    if (!style) {
        // The application's style may itself be a proxy, which carries no name of its own.
        while (const auto* proxy = qobject_cast<const QProxyStyle*>(base))
            base = proxy->baseStyle();
        style = new ScrollingMenuStyle(QStyleFactory::create(base->name()));
        style->setParent(QCoreApplication::instance());
    }
    return style;
}

// How many items the menu shows in one column on its screen, at the height of its tallest kind of
// item (a group's has a check mark).
int itemsInAScreenful(const QMenu& menu)
{
    const QScreen* screen = menu.screen() ? menu.screen() : QGuiApplication::primaryScreen();
    const int available = screen ? screen->availableGeometry().height() : 600;
    const QFontMetrics metrics(menu.font());
    QStyleOptionMenuItem option;
    option.initFrom(&menu);
    option.menuItemType = QStyleOptionMenuItem::Normal;
    option.text = QStringLiteral("Xg");
    option.font = menu.font();
    option.maxIconWidth = menu.style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, &menu);
    const QSize item = menu.style()->sizeFromContents(QStyle::CT_MenuItem, &option, QSize(0, metrics.height()), &menu);
    const int row = std::max({item.height(), metrics.height(), option.maxIconWidth, 1});
    const int frame = 2
                      * (menu.style()->pixelMetric(QStyle::PM_MenuPanelWidth, nullptr, &menu)
                         + menu.style()->pixelMetric(QStyle::PM_MenuVMargin, nullptr, &menu));
    return std::max(1, (available - frame) / row);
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
    // The groups' submenu of the last time goes with the actions.
    for (QMenu* old : menu.findChildren<QMenu*>(QStringLiteral("focusGroupsMenu"), Qt::FindDirectChildrenOnly)) {
        old->setObjectName(QString());
        old->deleteLater();
    }
    menu.clear();
    // Groups past a screenful would open the menu in columns across the screen: they go into a
    // submenu of their own that scrolls, and the active one stays in sight above it.
    const auto groupCount = std::count_if(entries.cbegin(), entries.cend(),
                                          [](const TrayMenuEntry& e) { return e.kind == Kind::focusGroup; });
    const bool groupsInSubmenu = groupCount > 0 && entries.size() > itemsInAScreenful(menu);
    QMenu* groupMenu = nullptr;
    const auto addGroup = [&actions](QMenu& into, const TrayMenuEntry& entry, const QString& name) {
        QAction* action = addUserTextAction(into, entry.title);
        action->setObjectName(name);
        action->setData(entry.groupId);
        if (entry.checked) {
            // A check mark after the name; a checkable action would also draw a box on the others.
            platform::setSymbolIcon(action, QStringLiteral("checkmark"),
                                    into.style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, &into),
                                    into.palette().color(QPalette::Text), into.devicePixelRatioF());
            action->setIconVisibleInMenu(true);
            action->setProperty("activeGroup", true);
        }
        QObject::connect(action, &QAction::triggered, &into,
                         [groupId = entry.groupId, fn = actions.activateFocusGroup] {
                             if (fn)
                                 fn(groupId);
                         });
    };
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
        case Kind::focusGroup:
            if (groupsInSubmenu && !groupMenu) {
                for (const auto& group : entries) {
                    if (group.kind == Kind::focusGroup && group.checked)
                        addGroup(menu, group, QStringLiteral("activeFocusGroup"));
                }
                groupMenu = menu.addMenu(QStringLiteral("All Focus Groups (%1)").arg(groupCount));
                groupMenu->setObjectName(QStringLiteral("focusGroupsMenu"));
                groupMenu->setStyle(scrollingMenuStyle(menu.style()));
            }
            addGroup(groupMenu ? *groupMenu : menu, entry, QStringLiteral("focusGroup:") + entry.groupId);
            break;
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
