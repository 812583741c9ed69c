#pragma once

#include "settings/FocusGroup.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QMenu;

namespace tessarine::platform {
struct RunningApplication;
}

namespace tessarine::settings {
class FocusGroupManager;
}

namespace tessarine::app {

// The application in front of the user when the menu opened: its desktop entry stands where an
// application bundle would.
struct FrontmostApplication {
    // The running program's own name; empty when it gives none.
    QString localizedName;
    // The desktop entry id ("org.gnome.Nautilus"); none when no entry matched.
    std::optional<QString> bundleIdentifier;
    // The desktop entry file; none when no entry matched.
    std::optional<QString> bundlePath;

    bool operator==(const FrontmostApplication&) const = default;
};

// The frontmost application as the menu names it: this program's own windows answer with its own id
// (`ownPid`, `ownId`); another program with its entry's id, file and name, or with its window class
// and no entry when none matched.
FrontmostApplication frontmostApplicationFrom(const platform::RunningApplication& running, qint64 ownPid,
                                              const QString& ownId);

// Everything the tray menu is drawn from, read when it is about to open.
struct TrayMenuInputs {
    bool useFocusGroups = false;
    bool appLauncherAppsByFocusGroup = false;
    QList<settings::FocusGroup> focusGroups;
    QString activeFocusGroupId;
    std::optional<FrontmostApplication> frontmost;
    std::optional<QString> ownBundleIdentifier;
};

struct TrayMenuEntry {
    enum class Kind { section, focusGroup, addApp, divider, focusStrip, configure, quit };
    Kind kind = Kind::divider;
    QString title;
    QString groupId;         // focusGroup
    bool checked = false;    // focusGroup
    QString applicationPath; // addApp: the entry file captured when the menu was drawn

    bool operator==(const TrayMenuEntry&) const = default;
};

// The menu from top to bottom: the "Focus Group" section while focus groups are on, the "App Launcher"
// section when the frontmost application can go into the active group's list, then a divider,
// "Focus the Strip" (the keyboard's way onto the strip, as Control-Alt-Space), "Configure Tessarine...",
// a divider and "Quit".
QList<TrayMenuEntry> trayMenuEntries(const TrayMenuInputs& inputs);

// The button title: Add "<name>" to <group>, the name falling back to the entry file's name.
QString addAppTitle(const FrontmostApplication& app, const QString& groupName);

// What the menu's items do.
struct TrayMenuActions {
    std::function<void(const QString& groupId)> activateFocusGroup;
    // The application's entry file and the active group's id read at the moment of the click.
    std::function<void(const QString& applicationPath)> addApp;
    std::function<void()> openSettings;
    std::function<void()> focusStrip;
    std::function<void()> quit;
};

// The widest a text from the user (a group's or an application's name) is shown in the menu, in pixels;
// a longer one is cut short in the middle and shown whole in its tooltip.
inline constexpr int kTrayMenuTextWidth = 360;

// Fills `menu` with the entries (replacing what it held). Texts from the user are shown as they are,
// up to kTrayMenuTextWidth. When the menu would be taller than its screen, the focus groups go into a
// submenu that scrolls ("All Focus Groups (N)"), with the active group above it.
void populateTrayMenu(QMenu& menu, const QList<TrayMenuEntry>& entries, const TrayMenuActions& actions);

} // namespace tessarine::app
