#pragma once

#include "widgets/files/DropzoneViews.h"

namespace tessarine::widgets::files {

// The pictures of one dropped file: an image file's preview (loaded on a worker) and the desktop's
// icon for a file that still exists.
class DroppedFileImages : public QObject {
    Q_OBJECT
public:
    DroppedFileImages(DropzoneManager& manager, DroppedFile file, bool load, QObject* parent);
    std::optional<QImage> preview;
    QIcon workspaceIcon;
    bool isImage = false;

signals:
    void changed();
};

} // namespace tessarine::widgets::files
