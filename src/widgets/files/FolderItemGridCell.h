#pragma once

#include "widgets/files/FilesViewKit.h"

#include <QAbstractButton>
#include <QIcon>
#include <QImage>
#include <QPoint>

#include <functional>
#include <optional>

namespace tessarine::widgets::files {

// One thumbnail of a folder listing: a preview for image files (rounded), else the file's icon, and
// the name on up to two lines. A click opens the item, then runs onOpen; it can be dragged out.
class FolderItemGridCell : public QAbstractButton {
    Q_OBJECT
public:
    FolderItemGridCell(FolderItem item, platform::UserDefaults& defaults, std::function<void()> onOpen,
                       QWidget* parent = nullptr);

    const FolderItem& item() const { return m_item; }
    bool showsImagePreview() const;
    // Whether a preview has arrived (and is drawn instead of the icon).
    bool hasPreviewImage() const { return m_preview.has_value(); }
    // Whether its preview is still being made (false once it came, or could not be made).
    bool isPreviewPending() const { return m_previewPending; }
    // The picture's side: 52 with a preview, 48 with an icon.
    int pictureSide() const { return showsImagePreview() ? 52 : 48; }
    QString elidedName() const;
    QSize sizeHint() const override;

signals:
    void previewLoaded();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    FolderItem m_item;
    platform::UserDefaults& m_defaults;
    std::function<void()> m_onOpen;
    std::optional<QImage> m_preview;
    bool m_previewPending = false;
    QIcon m_icon;
    mutable QString m_elidedName;
    QPoint m_pressPosition;
};

} // namespace tessarine::widgets::files
