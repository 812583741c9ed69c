#pragma once

#include "settings/PaletteRows.h"
#include "settings/WidgetCatalogue.h"

#include <QHash>
#include <QString>
#include <QtGlobal>

#include <QList>
#include <QUrl>

#include <functional>
#include <optional>

class QWidget;

namespace tessarine::platform {
class Clock;
class HttpClient;
class NotificationCenter;
class UserDefaults;
} // namespace tessarine::platform

namespace tessarine::settings {

class FocusGroupManager;
class WidgetSettingsManager;
class WidgetSettingsStore;

// Calls into widget subsystems that the configure window's own pages make. Each is optional: a
// subsystem that is not built yet leaves its hook empty and the page only edits the store.
struct WidgetHooks {
    // Whether the video remote knows a page title (the preview pads the video item by it).
    std::function<bool()> videoHasPageTitle;

    // The palette's general operations the quick controls serve.
    std::function<void()> toggleDarkMode;
    std::function<void()> togglePreventSleep;
    std::function<void()> toggleMicrophoneMute;
    // The quick folders (documents, downloads, desktop, screenshots) the file search indexes, and the
    // bookmarked location of one of them for the file opener (by its raw folder value).
    std::function<QList<QUrl>()> quickFolderRoots;
    std::function<std::optional<QUrl>(int folder)> bookmarkedQuickFolder;
    // Adds an application to the launcher (the tray menu's "App Launcher" section).
    std::function<void(const QString& applicationPath)> addToAppLauncher;
    // Starts following the chosen repository (the program does so from launch when one is chosen).
    std::function<void()> createGitManager;

    // Takes every hook `other` sets, keeping the ones it leaves empty.
    void mergeFrom(const WidgetHooks& other);
};

// What widget modules may ask of the program above them; the program sets these at start.
struct ProgramActions {
    std::function<void()> dismissPalette;
    std::function<void()> rebuildDesktopClutter;
    // Opens a folder or link the user picked with its granted access, and a file with access to the
    // folder it lives in.
    std::function<void(const QUrl& url)> openURLWithFolderAccess;
    std::function<void(const QUrl& url)> openFileWithFolderAccess;
    // Puts a text on the clipboard.
    std::function<void(const QString& text)> copyText;
    // Whether the palette is open, the window that had the focus before it, and running work once it
    // has gone (keys then reach the user's window).
    std::function<bool()> paletteIsOpen;
    std::function<quint32()> windowBeforePalette;
    std::function<void(std::function<void()> work)> runAfterPaletteCloses;
};
ProgramActions& programActions();

// A widget kind's palette rows, and what tells an open palette to build them again.
struct PaletteRowsEntry {
    CommandProvider provider;
    CommandRowsWatch watch;
};

// The program's shared instances a widget folder works with. They are handed to the folder's one
// registration function and to its pages, so a folder reaches for no `shared()` of the kit and its tests
// register it on isolated instances. The configure window hands its own to the pages it builds.
struct WidgetServices {
    platform::UserDefaults& defaults;
    platform::NotificationCenter& notifications;
    platform::Clock& clock;
    platform::HttpClient& http;
    WidgetSettingsStore& store;
    WidgetSettingsManager& widgetSettings;
    FocusGroupManager& focusGroups;

    // The running program's instances.
    static WidgetServices program();
};
using WidgetPageServices = WidgetServices;

// Builds a widget's settings page or statistics dashboard, parented to `parent`. The page may keep
// `services` (a copy: the references in it outlive every page).
using WidgetPageMaker = std::function<QWidget*(WidgetPageServices services, QWidget* parent)>;

// What the widget folders hand the program at start. The program passes one registrar through every
// folder's `registerXxxWidgets(WidgetRegistrar&)`, then puts the views in the catalogue and gives the
// pages and hooks to the configure window. Nothing here is global, so a folder's test can run its
// registration and build what it registered.
class WidgetRegistrar {
public:
    // The kind's real views in place of the catalogue's stand-ins. False for an id not in the catalogue.
    bool addViews(const QString& widgetId, WidgetViewMakers makers);
    // The kind's page in the configure window. False for an unknown id or an empty maker.
    bool addSettingsPage(const QString& widgetId, WidgetPageMaker maker);
    // The Dashboard tab of "pomodoro", "habits" or "mood". False for any other id or an empty maker.
    bool addDashboard(const QString& widgetId, WidgetPageMaker maker);
    // The kind's rows in the palette (typed after the kind's name, or shown among all rows).
    bool addPaletteRows(const QString& widgetId, CommandProvider provider, CommandRowsWatch watch = {});
    // The hooks this folder serves; a folder sets only its own.
    WidgetHooks& hooks() { return m_hooks; }

    const QHash<QString, WidgetViewMakers>& views() const { return m_views; }
    const QHash<QString, WidgetPageMaker>& settingsPages() const { return m_settingsPages; }
    const QHash<QString, WidgetPageMaker>& dashboards() const { return m_dashboards; }
    const QHash<QString, PaletteRowsEntry>& paletteRows() const { return m_paletteRows; }
    const WidgetHooks& hooks() const { return m_hooks; }

    // Whether a widget id has a Settings / Dashboard switch in the configure window.
    static bool hasDashboard(const QString& widgetId);

private:
    QHash<QString, WidgetViewMakers> m_views;
    QHash<QString, WidgetPageMaker> m_settingsPages;
    QHash<QString, WidgetPageMaker> m_dashboards;
    QHash<QString, PaletteRowsEntry> m_paletteRows;
    WidgetHooks m_hooks;
};

} // namespace tessarine::settings
