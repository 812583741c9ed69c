#include "widgets/quickactions/QuickActionsWidgets.h"

#include "settings/WidgetRegistrar.h"
#include "settings/WidgetSettingsStore.h"
#include "widgets/quickactions/QuickActionManager.h"
#include "widgets/quickactions/QuickActionsMenuBarView.h"
#include "widgets/quickactions/QuickActionsWidgetView.h"

namespace tessarine::widgets::quickactions {

namespace {

const QString kWidgetId = QStringLiteral("quickactions");

} // namespace

void registerQuickActionsWidgets(settings::WidgetRegistrar& registrar)
{
    settings::WidgetViewMakers makers;
    makers.makeView = [](QWidget* parent) -> QWidget* {
        return new QuickActionsWidgetView(QuickActionManager::shared(), parent);
    };
    makers.makeMenuBarView = [](const settings::StripViewContext& context, QWidget* parent) -> QWidget* {
        return new QuickActionsMenuBarView(QuickActionManager::shared(), settings::WidgetSettingsStore::shared(), context,
                                           parent);
    };
    registrar.addViews(kWidgetId, std::move(makers));
    registrar.addSettingsPage(kWidgetId, [](settings::WidgetPageServices, QWidget* parent) -> QWidget* {
        return new QuickActionsWidgetView(QuickActionManager::shared(), parent);
    });
}

} // namespace tessarine::widgets::quickactions
