/*
 * Defines the web and maps search widgets as two data records and runs a submitted search for
 * either. The views read their texts, setting and opening function from the record, so they need
 * no branch on the kind. submitSearch joins the record to the services: it reads the chosen
 * browser from the store, opens the text and adds it to the history.
 */
#include "widgets/desk/SearchWidgetViews.h"

#include "platform/words/TextUnits.h"
#include "settings/FormControls.h"
#include "settings/WidgetSettingsStore.h"
#include "strip/PopoverAnchor.h"
#include "widgets/desk/SearchFieldWithSuggestions.h"
#include "strip/SymbolButton.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace tessarine::widgets::desk {

// The record is a static built at the first call, so the references that the views keep stay
// valid. Its values are matched to the fields by position, so their order must follow the
// declaration.
const SearchWidgetKind& SearchWidgetKind::web()
{
    static const SearchWidgetKind kind{
        QStringLiteral("websearch"),
        QStringLiteral("magnifyingglass"),
        QStringLiteral("Search the web…"),
        QStringLiteral("Open searches in"),
        QStringLiteral("Type a site like youtube.com to open it directly, or any other text to search with Google. "
                       "If Chrome isn’t installed, the default browser is used."),
        QStringLiteral("No visits yet. Searches and sites you open are listed here."),
        QStringLiteral("Clear all web search history?"),
        &searchSettings::webSearchBrowser,
        [](const QString& text, WebSearchBrowser browser, BrowserLauncher& launcher) {
            openWebSearch(text, browser, launcher);
        },
    };
    return kind;
}

const SearchWidgetKind& SearchWidgetKind::maps()
{
    // The first value is also a prefix for object names: "maps" gives "mapsWidgetView" and
    // "mapsSettingsView".
    static const SearchWidgetKind kind{
        QStringLiteral("maps"),
        QStringLiteral("map"),
        QStringLiteral("Search Google Maps…"),
        QStringLiteral("Open maps in"),
        QStringLiteral(
            "Opens Google Maps in the default browser or Chrome. Paste a full https:// URL to open it directly, or type an "
            "address / place / business name to search."),
        QStringLiteral("No searches yet. Places and queries you open are listed here."),
        QStringLiteral("Clear all maps history?"),
        &searchSettings::mapsBrowser,
        [](const QString& text, WebSearchBrowser browser, BrowserLauncher& launcher) {
            openMapsSearch(text, browser, launcher);
        },
    };
    return kind;
}

void submitSearch(const SearchWidgetKind& kind, const SearchViewServices& services, const QString& query)
{
    // Blank text neither opens anything nor enters the history.
    const QString trimmed = platform::trimmedWhitespaceAndNewlines(query);
    if (trimmed.isEmpty())
        return;
    // The browser is read at each submission, so a new choice applies from the next search on.
    kind.open(trimmed, kind.browser->get(services.store), services.launcher);
    // The history gets the trimmed text, not the address built from it. open returns no result, so
    // the entry is added whether or not a browser starts.
    services.history.addEntry(trimmed);
}

// The services must hold the history meant for this kind, since nothing here checks that they
// match.
void submitWebSearch(const QString& query, const SearchViewServices& services)
{
    submitSearch(SearchWidgetKind::web(), services, query);
}

void submitMapsSearch(const QString& query, const SearchViewServices& services)
{
    submitSearch(SearchWidgetKind::maps(), services, query);
}

} // namespace tessarine::widgets::desk
