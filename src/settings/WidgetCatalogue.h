#pragma once

#include "settings/TessarineWidget.h"

#include <QSet>
#include <QString>

#include <optional>
#include <vector>

class QJsonObject;

namespace tessarine::settings {

// One widget kind's catalogue row, as the folder that holds the kind states it in its metadata
// (`"catalogue": [{"id", "name", "icon", "description"}]`: a module's module.json, or the catalogue.json
// of a kind built into the program).
struct WidgetCatalogueRow {
    QString id;
    QString name;
    QString icon;
    QString description;

    bool operator==(const WidgetCatalogueRow&) const = default;
};

// The rows of one metadata object, in its order. A row without an id, or with a field that is not
// text, is left out with a warning; missing texts read as empty.
std::vector<WidgetCatalogueRow> catalogueRowsFromMetadata(const QJsonObject& metadata);
// The rows of a metadata file (a Qt resource path works too); none when it is unreadable or no object.
std::vector<WidgetCatalogueRow> catalogueRowsFromFile(const QString& path);

// The rows in the order users see the kinds: the program's kinds in their fixed order, then any other
// kind in the order given. An id given twice keeps its first row.
std::vector<WidgetCatalogueRow> catalogueInDisplayOrder(const std::vector<WidgetCatalogueRow>& rows);

// Hands the catalogue rows of the folders found at start to the catalogue. Every row must be added
// before the catalogue is first read: it is built once then and never changes, so rows added later are
// refused (false) with a warning.
bool addWidgetCatalogueRows(const std::vector<WidgetCatalogueRow>& rows);

// The widget kinds in display order, built once on first read from the rows added (safe from any
// thread) and never changed.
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
