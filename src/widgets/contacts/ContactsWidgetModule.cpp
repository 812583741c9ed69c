/*
 * Passes registration straight on to registerContactWidgets(), which makes a new ContactsModule at
 * each call, so one call per program is expected.
 */
#include "widgets/contacts/ContactsWidgetModule.h"

#include "widgets/contacts/ContactWidgets.h"

namespace tessarine::widgets::contacts {

void ContactsWidgetModule::registerWidgets(settings::WidgetRegistrar& registrar,
                                           const settings::WidgetServices& services)
{
    registerContactWidgets(registrar, services);
}

} // namespace tessarine::widgets::contacts

#include "moc_ContactsWidgetModule.cpp"
