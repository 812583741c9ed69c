/*
 * Declares a search field that differs from its base in its constructor, which takes the history,
 * a starting query and a parent.
 */
#pragma once

#include "widgets/desk/SearchFieldWithSuggestions.h"

namespace tessarine::widgets::desk {

// The maps search widget's field.
class MapsFieldWithSuggestions : public SearchFieldWithSuggestions {
    Q_OBJECT
public:
    explicit MapsFieldWithSuggestions(SearchHistoryManager& history, const QString& query = {},
                                      QWidget* parent = nullptr);
};

} // namespace tessarine::widgets::desk
