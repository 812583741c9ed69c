/*
 * Registers the panel, strip item and settings page of two contact widgets.
 * registerContactWidgets() makes one ContactsModule, and the makers it hands to the registrar hold
 * a pointer to it, so the views and pages they build later work on the same favourites.
 * Registration itself builds no view, page or favourites manager; a manager is made when a maker
 * first asks the module for it.
 */
#include "widgets/contacts/ContactWidgets.h"

#include "platform/contacts/AddressBook.h"
#include "platform/messages/MessageSender.h"
#include "settings/WidgetRegistrar.h"
#include "settings/WidgetSettingsStore.h"
#include "strip/TessarineNotificationManager.h"
#include "widgets/contacts/ContactFavoritesManager.h"
#include "widgets/contacts/ContactFavoritesSettingsPage.h"
#include "widgets/contacts/ContactMenuBarView.h"
#include "widgets/contacts/ContactsModule.h"
#include "widgets/contacts/FaceTimeWidgetView.h"
#include "widgets/contacts/QuickTextWidgetView.h"

#include <QCoreApplication>

namespace tessarine::widgets::contacts {

namespace {

// These ids tie a widget's views to its settings page, and its strip notices carry them too, so
// all uses must agree.
const QString kFaceTimeId = QStringLiteral("facetime");
const QString kQuickTextId = QStringLiteral("quicktext");

constexpr double kStripNoticeSeconds = 4;

ContactMenuBarView::Services stripServices(ContactsModule& module, ContactFavoritesManager& favorites,
                                           const QString& widgetId)
{
    // Filled by position, so the order must follow the one Services takes. The message handler
    // keeps its own copy of the id, since it is called after this function has returned.
    return {favorites,
            module.services().store,
            module.services().defaults,
            module.links(),
            platform::KdeConnectMessageSender::shared(),
            [id = widgetId](const QString& message) {
                strip::TessarineNotificationManager::shared().show(message, id, kStripNoticeSeconds);
            }};
}

// Returns a maker and not a page: the manager is fetched from the module only when a page is
// opened.
settings::WidgetPageMaker favoritesPage(ContactsModule* module, ContactFavoritesSettingsPage::Kind kind)
{
    return [module, kind](settings::WidgetPageServices services, QWidget* parent) -> QWidget* {
        platform::UserDefaults& defaults = services.defaults;
        // Both arms of the choice need one type. The cast turns the first into the shared base
        // class, and the second then converts to it.
        ContactFavoritesManager& manager = kind == ContactFavoritesSettingsPage::Kind::faceTime
                                               ? static_cast<ContactFavoritesManager&>(module->faceTime())
                                               : module->quickText();
        // The page gets a function and not a finished address book, so each call reads the sources
        // configured at that moment.
        return new ContactFavoritesSettingsPage(
            kind, manager, defaults,
            [&defaults] { return platform::AddressBook(platform::AddressBook::configuredSources(defaults)); }, parent);
    };
}

} // namespace

void registerContactWidgets(settings::WidgetRegistrar& registrar, const settings::WidgetServices& services)
{
    // Lives as long as the program: the registered makers reach it for every view and page. A store
    // that ends sooner (a test's) takes the module with it, so no refresh of the module's reads it after.
    auto* module = new ContactsModule(services, QCoreApplication::instance());
    // The module is also the connection's context: if the application deletes it first, the
    // connection goes with it and nothing is deleted twice. The makers below hold the bare
    // pointer, so none may run once the store has gone.
    QObject::connect(&services.store, &QObject::destroyed, module, [module] { delete module; });

    settings::WidgetViewMakers faceTime;
    faceTime.makeView = [module](QWidget* parent) -> QWidget* {
        return new FaceTimeWidgetView(ContactPanelMode::panel, module->faceTime(), module->services().defaults,
                                      module->links(), parent);
    };
    faceTime.makeMenuBarView = [module](const settings::StripViewContext& context, QWidget* parent) -> QWidget* {
        return new ContactMenuBarView(ContactMenuBarView::Kind::faceTime,
                                      stripServices(*module, module->faceTime(), kFaceTimeId), context, parent);
    };
    registrar.addViews(kFaceTimeId, std::move(faceTime));

    settings::WidgetViewMakers quickText;
    // This panel also takes the message sender, which the other one does without.
    quickText.makeView = [module](QWidget* parent) -> QWidget* {
        return new QuickTextWidgetView(ContactPanelMode::panel, module->quickText(), module->services().defaults,
                                       platform::KdeConnectMessageSender::shared(), module->links(), parent);
    };
    quickText.makeMenuBarView = [module](const settings::StripViewContext& context, QWidget* parent) -> QWidget* {
        return new ContactMenuBarView(ContactMenuBarView::Kind::quickText,
                                      stripServices(*module, module->quickText(), kQuickTextId), context, parent);
    };
    registrar.addViews(kQuickTextId, std::move(quickText));

    registrar.addSettingsPage(kFaceTimeId, favoritesPage(module, ContactFavoritesSettingsPage::Kind::faceTime));
    registrar.addSettingsPage(kQuickTextId, favoritesPage(module, ContactFavoritesSettingsPage::Kind::quickText));
}

} // namespace tessarine::widgets::contacts
