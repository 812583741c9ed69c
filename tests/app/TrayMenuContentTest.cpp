#include "app/TrayMenuContent.h"
#include "app/StatusItem.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/notifications/NotificationCenter.h"
#include "platform/clock/Clock.h"
#include "platform/secrets/SecretStore.h"
#include "platform/workspace/DesktopEntry.h"
#include "platform/workspace/RunningApplications.h"
#include "settings/FocusGroupManager.h"
#include "settings/WidgetSettingsStore.h"
#include "support/FakeWorkspace.h"
#include "widgets/launcher/AppLauncherManager.h"
#include "widgets/launcher/LauncherWidgetModule.h"
#include "support/TempHome.h"
#include "support/WaitUntil.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QIcon>
#include <QMenu>
#include <QScreen>
#include <QStyle>
#include <QtTest/QTest>

#include <gtest/gtest.h>

using namespace tessarine;
using app::TrayMenuEntry;
using Kind = app::TrayMenuEntry::Kind;

namespace {

QList<settings::FocusGroup> threeGroups()
{
    return {{"fg-a", "Work", {}}, {"fg-b", "Play & Rest", {}}, {"fg-c", "Deep", {}}};
}

app::FrontmostApplication filesApp()
{
    return {QStringLiteral("Files"), QStringLiteral("org.gnome.Nautilus"),
            QStringLiteral("/usr/share/applications/org.gnome.Nautilus.desktop")};
}

app::TrayMenuInputs inputs()
{
    app::TrayMenuInputs in;
    in.useFocusGroups = true;
    in.appLauncherAppsByFocusGroup = true;
    in.focusGroups = threeGroups();
    in.activeFocusGroupId = QStringLiteral("fg-b");
    in.frontmost = filesApp();
    in.ownBundleIdentifier = QStringLiteral("vantorel.Tessarine");
    return in;
}

QList<Kind> kinds(const QList<TrayMenuEntry>& entries)
{
    QList<Kind> result;
    for (const auto& e : entries)
        result.append(e.kind);
    return result;
}

const QList<Kind> kTail = {Kind::divider, Kind::focusStrip, Kind::configure, Kind::divider, Kind::quit};

TEST(TrayMenuContent, FullMenuListsGroupsInOrderWithOneCheckAndTheAddItem)
{
    const auto entries = app::trayMenuEntries(inputs());
    ASSERT_EQ(kinds(entries), (QList<Kind>{Kind::section, Kind::focusGroup, Kind::focusGroup, Kind::focusGroup,
                                           Kind::section, Kind::addApp}
                               + kTail));
    EXPECT_EQ(entries[0].title, "Focus Group");
    EXPECT_EQ(entries[1].title, "Work");
    EXPECT_EQ(entries[2].title, "Play & Rest");
    EXPECT_EQ(entries[3].title, "Deep");
    EXPECT_FALSE(entries[1].checked);
    EXPECT_TRUE(entries[2].checked);
    EXPECT_FALSE(entries[3].checked);
    EXPECT_EQ(entries[4].title, "App Launcher");
    EXPECT_EQ(entries[5].title, "Add \"Files\" to Play & Rest");
    EXPECT_EQ(entries[5].applicationPath, "/usr/share/applications/org.gnome.Nautilus.desktop");
    EXPECT_EQ(entries[6 + 1].title, "Focus the Strip");
    EXPECT_EQ(entries[6 + 2].title, "Configure Tessarine...");
    EXPECT_EQ(entries.last().title, "Quit");
}

TEST(TrayMenuContent, SectionsAppearOnlyWhenTheirConditionsHold)
{
    struct Case {
        const char* name;
        std::function<void(app::TrayMenuInputs&)> change;
        bool focusSection;
        bool addSection;
    } cases[] = {
        {"focus groups off", [](auto& in) { in.useFocusGroups = false; }, false, false},
        {"per-group apps off", [](auto& in) { in.appLauncherAppsByFocusGroup = false; }, true, false},
        {"active id names no group", [](auto& in) { in.activeFocusGroupId = "fg-gone"; }, true, false},
        {"no frontmost application", [](auto& in) { in.frontmost.reset(); }, true, false},
        {"frontmost has no entry file", [](auto& in) { in.frontmost->bundlePath.reset(); }, true, false},
        {"entry file of another kind", [](auto& in) { in.frontmost->bundlePath = "/usr/bin/htop"; }, true, false},
        {"extension in capitals", [](auto& in) { in.frontmost->bundlePath = "/x/Files.DESKTOP"; }, true, false},
        {"this program is frontmost", [](auto& in) { in.frontmost->bundleIdentifier = "vantorel.Tessarine"; }, true,
         false},
        {"both identifiers absent",
         [](auto& in) {
             in.frontmost->bundleIdentifier.reset();
             in.ownBundleIdentifier.reset();
         },
         true, false},
        {"only the frontmost identifier absent", [](auto& in) { in.frontmost->bundleIdentifier.reset(); }, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto in = inputs();
        c.change(in);
        const auto entries = app::trayMenuEntries(in);
        const auto k = kinds(entries);
        EXPECT_EQ(k.contains(Kind::focusGroup), c.focusSection);
        EXPECT_EQ(k.contains(Kind::addApp), c.addSection);
        EXPECT_EQ(k.mid(k.size() - kTail.size()), kTail);
        if (!c.focusSection) {
            EXPECT_EQ(k, kTail);
        }
        if (QString(c.name) == "active id names no group") {
            for (const auto& e : entries)
                EXPECT_FALSE(e.checked);
        }
    }
}

TEST(TrayMenuContent, AddTitleFallsBackToTheEntryFileName)
{
    app::FrontmostApplication app = filesApp();
    app.localizedName.clear();
    EXPECT_EQ(app::addAppTitle(app, "Work"), "Add \"org.gnome.Nautilus\" to Work");
}

// The tray menu over a real focus-group manager: choosing a group makes it active, and the check mark
// follows on the next render; the add item hands over the entry captured when the menu was drawn.
TEST(TrayMenuContent, TrayMenuActionsReachTheirServices)
{
    auto defaults = platform::UserDefaults::inMemory();
    platform::NotificationCenter center;
    settings::FocusGroupManager groups(*defaults, center);
    groups.setFocusGroups(threeGroups());
    groups.activate("fg-a");

    QStringList added;
    int settingsOpened = 0;
    int stripFocused = 0;
    int quits = 0;
    app::TrayMenuActions actions;
    actions.activateFocusGroup = [&](const QString& id) { groups.activate(id); };
    actions.addApp = [&](const QString& path) { added << path << groups.activeFocusGroupId(); };
    actions.openSettings = [&] { ++settingsOpened; };
    actions.focusStrip = [&] { ++stripFocused; };
    actions.quit = [&] { ++quits; };
    app::StatusItem item(
        [&] {
            auto in = inputs();
            in.focusGroups = groups.focusGroups();
            in.activeFocusGroupId = groups.activeFocusGroupId();
            return in;
        },
        actions);

    QMenu* menu = item.menu();
    auto action = [&](const QString& name) { return menu->findChild<QAction*>(name); };
    ASSERT_NE(action("focusGroup:fg-b"), nullptr);
    // The section title is an item of its own, which tray hosts show, and choosing it does nothing.
    ASSERT_NE(action("section:Focus Group"), nullptr);
    EXPECT_FALSE(action("section:Focus Group")->isEnabled());
    // A name with "&" is shown as it is, not as a keyboard accelerator.
    EXPECT_EQ(action("focusGroup:fg-b")->text(), "Play && Rest");
    EXPECT_TRUE(action("focusGroup:fg-a")->property("activeGroup").toBool());

    action("focusGroup:fg-b")->trigger();
    EXPECT_TRUE(tessarine::testing::waitUntil([&] { return groups.activeFocusGroupId() == "fg-b"; }));
    emit menu->aboutToShow();
    EXPECT_FALSE(action("focusGroup:fg-a")->property("activeGroup").toBool());
    EXPECT_TRUE(action("focusGroup:fg-b")->property("activeGroup").toBool());

    action("addApp")->trigger();
    action("focusStripAction")->trigger();
    action("configureAction")->trigger();
    action("quitAction")->trigger();
    EXPECT_TRUE(tessarine::testing::waitUntil([&] { return quits == 1; }));
    EXPECT_EQ(added, QStringList({"/usr/share/applications/org.gnome.Nautilus.desktop", "fg-b"}));
    EXPECT_EQ(stripFocused, 1);
    // The item names the key that does the same.
    EXPECT_EQ(action("focusStripAction")->shortcut(), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Space));
    EXPECT_EQ(settingsOpened, 1);
    EXPECT_EQ(quits, 1);

    // A left click on the tray icon opens the menu, as Linux trays expect; the right click's menu
    // is shown by the tray itself, and a double click opens nothing of ours.
    for (auto reason : {QSystemTrayIcon::Context, QSystemTrayIcon::DoubleClick, QSystemTrayIcon::MiddleClick}) {
        item.activate(reason);
        EXPECT_FALSE(menu->isVisible()) << int(reason);
    }
    item.activate(QSystemTrayIcon::Trigger);
    EXPECT_TRUE(tessarine::testing::waitUntil([&] { return menu->isVisible(); }));
    EXPECT_NE(action("configureAction"), nullptr);
    menu->close();
}

// A group named at length (a pasted sentence) would make the tray menu as wide as the screen: its item
// is cut short in the middle and keeps the whole name in its tooltip; short names stay as they are.
TEST(TrayMenuContent, ALongGroupNameIsCutShortAndTheMenuStaysNarrow)
{
    const QString longName =
        QStringLiteral("Quarterly planning & review ") + QString(200, u'x') + QStringLiteral(" end");
    auto in = inputs();
    in.focusGroups[1].name = longName;
    QMenu menu;
    app::populateTrayMenu(menu, app::trayMenuEntries(in), {});
    QAction* longGroup = menu.findChild<QAction*>("focusGroup:fg-b");
    ASSERT_NE(longGroup, nullptr);
    const QString shown = longGroup->text();
    EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
    EXPECT_TRUE(shown.startsWith("Quarterly planning &&")) << "the start, with its & shown as it is";
    EXPECT_TRUE(shown.endsWith(" end"));
    EXPECT_LE(QFontMetrics(menu.font()).horizontalAdvance(QString(shown).replace("&&", "&")), app::kTrayMenuTextWidth);
    EXPECT_EQ(longGroup->toolTip(), longName);
    EXPECT_LT(menu.sizeHint().width(), app::kTrayMenuTextWidth + 200);
    QAction* addItem = menu.findChild<QAction*>("addApp");
    ASSERT_NE(addItem, nullptr);
    EXPECT_TRUE(addItem->text().contains(QChar(0x2026))) << "the add item names the group too";
    EXPECT_EQ(menu.findChild<QAction*>("focusGroup:fg-a")->text(), "Work");
}

// Thousands of focus groups would open the tray menu in columns across the whole screen: past a
// screenful they go into a submenu that scrolls, the active group stays in sight above it, and a group
// picked there is activated as before. A menu that fits keeps its groups inline.
TEST(TrayMenuContent, GroupsPastAScreenfulGoIntoASubmenuThatScrolls)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    struct Case {
        int groups;
        bool inSubmenu;
    };
    for (const Case& c : {Case{3, false}, Case{12, false}, Case{3000, true}}) {
        SCOPED_TRACE(c.groups);
        auto in = inputs();
        in.focusGroups.clear();
        for (int i = 0; i < c.groups; ++i)
            in.focusGroups.append({QStringLiteral("fg-%1").arg(i), QStringLiteral("Group %1").arg(i), {}});
        in.activeFocusGroupId = QStringLiteral("fg-%1").arg(c.groups - 2);
        QString activated;
        app::TrayMenuActions actions;
        actions.activateFocusGroup = [&](const QString& id) { activated = id; };
        QMenu menu;
        app::populateTrayMenu(menu, app::trayMenuEntries(in), actions);
        // Filled again, as when the menu opens a second time: one submenu, not two.
        app::populateTrayMenu(menu, app::trayMenuEntries(in), actions);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const auto submenus = menu.findChildren<QMenu*>(QStringLiteral("focusGroupsMenu"));
        QAction* last = menu.findChild<QAction*>(QStringLiteral("focusGroup:fg-%1").arg(c.groups - 1));
        ASSERT_NE(last, nullptr);
        if (!c.inSubmenu) {
            EXPECT_TRUE(submenus.isEmpty());
            EXPECT_TRUE(menu.actions().contains(last));
            continue;
        }
        ASSERT_EQ(submenus.size(), 1);
        QMenu* groups = submenus.first();
        EXPECT_EQ(groups->actions().size(), c.groups);
        EXPECT_TRUE(groups->actions().contains(last));
        EXPECT_TRUE(groups->style()->styleHint(QStyle::SH_Menu_Scrollable, nullptr, groups));
        EXPECT_EQ(groups->menuAction()->text(), QStringLiteral("All Focus Groups (3000)"));
        // The menu itself: its section, the active group, the submenu and the commands, within the screen.
        EXPECT_LT(menu.actions().size(), 15);
        QAction* active = menu.findChild<QAction*>(QStringLiteral("activeFocusGroup"));
        ASSERT_NE(active, nullptr);
        EXPECT_TRUE(menu.actions().contains(active));
        EXPECT_EQ(active->text(), QStringLiteral("Group 2998"));
        EXPECT_LE(menu.sizeHint().height(), screen.height());
        // Shown, the submenu stays one column as narrow as a menu is, as tall as the screen at most.
        groups->popup(screen.topLeft());
        ASSERT_TRUE(tessarine::testing::waitUntil([&] { return groups->isVisible(); }));
        EXPECT_LE(groups->height(), screen.height());
        EXPECT_LT(groups->width(), app::kTrayMenuTextWidth + 200);
        groups->close();
        last->trigger();
        EXPECT_EQ(activated, QStringLiteral("fg-2999"));
    }
}

