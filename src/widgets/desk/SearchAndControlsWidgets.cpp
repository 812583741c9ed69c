/*
 * Hooks the web search, maps and quick controls widgets into the registrar by handing it factories
 * for their views and settings pages. Nothing is built here: the factories run later and fetch the
 * shared models at that moment. The two search widgets differ just in their kind and service
 * getter, so one helper registers both.
 */
#include "widgets/desk/SearchAndControlsWidgets.h"

#include "settings/WidgetRegistrar.h"
#include "settings/WidgetSettingsStore.h"
#include "widgets/desk/QuickControlActions.h"
#include "widgets/desk/QuickSettingsViews.h"
#include "widgets/desk/SearchWidgetViews.h"

namespace tessarine::widgets::desk {

namespace {

// `kind` is captured by reference, so it must live as long as the registrar may call these
// factories. `services` is a plain function pointer, called anew for each view.
void registerSearchWidget(settings::WidgetRegistrar& registrar, const SearchWidgetKind& kind,
                          SearchViewServices (*services)())
{
    settings::WidgetViewMakers makers;
    makers.makeView = [&kind, services](QWidget* parent) -> QWidget* {
        return new SearchWidgetView(kind, services(), {}, parent);
    };
    makers.makeMenuBarView = [&kind, services](const settings::StripViewContext& context, QWidget* parent) -> QWidget* {
        return new SearchMenuBarView(kind, services(), context.configureMenuBarPreview, parent);
    };
    registrar.addViews(kind.id, std::move(makers));
    registrar.addSettingsPage(kind.id, [&kind, services](settings::WidgetPageServices page, QWidget* parent) -> QWidget* {
        SearchViewServices shared = services();
        // The settings store comes from the page's own services, while history, launcher and
        // `isDark` come from the shared set.
        return new SearchSettingsView(kind, {shared.history, page.store, shared.launcher, shared.isDark}, parent);
    });
}

} // namespace

void registerSearchAndControlsWidgets(settings::WidgetRegistrar& registrar)
{
    // The shared models are created by the first view that needs them, not here.
    registerSearchWidget(registrar, SearchWidgetKind::web(), &SearchViewServices::sharedWeb);
    registerSearchWidget(registrar, SearchWidgetKind::maps(), &SearchViewServices::sharedMaps);

    settings::WidgetViewMakers controls;
    controls.makeView = [](QWidget* parent) -> QWidget* {
        return new QuickSettingsWidgetView(QuickSettingsStore::shared(), parent);
    };
    controls.makeMenuBarView = [](const settings::StripViewContext& context, QWidget* parent) -> QWidget* {
        return new QuickSettingsMenuBarView(QuickSettingsStore::shared(), QuickControlActions::shared(),
                                            settings::WidgetSettingsStore::shared(), context.configureMenuBarPreview,
                                            parent);
    };
    registrar.addViews(QStringLiteral("quicksettings"), std::move(controls));
    // Uses the same class as the full view. Both work on the shared store, so a control switched
    // in one is updated in the other. The page services are not needed.
    registrar.addSettingsPage(QStringLiteral("quicksettings"), [](settings::WidgetPageServices, QWidget* parent) -> QWidget* {
        return new QuickSettingsWidgetView(QuickSettingsStore::shared(), parent);
    });
}

} // namespace tessarine::widgets::desk
