/*
 * Gathers what the strip reads from the settings, focus groups, palette overrides, media state and
 * notices, and turns their separate change signals into the one changed() signal. The constructor
 * makes the connections; the getters then read the sources afresh on each call, so nothing here
 * can go stale. The sources are held by reference and must outlive this object. Media is the
 * exception: its state can appear later, so it is looked up at each use, and working out the
 * strip's contents may ask for its module to load.
 */
#include "app/SharedStripDataSource.h"

#include "feed/AppNoticesController.h"
#include "feed/AppStatusManager.h"
#include "palette/QuickCommandsTempOverridesStore.h"
#include "platform/notifications/NotificationCenter.h"
#include "platform/x11/AppearanceSource.h"
#include "platform/x11/WindowSystem.h"
#include "settings/FocusGroupManager.h"
#include "settings/WidgetCatalogue.h"
#include "settings/WidgetModule.h"
#include "settings/WidgetSettingsManager.h"
#include "settings/WidgetSettingsStore.h"
#include "strip/StripContents.h"
#include "strip/StripKeyboardFocus.h"
#include "strip/StripMediaState.h"
#include "strip/StripPanelController.h"
#include "strip/TessarineNotificationManager.h"
#include "strip/WindowSystemStripEnvironment.h"

#include <QMetaMethod>
#include <QMetaProperty>

namespace tessarine::app {

namespace {

strip::StripSeparatorStyle toStrip(settings::SeparatorStyle style)
{
    switch (style) {
    case settings::SeparatorStyle::line:
        return strip::StripSeparatorStyle::line;
    case settings::SeparatorStyle::bullet:
        return strip::StripSeparatorStyle::bullet;
    case settings::SeparatorStyle::space:
        return strip::StripSeparatorStyle::space;
    }
    // Reached only by a value outside the enumerators. The switch has no default, so a compiler
    // that checks enum switches can point out a newly added style.
    return strip::StripSeparatorStyle::line;
}

} // namespace

SharedStripDataSource::SharedStripDataSource(Sources sources, QObject* parent)
    : strip::StripDataSource(parent), m_sources(sources)
{
    watch(&m_sources.store);
    watch(&m_sources.widgetSettings);
    watch(&m_sources.focusGroups);
    // The media state may not exist yet when this object is made, so this runs again whenever one
    // is announced. The unique connection keeps a repeated announcement of the same state from
    // doubling changed(). It also emits changed() itself, since the arrival alone can alter what
    // the strip shows.
    const auto followMedia = [this] {
        if (strip::StripMediaState* media = strip::StripMediaState::program())
            connect(media, &strip::StripMediaState::changed, this, &strip::StripDataSource::changed,
                    Qt::UniqueConnection);
        emit changed();
    };
    connect(strip::StripMediaState::announcer(), &strip::StripMediaState::programSet, this, followMedia);
    // A state set before this point was announced before the connection above existed, so it is
    // picked up by hand.
    if (strip::StripMediaState::program())
        followMedia();
    watch(&m_sources.appNotices);
    watch(&m_sources.appStatus);
    watch(&m_sources.notificationManager);
    connect(&m_sources.overrides, &palette::QuickCommandsTempOverridesStore::overridesChanged, this,
            &strip::StripDataSource::changed);
}

SharedStripDataSource& SharedStripDataSource::shared()
{
    // Allocated once and never deleted, so no destructor runs at exit against other shared objects
    // that may already be gone.
    static auto* instance = new SharedStripDataSource(Sources{
        settings::WidgetSettingsStore::shared(),
        settings::WidgetSettingsManager::shared(),
        settings::FocusGroupManager::shared(),
        palette::QuickCommandsTempOverridesStore::shared(),
        feed::AppNoticesController::shared(),
        feed::AppStatusManager::shared(),
        strip::TessarineNotificationManager::shared(),
    });
    return *instance;
}

strip::StripPanelController& sharedStripPanelController()
{
    // The environment has to be built before the controller that is handed it. Both stay for the
    // life of the process.
    static auto* environment =
        new strip::WindowSystemStripEnvironment(platform::WindowSystem::shared(), platform::AppearanceSource::shared());
    static auto* instance = new strip::StripPanelController(SharedStripDataSource::shared(), *environment,
                                                            platform::NotificationCenter::shared());
    return *instance;
}

strip::StripKeyboardFocus& sharedStripKeyboardFocus()
{
    static auto* instance =
        new strip::StripKeyboardFocus(sharedStripPanelController(), &platform::WindowSystem::shared());
    return *instance;
}

void SharedStripDataSource::watch(QObject* object)
{
    // Every observable property the strip might read: connect its change signal, whatever it is named.
    const QMetaObject* meta = object->metaObject();
    const QMetaMethod changedSignal = QMetaMethod::fromSignal(&strip::StripDataSource::changed);
    // Starting at propertyOffset() leaves out inherited properties, so only those declared by the
    // object's own class are followed. A property without a notify signal is skipped, and a change
    // to it alone does not refresh the strip. Several properties may share a signal: with three on
    // one signal, the unique connection is made once, so one change emits changed() once and not
    // three times.
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        if (property.hasNotifySignal())
            connect(object, property.notifySignal(), this, changedSignal, Qt::UniqueConnection);
    }
}

