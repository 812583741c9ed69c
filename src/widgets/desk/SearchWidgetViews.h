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
}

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

// The widget's field with 12 points around it: the popover's content and the full view.
class SearchWidgetView : public QWidget {
    Q_OBJECT
public:
    SearchWidgetView(const SearchWidgetKind& kind, SearchViewServices services, const QString& query = {},
                     QWidget* parent = nullptr);
    SearchFieldWithSuggestions* field() const { return m_field; }

signals:
    void submitted();

private:
    const SearchWidgetKind& m_kind;
    SearchViewServices m_services;
    SearchFieldWithSuggestions* m_field = nullptr;
};

// The strip item: the widget's symbol; a click opens the search field under it. The typed text stays
// while the item lives, so the popover opens again with the last search.
class SearchMenuBarView : public QWidget {
    Q_OBJECT
public:
    SearchMenuBarView(const SearchWidgetKind& kind, SearchViewServices services, bool configureMenuBarPreview,
                      QWidget* parent = nullptr);
    ~SearchMenuBarView() override;

    strip::SymbolButton* button() const { return m_button; }
    QString query() const { return m_query; }
    bool showPopover() const { return m_showPopover; }
    void setShowPopover(bool show);
    QWidget* popover() const;
    SearchWidgetView* popoverContent() const;

private:
    void redraw();

    const SearchWidgetKind& m_kind;
    SearchViewServices m_services;
    bool m_inPreview;
    strip::SymbolButton* m_button = nullptr;
    strip::PopoverAnchor* m_anchor = nullptr;
    QString m_query;
    bool m_showPopover = false;
};

class WebSearchMenuBarView : public SearchMenuBarView {
    Q_OBJECT
public:
    WebSearchMenuBarView(SearchViewServices services, bool configureMenuBarPreview, QWidget* parent = nullptr)
        : SearchMenuBarView(SearchWidgetKind::web(), services, configureMenuBarPreview, parent)
    {
    }
};

class MapsMenuBarView : public SearchMenuBarView {
    Q_OBJECT
public:
    MapsMenuBarView(SearchViewServices services, bool configureMenuBarPreview, QWidget* parent = nullptr)
        : SearchMenuBarView(SearchWidgetKind::maps(), services, configureMenuBarPreview, parent)
    {
    }
};

} // namespace tessarine::widgets::desk
