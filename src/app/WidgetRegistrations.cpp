#include "app/WidgetRegistrations.h"

#include "configure/ConfigureServices.h"
#include "configure/FileOpening.h"
#include "configure/WidgetSettingsContent.h"
#include "desktop/DesktopClutterOverlay.h"
#include "feed/FeedWidgets.h"
#include "palette/QuickCommandPaletteController.h"
#include "palette/QuickCommandsWidgetViews.h"
#include "settings/WidgetCatalogue.h"
#include "settings/WidgetRegistrar.h"
#include "widgets/agenda/AgendaWidgets.h"
#include "widgets/contacts/ContactWidgets.h"
#include "widgets/desk/DeskWidgets.h"
#include "widgets/desk/QuickControlActions.h"
#include "widgets/desk/SearchAndControlsWidgets.h"
#include "widgets/files/FilesWidgets.h"
#include "widgets/files/QuickFilesStore.h"
#include "widgets/git/GitWidgets.h"
#include "widgets/launcher/AppLauncherWidgets.h"
#include "widgets/market/MarketWidgets.h"
#include "widgets/media/MediaWidgets.h"
#include "widgets/quickactions/QuickActionsWidgets.h"
#include "widgets/team/TeamWidgets.h"
#include "widgets/trackers/TrackersWidgets.h"

namespace tessarine::app {

namespace {

configure::WidgetPageMaker pageOn(settings::WidgetPageMaker maker)
{
    return [maker = std::move(maker)](configure::ConfigureServices& services, QWidget* parent) {
        return maker(services.pageServices(), parent);
    };
}

} // namespace

void registerWidgetFolders(settings::WidgetRegistrar& registrar)
{
    // One line per widget folder, in any order: each registers only its own kinds.
    feed::registerFeedWidgets(registrar);
    widgets::media::registerMediaWidgets(registrar);
    widgets::agenda::registerAgendaWidgets(registrar);
    widgets::team::registerTeamWidgets(registrar, settings::WidgetServices::program());
    widgets::launcher::registerAppLauncherWidgets(registrar);
    widgets::git::registerGitWidgets(registrar);
    widgets::trackers::registerTrackersWidgets(registrar);
    widgets::market::registerMarketWidgets(registrar);
    widgets::desk::registerDeskWidgets(registrar);
    widgets::desk::registerSearchAndControlsWidgets(registrar);
    widgets::quickactions::registerQuickActionsWidgets(registrar);
    palette::registerQuickCommandsWidgets(registrar);
    widgets::contacts::registerContactWidgets(registrar, settings::WidgetServices::program());
    widgets::files::registerFilesWidgets(registrar, [](const QUrl& url) { configure::openURLWithSecurityScope(url); });
    // The file opener finds a file's quick folder through the store, made on first use.
    configure::FileOpeningServices::defaults().bookmarkedFolder = [](configure::QuickFileFolder folder) {
        return widgets::files::QuickFilesStore::shared().bookmarkedURL(widgets::files::QuickFileFolder(int(folder)));
    };
}

void applyWidgetRegistrations(const settings::WidgetRegistrar& registrar, configure::ConfigureServices& services)
{
    for (auto it = registrar.views().cbegin(); it != registrar.views().cend(); ++it)
        settings::registerWidgetViews(it.key(), it.value());
    for (auto it = registrar.settingsPages().cbegin(); it != registrar.settingsPages().cend(); ++it)
        configure::registerWidgetSettingsPage(it.key(), pageOn(it.value()));
    for (auto it = registrar.dashboards().cbegin(); it != registrar.dashboards().cend(); ++it)
        configure::registerWidgetDashboard(it.key(), pageOn(it.value()));

    services.hooks = registrar.hooks();
}

void registerWidgets()
{
    settings::WidgetRegistrar registrar;
    registerWidgetFolders(registrar);
    applyWidgetRegistrations(registrar, configure::ConfigureServices::shared());

    // The quick controls act on the palette and the desktop-clutter cover, which sit above them.
    auto& quickControls = widgets::desk::QuickControlHooks::program();
    quickControls.dismissPalette = [] { palette::QuickCommandPaletteController::shared().dismiss(false); };
    quickControls.rebuildDesktopClutter = [] { desktop::DesktopClutterOverlayController::shared().forceRefresh(); };
}

} // namespace tessarine::app
