#include "palette/FileSearchCommands.h"

#include "palette/FileTypeIcons.h"

namespace tessarine::palette {

QIcon fileTypeIcon(const IndexedFile& file)
{
    // Told by the name alone: reading a file's first bytes to tell its type would wait on the disk
    // (or on a FIFO) at every key press. GUI thread only.
    auto& icons = FileTypeIcons::shared();
    return file.isDirectory ? icons.folderIcon() : icons.iconForExtension(file.ext);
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