strip::StripSettings SharedStripDataSource::settings() const
{
    const settings::WidgetSettingsStore& store = m_sources.store;
    strip::StripSettings s;
    s.menuBarScale = store.tessarineMenuBarScale();
    s.barPosition = store.tessarineBarPosition();
    s.dockMode = store.tessarineDockMode();
    s.notchBackground = store.tessarineNotchBackground();
    s.dockPadding = store.tessarineDockPadding();
    s.offsetX = store.tessarineOffsetX();
    s.offsetY = store.tessarineOffsetY();
    s.autoHide = store.tessarineAutoHide();
    s.showBackground = store.tessarineShowBackground();
    s.backgroundUseSystem = store.tessarineBackgroundUseSystem();
    s.backgroundPerWidget = store.tessarineBackgroundPerWidget();
    s.backgroundCornerRadius = store.tessarineBackgroundCornerRadius();
    s.backgroundColor = store.tessarineBackgroundColor();
    s.widgetMagnifyOnHover = store.tessarineWidgetMagnifyOnHover();
    s.videoAutohide = store.videoAutohide();
    s.musicAutohide = store.musicAutohide();
    // Separators and spacing come from the widget settings manager, not the store. The strip has
    // its own separator enum, hence the conversion.
    s.separatorsEnabled = m_sources.widgetSettings.separatorsEnabled();
    s.separatorStyle = toStrip(m_sources.widgetSettings.separatorStyle());
    s.widgetSpacing = m_sources.widgetSettings.widgetSpacing();
    return s;
}

strip::StripContentsInputs SharedStripDataSource::contentsInputs() const
{
    strip::StripContentsInputs in;
    in.useFocusGroups = m_sources.store.useFocusGroups();
    for (const settings::FocusGroup& group : m_sources.focusGroups.focusGroups())
        in.focusGroups.append({group.id, group.widgetIds});
    in.activeFocusGroupId = m_sources.focusGroups.activeFocusGroupId();
    in.tempAddedByGroup = m_sources.overrides.tempAddedByGroup();
    in.tempRemovedByGroup = m_sources.overrides.tempRemovedByGroup();
    in.videoAutohide = m_sources.store.videoAutohide();
    in.musicAutohide = m_sources.store.musicAutohide();
    // This must follow the group and override fields above, because mediaState() works out the
    // shown widgets from them. With no media state, the video and music fields keep their
    // defaults.
    if (strip::StripMediaState* media = mediaState(in)) {
        in.videoPageTitle = media->videoPageTitle();
        in.videoPlaying = media->videoPlaying();
        in.musicHasContent = media->musicHasContent();
    }
    // The answer draws on both feed objects, so a change in either must reach changed(); the
    // constructor watches both.
    in.shouldShowFeedNotice = m_sources.appNotices.shouldShowFeedNotice(m_sources.appStatus);
    return in;
}

int SharedStripDataSource::upNextTrackCount() const
{
    const strip::StripMediaState* media = strip::StripMediaState::program();
    // Zero stands both for an empty queue and for no media state. Unlike contentsInputs(), asking
    // for the count does not load the module.
    return media ? media->upNextTrackCount() : 0;
}

strip::StripMediaState* SharedStripDataSource::mediaState(const strip::StripContentsInputs& in) const
{
    if (strip::StripMediaState* media = strip::StripMediaState::program())
        return media;
    // Music and video items hide by what the media module says, so it comes with either on the strip,
    // by the strip's own rule for which widgets show.
    const QStringList shown = strip::groupWidgetIds(in) + strip::temporaryWidgetIds(in);
    // With shown ids "clock" and "music" the module is asked for; with "clock" alone this returns
    // null and the module is left unloaded. Temporarily added widgets count too.
    if (!shown.contains(QStringLiteral("music")) && !shown.contains(QStringLiteral("video")))
        return nullptr;
    // The "music" module is requested for a video item as well, since one media state serves both.
    // The state is looked up again afterwards and may still be null, which contentsInputs() allows
    // for.
    settings::loadWidgetModuleFor(QStringLiteral("music"));
    return strip::StripMediaState::program();
}

std::optional<QString> SharedStripDataSource::message() const
{
    return m_sources.notificationManager.message();
}

QWidget* SharedStripDataSource::makeStripItemView(const QString& widgetId, QWidget* parent)
{
    const auto widget = settings::widgetForId(widgetId);
    // An id the catalogue does not know gives no view, so callers must be ready for null.
    if (!widget)
        return nullptr;
    return widget->makeMenuBarView(settings::StripViewContext{}, parent);
}

// Does nothing when there is no media state; it does not load the module itself.
void SharedStripDataSource::startMusicPolling()
{
    // Called for a music item on the strip, whose module has loaded with it.
    if (strip::StripMediaState* media = strip::StripMediaState::program())
        media->restartMusicPolling();
}

} // namespace tessarine::app

#include "moc_SharedStripDataSource.cpp"
