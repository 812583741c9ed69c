#include "widgets/quickactions/QuickActionsWidgets.h"

#include "settings/WidgetRegistrar.h"
#include "widgets/quickactions/QuickActionManager.h"
#include "widgets/quickactions/QuickActionsMenuBarView.h"
#include "widgets/quickactions/QuickActionsSettingsPage.h"

#include <memory>

namespace tessarine::widgets::quickactions {

namespace {

const QString kWidgetId = QStringLiteral("quickactions");

// What the quick actions views are made from: the kit instances the folder was registered with and
// the actions manager over them, made on first use.
struct QuickActionsModule {
    settings::WidgetServices services;

    QuickActionManager& manager() const { return QuickActionManager::forServices(services); }
};

} // namespace

void registerQuickActionsWidgets(settings::WidgetRegistrar& registrar, const settings::WidgetServices& services)
{
    const auto module = std::make_shared<QuickActionsModule>(QuickActionsModule{services});
    settings::WidgetViewMakers makers;
    makers.makeView = [module](QWidget* parent) -> QWidget* {
        return new QuickActionsSettingsPage(module->manager(), parent);
    };
    makers.makeMenuBarView = [module](const settings::StripViewContext& context, QWidget* parent) -> QWidget* {
        return new QuickActionsMenuBarView(module->manager(), module->services.store, context, parent);
    };
    registrar.addViews(kWidgetId, std::move(makers));
    registrar.addSettingsPage(kWidgetId, [](settings::WidgetServices page, QWidget* parent) -> QWidget* {
        return new QuickActionsSettingsPage(QuickActionManager::forServices(page), parent);
    });
}

} // namespace tessarine::widgets::quickactions
