#pragma once

#include "widgets/files/DropzoneViews.h"
#include "widgets/files/FileIconView.h"

class QMenu;

namespace tessarine::widgets::files {

// The popover: the dropped files as a grid with per-file menus, and "Clear all".
class DropzonePopoverContent : public QWidget {
    Q_OBJECT
public:
    DropzonePopoverContent(DropzoneViewServices services, std::function<void()> onDismissPopover,
                           QWidget* parent = nullptr);
    QList<FileIconView*> tiles() const;
    // The context menu's entries for a tile's file.
    QMenu* makeContextMenu(const DroppedFile& file, QWidget* parent);

private:
    void rebuild();

    DropzoneViewServices m_services;
    std::function<void()> m_onDismissPopover;
    QWidget* m_body = nullptr;
};

} // namespace tessarine::widgets::files
