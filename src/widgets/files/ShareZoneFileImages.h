#pragma once

#include "widgets/files/ShareZoneViews.h"

namespace tessarine::widgets::files {

// The pictures of one stored file: an image file's preview (loaded on a worker) and the desktop's
// icon for the file.
class ShareZoneFileImages : public QObject {
    Q_OBJECT
public:
    ShareZoneFileImages(ShareZoneManager& manager, ShareZoneFile file, bool load, QObject* parent);
    std::optional<QImage> previewImage;
    QIcon workspaceIcon;
    bool isImage = false;
    bool fileExists = false;
    // Paints the chosen picture; false when it falls back to the "doc" symbol.
    bool paint(QPainter& painter, const QRect& target) const;

signals:
    void changed();
};

} // namespace tessarine::widgets::files
