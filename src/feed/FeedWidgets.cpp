/*
 * Hands the registrar two factories, one for the configure page and one for the strip item, and
 * reads the catalogue rows from a built-in resource.
 */
#include "feed/FeedWidgets.h"

#include "feed/AppNoticesController.h"
#include "feed/AppStatusManager.h"
#include "feed/FeedNoticesViews.h"
#include "settings/WidgetRegistrar.h"
#include "settings/WidgetSettingsStore.h"

namespace tessarine::feed {

void registerFeedWidgets(settings::WidgetRegistrar& registrar)
{
    settings::WidgetViewMakers makers;
    makers.makeView = [](QWidget* parent) -> QWidget* { return new FeedNoticesWidgetSettingsPlaceholder(parent); };
    // The shared objects are fetched when a view is made, not at registration. The empty opener
    // leaves links to the desktop's handler.
    makers.makeMenuBarView = [](const settings::StripViewContext& context, QWidget* parent) -> QWidget* {
        return new FeedNoticesMenuBarView(settings::WidgetSettingsStore::shared(), AppStatusManager::shared(),
                                          AppNoticesController::shared(), context.configureMenuBarPreview, {}, parent);
    };
    registrar.addViews(QStringLiteral("feednotices"), std::move(makers));
}

std::vector<settings::WidgetCatalogueRow> feedCatalogueRows()
{
    return settings::catalogueRowsFromFile(QStringLiteral(":/tessarine/feed/catalogue.json"));
}

} // namespace tessarine::feed
