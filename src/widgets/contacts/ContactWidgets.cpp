#include "widgets/contacts/ContactWidgets.h"

#include "platform/contacts/AddressBook.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/messages/MessageSender.h"
#include "settings/WidgetRegistrar.h"
#include "settings/WidgetSettingsStore.h"
#include "strip/TessarineNotificationManager.h"
#include "widgets/contacts/ContactActions.h"
#include "widgets/contacts/ContactFavoritesManager.h"
#include "widgets/contacts/ContactMenuBarView.h"
#include "widgets/contacts/FaceTimeWidgetView.h"
#include "widgets/contacts/FavoritesSettingsView.h"
#include "widgets/contacts/QuickTextWidgetView.h"

namespace tessarine::widgets::contacts {

namespace {

const QString kFaceTimeId = QStringLiteral("facetime");
const QString kQuickTextId = QStringLiteral("quicktext");

constexpr double kStripNoticeSeconds = 4;

ContactMenuBarView::Services stripServices(ContactFavoritesManager& favorites, const QString& widgetId)
{
    return {favorites, settings::WidgetSettingsStore::shared(), platform::UserDefaults::shared(), LinkOpener::shared(),
            platform::KdeConnectMessageSender::shared(), [id = widgetId](const QString& message) {
                strip::TessarineNotificationManager::shared().show(message, id, kStripNoticeSeconds);
            }};
}

} // namespace

void registerContactWidgets(settings::WidgetRegistrar& registrar)
{
    settings::WidgetViewMakers faceTime;
    faceTime.makeView = [](QWidget* parent) -> QWidget* {
        return new FaceTimeWidgetView(ContactPanelMode::panel, FaceTimeFavoritesManager::shared(),
                                      platform::UserDefaults::shared(), LinkOpener::shared(), parent);
    };
    faceTime.makeMenuBarView = [](const settings::StripViewContext& context, QWidget* parent) -> QWidget* {
        return new ContactMenuBarView(ContactMenuBarView::Kind::faceTime, stripServices(FaceTimeFavoritesManager::shared(), kFaceTimeId),
                                      context, parent);
    };
    registrar.addViews(kFaceTimeId, std::move(faceTime));

    settings::WidgetViewMakers quickText;
    quickText.makeView = [](QWidget* parent) -> QWidget* {
        return new QuickTextWidgetView(ContactPanelMode::panel, QuickTextFavoritesManager::shared(),
                                       platform::UserDefaults::shared(), platform::KdeConnectMessageSender::shared(),
                                       LinkOpener::shared(), parent);
    };
    quickText.makeMenuBarView = [](const settings::StripViewContext& context, QWidget* parent) -> QWidget* {
        return new ContactMenuBarView(ContactMenuBarView::Kind::quickText,
                                      stripServices(QuickTextFavoritesManager::shared(), kQuickTextId), context, parent);
    };
    registrar.addViews(kQuickTextId, std::move(quickText));

    auto page = [](FavoritesSettingsView::Kind kind, ContactFavoritesManager& (*manager)()) {
        return [kind, manager](settings::WidgetPageServices services, QWidget* parent) -> QWidget* {
            platform::UserDefaults& defaults = services.defaults;
            return new FavoritesSettingsView(
                kind, manager(), defaults,
                [&defaults] { return platform::AddressBook(platform::AddressBook::configuredSources(defaults)); }, parent);
        };
    };
    registrar.addSettingsPage(kFaceTimeId, page(FavoritesSettingsView::Kind::faceTime,
                                                [] () -> ContactFavoritesManager& { return FaceTimeFavoritesManager::shared(); }));
    registrar.addSettingsPage(kQuickTextId, page(FavoritesSettingsView::Kind::quickText,
                                                 [] () -> ContactFavoritesManager& { return QuickTextFavoritesManager::shared(); }));
}

} // namespace tessarine::widgets::contacts
