#pragma once

#include "settings/WidgetCatalogue.h"

#include <vector>

namespace tessarine::testing {

// The catalogue rows as the source tree states them: each widget folder's module.json and the
// catalogue.json of each kind built into the program. Tests and benchmarks see the whole catalogue this
// way without any module built or loaded, from the same files the program reads.
std::vector<settings::WidgetCatalogueRow> sourceCatalogueRows();

// Hands those rows to the catalogue; the test main does it before any test runs.
void addSourceCatalogueRows();

} // namespace tessarine::testing
