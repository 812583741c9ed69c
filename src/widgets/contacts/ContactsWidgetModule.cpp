#include "widgets/contacts/ContactsWidgetModule.h"

#include "widgets/contacts/ContactWidgets.h"

namespace tessarine::widgets::contacts {

void ContactsWidgetModule::registerWidgets(settings::WidgetRegistrar& registrar, const settings::WidgetServices& services)
{
    Q_UNUSED(services);
    registerContactWidgets(registrar);
}

} // namespace tessarine::widgets::contacts
