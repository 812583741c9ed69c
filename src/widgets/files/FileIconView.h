#pragma once

#include "widgets/files/DroppedFileImages.h"
#include "widgets/files/DropzoneViews.h"

class QLabel;

namespace tessarine::widgets::files {

// One dropped file as a tile: picture (click opens), remove badge, name; it can be dragged out.
class FileIconView : public QWidget {
    Q_OBJECT
public:
    FileIconView(DropzoneViewServices services, DroppedFile file, std::function<void()> onOpen,
                 std::function<void()> onRemove, QWidget* parent = nullptr);

    const DroppedFile& file() const { return m_file; }
    QAbstractButton* thumbnailButton() const { return m_thumbnail; }
    QAbstractButton* removeBadge() const { return m_badge; }
    DroppedFileImages* images() const { return m_images; }
    QString nameText() const;

private:
    DropzoneViewServices m_services;
    DroppedFile m_file;
    DroppedFileImages* m_images;
    QAbstractButton* m_thumbnail;
    QAbstractButton* m_badge;
    QLabel* m_name;
};

} // namespace tessarine::widgets::files
