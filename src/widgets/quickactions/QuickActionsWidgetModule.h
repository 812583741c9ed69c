#pragma once

#include "settings/WidgetModule.h"

#include <QObject>

namespace tessarine::widgets::quickactions {

// The folder as a module the program loads when one of its kinds is first needed.
class QuickActionsWidgetModule final : public QObject, public settings::WidgetModule {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "vantorel.Tessarine.WidgetModule/1" FILE "module.json")
    Q_INTERFACES(tessarine::settings::WidgetModule)
public:
    void registerWidgets(settings::WidgetRegistrar& registrar, const settings::WidgetServices& services) override;
};

} // namespace tessarine::widgets::quickactions
