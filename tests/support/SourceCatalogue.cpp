#include "support/SourceCatalogue.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace tessarine::testing {

std::vector<settings::WidgetCatalogueRow> sourceCatalogueRows()
{
    // Where the program's metadata lives: each widget folder's module.json, and the catalogue.json of a
    // top folder that builds a kind into the program.
    QStringList files;
    const auto collect = [&files](const QString& parent, const QString& name) {
        const QDir folder(parent);
        for (const QString& child : folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
            const QString file = folder.filePath(child + u'/' + name);
            if (QFileInfo::exists(file))
                files.append(file);
        }
    };
    collect(QStringLiteral(TESSARINE_SOURCE_DIR "/widgets"), QStringLiteral("module.json"));
    collect(QStringLiteral(TESSARINE_SOURCE_DIR), QStringLiteral("catalogue.json"));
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
