#include "widgets/desk/DeskWidgets.h"

#include "platform/clipboard/Pasteboard.h"
#include "settings/WidgetRegistrar.h"
#include "settings/WidgetSettingsStore.h"
#include "widgets/desk/ClipboardManager.h"
#include "widgets/desk/ClipboardMenuBarView.h"
#include "widgets/desk/ClipboardWidgetView.h"
#include "widgets/desk/EmojiManager.h"
#include "widgets/desk/EmojiMenuBarView.h"
#include "widgets/desk/EmojiSettingsSection.h"
#include "widgets/desk/EmojiWidgetView.h"

namespace tessarine::widgets::desk {

void registerDeskWidgets(settings::WidgetRegistrar& registrar)
{
    // The shared models are created by the first view that needs them, not here.
    settings::WidgetViewMakers clipboard;
    clipboard.makeView = [](QWidget* parent) -> QWidget* {
        return new ClipboardWidgetView(ClipboardManager::shared(), settings::WidgetSettingsStore::shared(), parent);
    };
    clipboard.makeMenuBarView = [](const settings::StripViewContext& context, QWidget* parent) -> QWidget* {
        return new ClipboardMenuBarView(ClipboardManager::shared(), settings::WidgetSettingsStore::shared(),
                                        context.configureMenuBarPreview, parent);
    };
    registrar.addViews(QStringLiteral("clipboard"), std::move(clipboard));

    settings::WidgetViewMakers emoji;
    emoji.makeView = [](QWidget* parent) -> QWidget* {
        return new EmojiWidgetView(EmojiManager::shared(), settings::WidgetSettingsStore::shared(),
                                   platform::Pasteboard::system(), parent);
    };
    emoji.makeMenuBarView = [](const settings::StripViewContext& context, QWidget* parent) -> QWidget* {
        return new EmojiMenuBarView(EmojiManager::shared(), settings::WidgetSettingsStore::shared(),
                                    platform::Pasteboard::system(), context.configureMenuBarPreview, parent);
    };
    registrar.addViews(QStringLiteral("emoji"), std::move(emoji));
    registrar.addSettingsPage(QStringLiteral("emoji"), [](settings::WidgetPageServices services, QWidget* parent) -> QWidget* {
        return new EmojiSettingsSection(services.store, parent);
    });
}

} // namespace tessarine::widgets::desk
