#pragma once

#include "widgets/desk/SearchWidgetView.h"
#include "widgets/desk/SearchWidgetViews.h"

namespace tessarine::widgets::desk {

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

} // namespace tessarine::widgets::desk
