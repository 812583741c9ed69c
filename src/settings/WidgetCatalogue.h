#pragma once

#include "settings/TessarineWidget.h"

#include <QSet>
#include <QString>

#include <optional>
#include <vector>

namespace tessarine::settings {

// The 33 widget kinds in their fixed order, built once on first use (safe from any thread) and never
// changed.
const std::vector<AnyTessarineWidget>& widgetCatalogue();

// The first entry with exactly this id (case matters, nothing trimmed), or none.
std::optional<AnyTessarineWidget> widgetForId(const QString& id);

// The catalogue without the automatic widgets, in catalogue order.
std::vector<AnyTessarineWidget> pickableWidgets();

// Ids the strip adds by itself; no focus group stores them. Only "feednotices".
const QSet<QString>& automaticWidgetIds();
bool isAutomaticWidgetId(const QString& id);

// The view makers a widget subsystem supplies for its kind. An empty maker keeps the catalogue's plain
// icon-and-name stand-in; an empty snapshot maker means the strip view drawn with the preview flag on.
struct WidgetViewMakers {
    std::function<QWidget*(QWidget* parent)> makeView;
    WidgetViewMaker makeMenuBarView;
    WidgetViewMaker makeMenuBarSnapshotView;
};

// Called by each widget subsystem at start, on the main thread, to put its real views in place of the
// stand-ins. Every box made before or after sees the registered makers. Returns false for an id that
// is not in the catalogue.
bool registerWidgetViews(const QString& id, WidgetViewMakers makers);

// Drops every registration (tests).
void resetWidgetViewRegistrations();

} // namespace tessarine::settings
