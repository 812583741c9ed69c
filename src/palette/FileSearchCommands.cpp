#include "palette/FileSearchCommands.h"

#include <QHash>
#include <QMimeDatabase>

namespace tessarine::palette {

QIcon fileTypeIcon(const IndexedFile& file)
{
    // Told by the name alone, once per extension: reading a file's first bytes to tell its type
    // would wait on the disk (or on a FIFO) at every key press. GUI thread only.
    static QHash<QString, QIcon> byExtension;
    if (file.isDirectory) {
        static const QIcon folder = QIcon::fromTheme(QStringLiteral("folder"));
        return folder;
    }
    const auto known = byExtension.constFind(file.ext);
    if (known != byExtension.cend())
        return *known;
    static const QMimeDatabase database;
    const QMimeType type = database.mimeTypeForFile(file.name, QMimeDatabase::MatchExtension);
    QIcon icon = QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName(),
                                                                    QIcon::fromTheme(QStringLiteral("text-x-generic"))));
    byExtension.insert(file.ext, icon);
    return icon;
}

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
        row.iconImage = iconFor ? iconFor(file.id) : fileTypeIcon(file);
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