TEST(TrayMenuContent, FrontmostApplicationComesFromTheMatchedEntryOrTheWindowClass)
{
    platform::RunningApplication files;
    files.pid = 300;
    files.wmClass = "org.gnome.Nautilus";
    files.entry = platform::DesktopEntry{};
    files.entry->id = "org.gnome.Nautilus";
    files.entry->filePath = "/usr/share/applications/org.gnome.Nautilus.desktop";
    files.entry->name = "Files";
    EXPECT_EQ(app::frontmostApplicationFrom(files, 42, "vantorel.Tessarine"), filesApp());

    platform::RunningApplication unmatched;
    unmatched.pid = 301;
    unmatched.wmClass = "xterm";
    const auto xterm = app::frontmostApplicationFrom(unmatched, 42, "vantorel.Tessarine");
    EXPECT_EQ(xterm.localizedName, "xterm");
    EXPECT_FALSE(xterm.bundleIdentifier);
    EXPECT_FALSE(xterm.bundlePath);

    // This program's own window (its configure window, say) answers with its own id, so the menu
    // never offers to add this program.
    unmatched.pid = 42;
    EXPECT_EQ(app::frontmostApplicationFrom(unmatched, 42, "vantorel.Tessarine").bundleIdentifier,
              "vantorel.Tessarine");
}

