#pragma once

#include "widgets/files/DroppedFileImages.h"
#include "widgets/files/DropzoneViews.h"

namespace tessarine::widgets::files {

// One file in the strip item: a 20-point picture that opens the file and can be dragged out.
class DropzoneBarFileIcon : public QAbstractButton {
    Q_OBJECT
public:
    DropzoneBarFileIcon(DropzoneViewServices services, DroppedFile file, bool preview, QWidget* parent = nullptr);
    const DroppedFile& file() const { return m_file; }
    // Whether the picture drawn is the file's own (preview or icon) rather than the "doc" symbol.
    bool showsFilePicture() const;
    QSize sizeHint() const override { return {20, 20}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    DropzoneViewServices m_services;
    DroppedFile m_file;
    bool m_preview;
    DroppedFileImages* m_images;
    QPoint m_pressPosition;
};

} // namespace tessarine::widgets::files
