#pragma once

#include "widgets/desk/SearchWidgetViews.h"

namespace tessarine::widgets::desk {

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

} // namespace tessarine::widgets::desk
