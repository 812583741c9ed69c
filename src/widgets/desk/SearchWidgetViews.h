#pragma once

#include "widgets/desk/SearchHistory.h"
#include "widgets/desk/SearchSettings.h"
#include "widgets/desk/SearchTargets.h"

#include <QWidget>

#include <functional>

class QComboBox;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace tessarine::settings {
class WidgetSettingsStore;
}

namespace tessarine::strip {
class SymbolButton;
class PopoverAnchor;
} // namespace tessarine::strip

namespace tessarine::widgets::desk {

class SearchFieldWithSuggestions;

// What tells the web search widget and the maps search widget apart; everything else is shared.
struct SearchWidgetKind {
    QString id;
    QString symbol;
    QString placeholder;
    QString pickerLabel;
    QString helpText;
    QString emptyHistoryText;
    QString clearTitle;
    // The browser the widget opens its results in.
    const settings::DeclaredSetting<WebSearchBrowser>* browser;
    void (*open)(const QString& text, WebSearchBrowser browser, BrowserLauncher& launcher);

    static const SearchWidgetKind& web();
    static const SearchWidgetKind& maps();
};

struct SearchViewServices {
    SearchHistoryManager& history;
    settings::WidgetSettingsStore& store;
    BrowserLauncher& launcher;
    // Whether the desktop is dark, so the popover takes the same look; light when empty.
    std::function<bool()> isDark = {};
};

// Trims the query; unless blank, opens it in the widget's browser and then records it.
void submitSearch(const SearchWidgetKind& kind, const SearchViewServices& services, const QString& query);
void submitWebSearch(const QString& query, const SearchViewServices& services);
void submitMapsSearch(const QString& query, const SearchViewServices& services);

} // namespace tessarine::widgets::desk
