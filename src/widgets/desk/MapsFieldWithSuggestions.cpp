/*
 * Sets up the shared suggestion field for map searches by giving it its own placeholder text;
 * behaviour comes from the base class.
 */
#include "widgets/desk/MapsFieldWithSuggestions.h"

namespace tessarine::widgets::desk {

MapsFieldWithSuggestions::MapsFieldWithSuggestions(SearchHistoryManager& history, const QString& query, QWidget* parent)
    : SearchFieldWithSuggestions(history, QStringLiteral("Search Google Maps…"), true, query, parent)
{
}

} // namespace tessarine::widgets::desk

#include "moc_MapsFieldWithSuggestions.cpp"
