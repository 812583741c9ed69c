/*
 * Narrows the shared suggestion field to web search, so a caller supplies just the history and, if
 * wanted, a starting query and parent.
 */
#pragma once

#include "widgets/desk/SearchFieldWithSuggestions.h"

namespace tessarine::widgets::desk {

// The web search widget's field.
class WebSearchFieldWithSuggestions : public SearchFieldWithSuggestions {
    Q_OBJECT
public:
    explicit WebSearchFieldWithSuggestions(SearchHistoryManager& history, const QString& query = {},
                                           QWidget* parent = nullptr);
};

} // namespace tessarine::widgets::desk
