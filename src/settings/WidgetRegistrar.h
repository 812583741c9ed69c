#pragma once

#include "settings/WidgetCatalogue.h"

#include <QHash>
#include <QString>
#include <QtGlobal>

#include <functional>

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
    // The countdown timer takes a new default length (minutes) while it is idle.
    std::function<void(qint64 minutes)> timerApplyDefaultDuration;
    // The video remote: is a browser video playing, duck or restore music, probe the tab once.
    std::function<bool()> videoIsPlaying;
    std::function<void(bool isPlaying)> videoUpdateMusicDucking;
    std::function<void()> videoRefresh;
    // Whether the video remote knows a page title (the preview pads the video item by it).
    std::function<bool()> videoHasPageTitle;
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
    // The hooks this folder serves; a folder sets only its own.
    WidgetHooks& hooks() { return m_hooks; }

    const QHash<QString, WidgetViewMakers>& views() const { return m_views; }
    const QHash<QString, WidgetPageMaker>& settingsPages() const { return m_settingsPages; }
    const QHash<QString, WidgetPageMaker>& dashboards() const { return m_dashboards; }
    const WidgetHooks& hooks() const { return m_hooks; }

    // Whether a widget id has a Settings / Dashboard switch in the configure window.
    static bool hasDashboard(const QString& widgetId);

private:
    QHash<QString, WidgetViewMakers> m_views;
    QHash<QString, WidgetPageMaker> m_settingsPages;
    QHash<QString, WidgetPageMaker> m_dashboards;
    WidgetHooks m_hooks;
};

} // namespace tessarine::settings
