#pragma once

#include "settings/WidgetRegistrar.h"

#include <QPointer>

namespace tessarine::widgets::desk {

class BrowserLauncher;
class ClipboardManager;
class EmojiManager;
class MapsHistoryManager;
class QuickControlActions;
class QuickSettingsStore;
class WebSearchHistoryManager;
struct SearchViewServices;
struct SearchWidgetKind;

// The desk folder's models, made once at registration over the services handed in and shared by its
// views and pages. Each model is built when something first asks for it, so a widget that is not on
// the strip costs nothing at start.
class DeskModule {
public:
    explicit DeskModule(const settings::WidgetServices& services);
    ~DeskModule();
    DeskModule(const DeskModule&) = delete;
    DeskModule& operator=(const DeskModule&) = delete;

    const settings::WidgetServices& services() const { return m_services; }
    settings::WidgetSettingsStore& store() const { return m_services.store; }

    // The program's one clipboard history and quick controls: the palette and the desktop cover use
    // the same instances, so these are not the module's own.
    ClipboardManager& clipboard();
    QuickSettingsStore& quickSettings();
    QuickControlActions& quickControls();

    EmojiManager& emoji();
    WebSearchHistoryManager& webHistory();
    MapsHistoryManager& mapsHistory();
    BrowserLauncher& browserLauncher();
    // What a web search or maps view works with.
    SearchViewServices search(const SearchWidgetKind& kind);

private:
    settings::WidgetServices m_services;
    // Owned by the application object, so they go before it does; the module deletes those still
    // alive when it goes first (a test's registration).
    QPointer<EmojiManager> m_emoji;
    QPointer<WebSearchHistoryManager> m_webHistory;
    QPointer<MapsHistoryManager> m_mapsHistory;
};

} // namespace tessarine::widgets::desk
