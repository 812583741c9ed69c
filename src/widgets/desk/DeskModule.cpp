/*
 * Hands out the models behind the desk widgets. The clipboard, the quick controls and the browser
 * launcher are program-wide instances that are merely passed on, while the emoji model and the two
 * search histories are created on first request and then reused. search bundles one of those
 * histories with the store, the launcher and a dark-mode test for the search views.
 */
#include "widgets/desk/DeskModule.h"

#include "platform/x11/AppearanceSource.h"
#include "widgets/desk/ClipboardManager.h"
#include "widgets/desk/EmojiManager.h"
#include "widgets/desk/QuickControlActions.h"
#include "widgets/desk/QuickSettingsStore.h"
#include "widgets/desk/SearchHistory.h"
#include "widgets/desk/SearchTargets.h"
#include "widgets/desk/SearchWidgetViews.h"

#include <QCoreApplication>

namespace tessarine::widgets::desk {

DeskModule::DeskModule(const settings::WidgetServices& services) : m_services(services)
{
}

DeskModule::~DeskModule()
{
    // The QPointer is null if the model was never made or the application object has already
    // deleted it, and deleting null does nothing, so either order of destruction works.
    delete m_emoji.data();
    delete m_webHistory.data();
    delete m_mapsHistory.data();
}

ClipboardManager& DeskModule::clipboard()
{
    return ClipboardManager::shared();
}

QuickSettingsStore& DeskModule::quickSettings()
{
    return QuickSettingsStore::shared();
}

QuickControlActions& DeskModule::quickControls()
{
    return QuickControlActions::shared();
}

EmojiManager& DeskModule::emoji()
{
    // The application object is the parent, so the model can outlive any view that asked for it.
    if (!m_emoji)
        m_emoji = new EmojiManager(m_services.defaults, QCoreApplication::instance());
    return *m_emoji;
}

WebSearchHistoryManager& DeskModule::webHistory()
{
    if (!m_webHistory)
        m_webHistory = new WebSearchHistoryManager(m_services.defaults, m_services.clock, QCoreApplication::instance());
    return *m_webHistory;
}

MapsHistoryManager& DeskModule::mapsHistory()
{
    if (!m_mapsHistory)
        m_mapsHistory = new MapsHistoryManager(m_services.defaults, m_services.clock, QCoreApplication::instance());
    return *m_mapsHistory;
}

BrowserLauncher& DeskModule::browserLauncher()
{
    return BrowserLauncher::shared();
}

SearchViewServices DeskModule::search(const SearchWidgetKind& kind)
{
    // Only the chosen branch runs, so asking for maps does not create the web history. Every kind
    // other than maps gets the web history. The casts give both branches the one base type that
    // the conditional needs.
    SearchHistoryManager& history = kind.id == SearchWidgetKind::maps().id
                                        ? static_cast<SearchHistoryManager&>(mapsHistory())
                                        : static_cast<SearchHistoryManager&>(webHistory());
    // Darkness is passed as a function, so a view can ask again after the theme changes.
    return {history, m_services.store, browserLauncher(), [] { return platform::AppearanceSource::shared().isDark(); }};
}

} // namespace tessarine::widgets::desk
