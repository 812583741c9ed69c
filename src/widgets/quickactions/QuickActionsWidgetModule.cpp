#include "widgets/quickactions/QuickActionsWidgetModule.h"

#include "widgets/quickactions/QuickActionsPaletteRows.h"
#include "widgets/quickactions/QuickActionsWidgets.h"

namespace tessarine::widgets::quickactions {

void QuickActionsWidgetModule::registerWidgets(settings::WidgetRegistrar& registrar,
                                               const settings::WidgetServices& services)
{
    registerQuickActionsWidgets(registrar, services);
    addQuickActionsPaletteRows(registrar);
}

} // namespace tessarine::widgets::quickactions

#include "moc_QuickActionsWidgetModule.cpp"
