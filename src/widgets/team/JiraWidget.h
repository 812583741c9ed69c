#pragma once

#include "settings/WidgetCatalogue.h"

class QWidget;

namespace tessarine::widgets::team {

// The Jira kind's real views for its catalogue row: the board as main view, the strip item, and the
// strip item drawn for the configure window's preview (unscaled, no request).
settings::WidgetViewMakers jiraWidgetViewMakers();

// The Jira page of the configure window, over the shared store and manager.
QWidget* makeJiraSettingsView(QWidget* parent);

} // namespace tessarine::widgets::team
