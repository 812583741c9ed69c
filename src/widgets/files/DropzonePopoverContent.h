#pragma once

#include "widgets/files/DropzoneViews.h"
#include "widgets/files/FileIconView.h"

class QMenu;

namespace tessarine::widgets::files {

class TileGrid;

// The popover: the dropped files as a grid with per-file menus, and "Clear all".
class DropzonePopoverContent : public QWidget {
    Q_OBJECT
public:
    DropzonePopoverContent(DropzoneViewServices services, std::function<void()> onDismissPopover,
                           QWidget* parent = nullptr);
    // The tiles made so far: the first rows at once, the rest over the next event-loop turns.
    QList<FileIconView*> tiles() const;
    bool tilesComplete() const;
    // The context menu's entries for a tile's file.
    QMenu* makeContextMenu(const DroppedFile& file, QWidget* parent);

private:
    void rebuild();

    DropzoneViewServices m_services;
    std::function<void()> m_onDismissPopover;
    TileGrid* m_grid = nullptr;
    QWidget* m_body = nullptr;
};

} // namespace tessarine::widgets::files
