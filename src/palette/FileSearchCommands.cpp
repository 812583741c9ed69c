#include "palette/FileSearchCommands.h"

namespace tessarine::palette {

QList<QuickCommand> fileSearchCommands(const FileSearchIndexStore& index, const QString& text,
                                       const std::function<void(const QUrl&)>& openFile,
                                       const std::function<QIcon(const QString& path)>& iconFor)
{
    QList<QuickCommand> rows;
    for (const IndexedFile& file : index.search(text, 20)) {
        QuickCommand row;
        row.id = QStringLiteral("openfile-") + file.id;
        row.title = (file.isDirectory ? QStringLiteral("Open Folder: ") : QStringLiteral("Open File: ")) + file.name;
        row.keywords = {QStringLiteral("open"), QStringLiteral("file"), file.name.toLower(), file.ext};
        row.icon = file.isDirectory ? QStringLiteral("folder.fill") : QStringLiteral("doc.fill");
        if (iconFor)
            row.iconImage = iconFor(file.id);
        if (!file.isDirectory)
            row.previewFileURL = file.url;
        row.action = [openFile, url = file.url] {
            if (openFile)
                openFile(url);
        };
        rows.append(row);
    }
    return rows;
}

} // namespace tessarine::palette
