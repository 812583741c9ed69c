#pragma once

#include "palette/FileSearchIndexStore.h"
#include "palette/QuickCommand.h"

#include <functional>

namespace tessarine::palette {

// The icon of a file's type as its name tells it, or a folder's; never reads the file.
QIcon fileTypeIcon(const IndexedFile& file);

// "openfile-<path>" rows for the best 20 indexed files; a file row carries the file for its thumbnail.
// `openFile` opens a file or folder as the quick-files widget would; `iconFor` gives its icon
// (fileTypeIcon when none).
QList<QuickCommand> fileSearchCommands(const FileSearchIndexStore& index, const QString& text,
                                       const std::function<void(const QUrl&)>& openFile,
                                       const std::function<QIcon(const QString& path)>& iconFor = {});

} // namespace tessarine::palette