// The add item puts the entry captured when the menu was drawn into the launcher's list of the group
// active at the click.
TEST(TrayMenuContent, AddItemFillsTheActiveGroupsLauncherList)
{
    tessarine::testing::TempHome home;
    const QString entry = home.file("apps/org.gnome.Nautilus.desktop");
    QFile file(entry);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[Desktop Entry]\nType=Application\nName=Files\nExec=nautilus\n");
    file.close();

    auto defaults = platform::UserDefaults::inMemory();
    platform::NotificationCenter center;
    platform::InMemorySecretStore secrets;
    platform::FakeClock clock;
    settings::WidgetSettingsStore store(*defaults, center, secrets);
    settings::FocusGroupManager groups(*defaults, center);
    groups.setFocusGroups(threeGroups());
    groups.activate("fg-a");
    tessarine::testing::FakeWorkspace workspace;
    widgets::launcher::AppLauncherManager launcher(*defaults, store, groups, workspace, clock, home.file("icons"));

    app::TrayMenuActions actions;
    actions.addApp = [&](const QString& path) { widgets::launcher::addToAppLauncher(launcher, groups, path); };
    auto in = inputs();
    in.frontmost->bundlePath = entry;
    QMenu menu;
    app::populateTrayMenu(menu, app::trayMenuEntries(in), actions);
    groups.activate("fg-c");
    menu.findChild<QAction*>("addApp")->trigger();
    EXPECT_TRUE(tessarine::testing::waitUntil([&] { return !launcher.appsByGroupId().value("fg-c").isEmpty(); }));
    ASSERT_EQ(launcher.appsByGroupId().value("fg-c").size(), 1);
    EXPECT_EQ(launcher.appsByGroupId().value("fg-c").first().path, entry);
    EXPECT_TRUE(launcher.apps().isEmpty());
}

} // namespace

namespace {

// The entry the desktop's application menu starts the program from, and the icon it names. Its file
// name is the id the program declares, which is how desktops tie the program's windows to it.
TEST(DesktopEntryFile, StartsTheProgramWithItsIcon)
{
    const QString folder = QStringLiteral(TESSARINE_APP_SOURCE_DIR);
    const QString id = QStringLiteral("vantorel.Tessarine");
    const auto entry =
        platform::readDesktopEntry(folder + QStringLiteral("/") + id + QStringLiteral(".desktop"), {folder}, {});
    ASSERT_TRUE(entry);
    EXPECT_TRUE(entry->isApplication());
    EXPECT_EQ(entry->name, "Tessarine");
    EXPECT_EQ(entry->exec, "tessarine");
    EXPECT_FALSE(entry->noDisplay || entry->hidden || entry->terminal);
    EXPECT_EQ(entry->icon, id);
    const QIcon icon(folder + QStringLiteral("/") + entry->icon + QStringLiteral(".svg"));
    EXPECT_FALSE(icon.pixmap(48).isNull()) << "the icon does not draw";
}

} // namespace
