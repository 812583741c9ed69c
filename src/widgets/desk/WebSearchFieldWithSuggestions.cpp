/*
 * Hands the web prompt text to the shared suggestion field, along with the caller's history,
 * starting query and parent; nothing is added to its behaviour.
 */
#include "widgets/desk/WebSearchFieldWithSuggestions.h"

namespace tessarine::widgets::desk {

WebSearchFieldWithSuggestions::WebSearchFieldWithSuggestions(SearchHistoryManager& history, const QString& query,
                                                             QWidget* parent)
    : SearchFieldWithSuggestions(history, QStringLiteral("Search the web…"), true, query, parent)
{
}

} // namespace tessarine::widgets::desk

#include "moc_WebSearchFieldWithSuggestions.cpp"
