#include "support/SourceCatalogue.h"

#include <QDirIterator>
#include <QStringList>

namespace tessarine::testing {

std::vector<settings::WidgetCatalogueRow> sourceCatalogueRows()
{
    QStringList files;
    QDirIterator found(QStringLiteral(TESSARINE_SOURCE_DIR), {QStringLiteral("module.json"), QStringLiteral("catalogue.json")},
                       QDir::Files, QDirIterator::Subdirectories);
    while (found.hasNext())
        files.append(found.next());
    files.sort();
    std::vector<settings::WidgetCatalogueRow> rows;
    for (const QString& file : files) {
        const std::vector<settings::WidgetCatalogueRow> own = settings::catalogueRowsFromFile(file);
        rows.insert(rows.end(), own.begin(), own.end());
    }
    return rows;
}

void addSourceCatalogueRows()
{
    settings::addWidgetCatalogueRows(sourceCatalogueRows());
}

} // namespace tessarine::testing
