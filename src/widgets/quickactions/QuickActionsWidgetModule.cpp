#include "widgets/quickactions/QuickActionsWidgetModule.h"

#include "widgets/quickactions/QuickActionsPaletteRows.h"
#include "widgets/quickactions/QuickActionsWidgets.h"

namespace tessarine::widgets::quickactions {

void QuickActionsWidgetModule::registerWidgets(settings::WidgetRegistrar& registrar, const settings::WidgetServices& services)
{
    Q_UNUSED(services);
    registerQuickActionsWidgets(registrar);
    addQuickActionsPaletteRows(registrar);
}

} // namespace tessarine::widgets::quickactions
